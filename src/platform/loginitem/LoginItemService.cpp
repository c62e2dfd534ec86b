#include "platform/loginitem/LoginItemService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "BuildInfo.h"
#include "base/RuntimeException.h"
#include "platform/OwnFiles.h"
#include "platform/ServiceSlot.h"
#include "platform/loginitem/DesktopEntry.h"
#include "platform/systemlog/SystemLog.h"
#include "platform/xdg/XdgFolders.h"

namespace {

// 65536 bytes; a larger file is not parsed and counts as an invalid entry.
constexpr qint64 kLargestEntry = 64 * 1024;

void Note(const QString& text) {
  Platform::systemLog().Write(QStringLiteral("Lumetra login item: ") + text);
}

}  // namespace

// The parameter is tested before it is moved from, and an empty name falls back to the bundle
// identifier.
XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString entryName)
    : mExecutablePath(std::move(executablePath)),
      mEntryName(entryName.isEmpty() ? QString::fromLatin1(BuildInfo::kBundleIdentifier)
                                     : std::move(entryName)) {}

QString XdgAutostartLoginItem::EntryPath() const {
  return XdgFolders::ConfigHome() + QStringLiteral("/autostart/") + mEntryName +
         QStringLiteral(".desktop");
}

// Status undoes these two layers in reverse order, so they must change together. The path /opt/a$b
// is quoted as "/opt/a\$b" and then escaped, which puts "/opt/a\\$b" in the file.
QByteArray XdgAutostartLoginItem::EntryContent() const {
  const QString exec = DesktopEntry::EscapeValue(DesktopEntry::QuoteExecArgument(mExecutablePath));
  // Both values go into one call of arg, which fills the places in a single pass. With chained
  // calls, a "%2" inside the product name would be taken for a place.
  const QString text =
      QStringLiteral(
          "[Desktop Entry]\n"
          "Type=Application\n"
          "Name=%1\n"
          "Exec=%2\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n")
          .arg(DesktopEntry::EscapeValue(QString::fromUtf8(BuildInfo::kProductName)), exec);
  return text.toUtf8();
}

// Returns false so that a caller can report and leave in one statement.
bool XdgAutostartLoginItem::Fail(const QString& description) {
  mError = description;
  Note(description);
  return false;
}

int XdgAutostartLoginItem::Status() {
  const QString path = EntryPath();
  const QFileInfo info(path);
  // exists() follows links and is false for a dangling one. The second test lets such a link go on
  // to be logged as unreadable instead of passing for a missing entry.
  if (!info.exists() && !info.isSymLink()) return LoginItemStatus::kNotRegistered;

  QFile file(path);
  // Being a regular file is tested before opening, so a folder or a pipe at this path is never
  // opened.
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    Note(QStringLiteral("%1 cannot be read; it counts as off").arg(path));
    return LoginItemStatus::kNotRegistered;
  }
  const QByteArray content = OwnFiles::ReadAtMost(file, kLargestEntry);
  const auto group = content.size() > kLargestEntry
                         ? std::nullopt
                         : DesktopEntry::ReadGroup(content, QStringLiteral("Desktop Entry"));
  // A missing Exec key gives an empty value, which splits into an empty list rather than nothing;
  // that case is caught further down.
  const auto args = group
                        ? DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(group->value("Exec")))
                        : std::optional<QStringList>();
  if (!group || !args) {
    Note(QStringLiteral("%1 is not a valid desktop entry; it counts as off").arg(path));
    return LoginItemStatus::kNotRegistered;
  }
  // The session skips entries that are hidden or switched off.
  if (!DesktopEntry::IsShownApplication(*group) ||
      group->value("X-GNOME-Autostart-enabled") == QLatin1String("false"))
    return LoginItemStatus::kNotRegistered;
  // first() must not be called on an empty list.
  if (args->isEmpty()) return LoginItemStatus::kNotRegistered;
  const QString program = args->first();
  const QString ourCanonical = QFileInfo(mExecutablePath).canonicalFilePath();
  // The plain comparison recognises the path as Register wrote it; the canonical one also accepts
  // another path to the same file through links. canonicalFilePath is empty for a missing file, so
  // without the guard two missing programs would compare equal.
  const bool ours =
      program == mExecutablePath ||
      (!ourCanonical.isEmpty() && QFileInfo(program).canonicalFilePath() == ourCanonical);
  return ours ? LoginItemStatus::kEnabled : LoginItemStatus::kNotRegistered;
}

bool XdgAutostartLoginItem::Register() {
  mError.clear();
  const QString path = EntryPath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    return Fail(QStringLiteral("could not create the folder of %1").arg(path));
  // Written beside the entry and renamed over it: a reader never sees half an
  // entry, and a link at the entry is replaced rather than followed.
  if (const int error = OwnFiles::ReplaceFile(path, EntryContent(), 0644))
    return Fail(QStringLiteral("could not write %1 (error %2)").arg(path).arg(error));
  return true;
}

// An entry that is already gone counts as success, so calling this twice is harmless.
bool XdgAutostartLoginItem::Unregister() {
  mError.clear();
  const QString path = EntryPath();
  const QByteArray native = QFile::encodeName(path);
  // unlink removes a link itself, never its target.
  if (::unlink(native.constData()) == 0 || errno == ENOENT) return true;
  return Fail(QStringLiteral("could not remove %1 (error %2)").arg(path).arg(errno));
}

void XdgAutostartLoginItem::OpenSystemSettingsLoginItems() {
  // Desktops manage autostart entries in different tools; the folder that
  // holds them is the one place they all share.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(EntryPath()).absolutePath()));
}

void SimulatedLoginItem::OpenSystemSettingsLoginItems() {
  // Counted before the throw, so tests see failed calls too.
  ++openSettingsCalls;
  if (openSettingsThrows)
    throw PlatformException(QStringLiteral("System Settings could not be opened."), -1);
}

void SimulatedLoginItem::DisableLegacyHelper() {
  ++disableLegacyCalls;
  if (legacyThrows) throw PlatformException(QStringLiteral("The helper did not answer."), -1);
  // With legacyStaysEnabled set, the call returns normally yet the helper remains on, which a
  // caller notices only by asking LegacyHelperEnabled.
  if (!legacyStaysEnabled) legacyEnabled = false;
}

bool SimulatedLoginItem::LegacyHelperEnabled() {
  if (legacyThrows) throw PlatformException(QStringLiteral("The helper did not answer."), -1);
  return legacyEnabled;
}

int SimulatedLoginItem::Status() {
  if (statusThrows)
    throw PlatformException(QStringLiteral("The login item service is unavailable."), -1);
  return status;
}

bool SimulatedLoginItem::Register() {
  ++registerCalls;
  // A scripted failure leaves the status as it was.
  if (registerFails) return false;
  status = statusAfterRegister;
  return true;
}

bool SimulatedLoginItem::Unregister() {
  ++unregisterCalls;
  if (unregisterFails) return false;
  status = LoginItemStatus::kNotRegistered;
  return true;
}

namespace Platform {
// Getter and setter must name the same template arguments, or they would reach different slots.
LoginItemService& loginItem() { return *ServiceSlot<LoginItemService, SimulatedLoginItem>(); }
void SetLoginItem(std::unique_ptr<LoginItemService> service) {
  ServiceSlot<LoginItemService, SimulatedLoginItem>() = std::move(service);
}
}  // namespace Platform
