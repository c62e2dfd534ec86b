/*
 * Finds installed programs by desktop entry id and starts them detached. A lookup walks the
 * applications folders in order, reads the first matching entry file and turns it into a program
 * path and an argument list, which Launch later runs as they are. Answers, "not found" included,
 * are kept until a folder's modification time changes. Lookups do not filter by desktop; callers
 * rank the results with IsMeantFor.
 */
#include "platform/launcher/InstalledApplications.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "base/RuntimeException.h"
#include "base/TextCompare.h"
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
  // One failure per script: cleared before the throw, and the failed start is not added to
  // launched.
  if (!failLaunch.isEmpty()) {
    const QString message = failLaunch;
    failLaunch.clear();
    throw PlatformException(message);
  }
  launched << application;
}

// NotShowIn wins over OnlyShowIn, and an entry with neither fits every session. With desktops
// "ubuntu" and "GNOME", OnlyShowIn "GNOME" fits and "KDE" does not; with no desktops known, any
// OnlyShowIn rules the entry out.
bool IsMeantFor(const InstalledApplication& application, const QStringList& desktops) {
  const auto names = [&desktops](const QStringList& list) {
    return std::any_of(list.begin(), list.end(), [&desktops](const QString& name) {
      return TextIndexOf(desktops, name) >= 0;
    });
  };
  if (names(application.notShowIn)) return false;
  return application.onlyShowIn.isEmpty() || names(application.onlyShowIn);
}

// ---- XDG desktop entries

namespace {
// 1 MiB; a larger file is treated as no entry, before it is read into memory.
constexpr qsizetype kMaxEntryBytes = 1 << 20;

// The standard list starts with the user's own folder, so a user's entry takes precedence over a
// system one of the same id.
QStringList ApplicationFolders(const QStringList& given) {
  return given.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
                         : given;
}

// The entry file "<id>.desktop" in the folder, its name compared ignoring case.
QString EntryFile(const QString& folder, const QString& id) {
  const QString wanted = id + QStringLiteral(".desktop");
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Readable))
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
  // A relative path with a slash would depend on the working directory, so it is refused.
  if (program.contains(QLatin1Char('/'))) return {};
  return QStandardPaths::findExecutable(program);
}

// Any unmet condition gives nothing, so a result always has an executable that was resolved at the
// time of reading.
std::optional<InstalledApplication> ReadEntry(const QString& path, const QString& id) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes) return std::nullopt;
  const std::optional<QMap<QString, QString>> keys =
      DesktopEntry::ReadGroup(file.readAll(), QStringLiteral("Desktop Entry"));
  if (!keys || !DesktopEntry::IsShownApplication(*keys)) return std::nullopt;
  // TryExec names a program that must be present for the entry to count as installed.
  const QString tryExec = DesktopEntry::UnescapeValue(keys->value(QStringLiteral("TryExec")));
  if (!tryExec.isEmpty() && ResolveProgram(tryExec).isEmpty()) return std::nullopt;
  InstalledApplication application;
  application.id = id;
  application.name = DesktopEntry::UnescapeValue(keys->value(QStringLiteral("Name")));
  application.icon = DesktopEntry::UnescapeValue(keys->value(QStringLiteral("Icon")));
  application.onlyShowIn = DesktopEntry::SplitList(keys->value(QStringLiteral("OnlyShowIn")));
  application.notShowIn = DesktopEntry::SplitList(keys->value(QStringLiteral("NotShowIn")));
  // Value escapes are undone before the command is split into words. Name and icon are read
  // earlier because the split takes them.
  const std::optional<QStringList> command =
      DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(keys->value(QStringLiteral("Exec"))),
                              {application.name, application.icon, path});
  if (!command || command->isEmpty()) return std::nullopt;
  // The first word is the program and the rest its arguments: "tool --page display" runs the
  // resolved path of tool with two arguments.
  application.executable = ResolveProgram(command->first());
  if (application.executable.isEmpty()) return std::nullopt;
  application.arguments = command->mid(1);
  // An entry without a name shows its program's: /usr/bin/arandr becomes "arandr".
  if (application.name.isEmpty()) application.name = QFileInfo(application.executable).fileName();
  return application;
}
}  // namespace

XdgInstalledApplications::XdgInstalledApplications(QStringList folders)
    : mFolders(std::move(folders)) {}

std::optional<InstalledApplication> XdgInstalledApplications::FindApplication(const QString& id) {
  // An identifier names a file: nothing that could leave the folder.
  if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')))
    return std::nullopt;
  const QStringList folders = ApplicationFolders(mFolders);
  // Installing or removing a program adds or removes an entry, which changes
  // its folder's time.
  QStringList stamp;
  for (const QString& folder : folders) {
    struct stat info {};
    const bool exists = ::stat(QFile::encodeName(folder).constData(), &info) == 0;
    // A missing folder is stamped "-1.0", so its later creation also counts as a change.
    // Nanoseconds tell apart two changes within one second.
    stamp << folder + u'\n' + QString::number(exists ? qint64(info.st_mtim.tv_sec) : -1) + u'.' +
                 QString::number(exists ? qint64(info.st_mtim.tv_nsec) : 0);
  }
  if (stamp != mStamp) {
    // One changed folder drops all answers, since a new entry in an early folder can take over an
    // id found in a later one.
    mFound.clear();
    mStamp = stamp;
  }
  // Lower case, to match the file lookup, which ignores case. A key that is present with an empty
  // value means known to be absent, and saves searching again.
  const QString key = id.toLower();
  if (const auto known = mFound.constFind(key); known != mFound.constEnd()) return *known;
  std::optional<InstalledApplication> found;
  // The first folder that has the entry decides, as the desktop does.
  for (const QString& folder : folders) {
    const QString path = EntryFile(folder, id);
    if (path.isEmpty()) continue;
    found = ReadEntry(path, id);
    break;
  }
  mFound.insert(key, found);
  return found;
}

// Throws only when the process cannot be started; how the program fares afterwards is not watched.
void XdgInstalledApplications::Launch(const InstalledApplication& application) {
  // An argument list, never a shell command line.
  if (!QProcess::startDetached(application.executable, application.arguments))
    throw PlatformException(QStringLiteral("Could not start ") + application.executable);
}

namespace Platform {
// Dereferenced unchecked, so the setter must not be given null.
InstalledApplications& installedApplications() {
  return *ServiceSlot<InstalledApplications, SimulatedInstalledApplications>();
}
void SetInstalledApplications(std::unique_ptr<InstalledApplications> launcher) {
  ServiceSlot<InstalledApplications, SimulatedInstalledApplications>() = std::move(launcher);
}
}  // namespace Platform
