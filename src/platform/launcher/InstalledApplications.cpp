#include "platform/launcher/InstalledApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "foundation/RuntimeException.h"
#include "foundation/TextCompare.h"
#include "platform/ServiceSlot.h"
#include "platform/loginitem/DesktopEntry.h"

std::optional<InstalledApplication> SimulatedInstalledApplications::FindApplication(
    const QString& id) {
  lookups << id;
  for (const InstalledApplication& application : installed)
    if (TextEquals(application.id, id)) return application;
  return std::nullopt;
}

void SimulatedInstalledApplications::Launch(const InstalledApplication& application) {
  if (!failLaunch.isEmpty()) {
    const QString message = failLaunch;
    failLaunch.clear();
    throw PlatformException(message);
  }
  launched << application;
}

// ---- XDG desktop entries

namespace {
constexpr qsizetype kMaxEntryBytes = 1 << 20;

QStringList ApplicationFolders(const QStringList& given) {
  return given.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
                         : given;
}

// The entry file "<id>.desktop" in the folder, its name compared ignoring case.
QString EntryFile(const QString& folder, const QString& id) {
  const QString wanted = id + QStringLiteral(".desktop");
  const QDir dir(folder);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable))
    if (TextEquals(name, wanted)) return dir.filePath(name);
  return {};
}

// The program a command names: an absolute path as it is, a bare name
// through the search path; empty when it is not an executable file.
QString ResolveProgram(const QString& program) {
  if (program.isEmpty()) return {};
  if (QFileInfo(program).isAbsolute()) {
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? program : QString();
  }
  if (program.contains(QLatin1Char('/'))) return {};
  return QStandardPaths::findExecutable(program);
}

std::optional<InstalledApplication> ReadEntry(const QString& path, const QString& id) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes) return std::nullopt;
  const std::optional<QMap<QString, QString>> keys =
      DesktopEntry::ReadGroup(file.readAll(), QStringLiteral("Desktop Entry"));
  if (!keys || !DesktopEntry::IsShownApplication(*keys)) return std::nullopt;
  const QString tryExec = DesktopEntry::UnescapeValue(keys->value(QStringLiteral("TryExec")));
  if (!tryExec.isEmpty() && ResolveProgram(tryExec).isEmpty()) return std::nullopt;
  const std::optional<QStringList> command =
      DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(keys->value(QStringLiteral("Exec"))));
  if (!command || command->isEmpty()) return std::nullopt;
  InstalledApplication application;
  application.id = id;
  application.executable = ResolveProgram(command->first());
  if (application.executable.isEmpty()) return std::nullopt;
  application.arguments = command->mid(1);
  application.name = DesktopEntry::UnescapeValue(keys->value(QStringLiteral("Name")));
  if (application.name.isEmpty()) application.name = QFileInfo(application.executable).fileName();
  application.icon = DesktopEntry::UnescapeValue(keys->value(QStringLiteral("Icon")));
  return application;
}
}  // namespace

XdgInstalledApplications::XdgInstalledApplications(QStringList folders)
    : mFolders(std::move(folders)) {}

std::optional<InstalledApplication> XdgInstalledApplications::FindApplication(const QString& id) {
  // An identifier names a file: nothing that could leave the folder.
  if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')))
    return std::nullopt;
  // The first folder that has the entry decides, as the desktop does.
  for (const QString& folder : ApplicationFolders(mFolders)) {
    const QString path = EntryFile(folder, id);
    if (!path.isEmpty()) return ReadEntry(path, id);
  }
  return std::nullopt;
}

void XdgInstalledApplications::Launch(const InstalledApplication& application) {
  // An argument list, never a shell command line.
  if (!QProcess::startDetached(application.executable, application.arguments))
    throw PlatformException(QStringLiteral("Could not start ") + application.executable);
}

namespace Platform {
InstalledApplications& installedApplications() {
  return *ServiceSlot<InstalledApplications, SimulatedInstalledApplications>();
}
void SetInstalledApplications(std::unique_ptr<InstalledApplications> launcher) {
  ServiceSlot<InstalledApplications, SimulatedInstalledApplications>() = std::move(launcher);
}
}  // namespace Platform
