/*
 * Gathers small helpers over the Platform services and keeps the state behind two larger jobs,
 * finding the home folder and ending the process. EnsureHomeFolderScope tries the folder cached in
 * xHomeStatic, then the stored bookmark, then the system's folder or, in a sandbox, the user's
 * choice; a bookmark or a choice also sets xHomeURL and starts access on it. PerformAlmostQuit
 * ends that access before it runs the quit hooks, which sit in replaceable sets. The sandbox and
 * login item queries turn exceptions into false, while some other helpers throw.
 */
#include "foundation/GlobalMethods.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QUuid>

#include "BuildInfo.h"
#include "base/Dictionary.h"
#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "foundation/CorePreferences.h"
#include "foundation/ThreadTQR.h"
#include "foundation/UniversalExtension.h"
#include "io/FolderItemExtension.h"
#include "platform/activation/ApplicationActivation.h"
#include "platform/bookmarks/HomeBookmarks.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/sysinfo/SystemInfo.h"

namespace GlobalMethods {

bool CachedDebugMode = false;
std::unique_ptr<QRandomGenerator> MasterRandom;
FolderItem xHomeStatic;
QUrl xHomeURL;
bool xHomeWasAccessed = false;

namespace {
QList<qint64> ThreeParts(const QString& version) {
  QList<qint64> parts = UniversalExtension::SplitIntegerArrayTQR(version, QStringLiteral("."));
  parts.resize(3);
  return parts;
}

// An item waiting for the user's approval counts as on, so that it is not registered a second
// time.
bool IsLoginItemOn(int status) {
  return status == LoginItemStatus::kEnabled || status == LoginItemStatus::kRequiresApproval;
}

// The bookmark is read, renewed and dropped under this one key; another name would leave the
// bookmarks already stored unfound.
const QString kHomeBookmarkKey = QStringLiteral("GlobalHomeBookmark");

FolderItem SystemHomeFolder() { return FolderItem(Platform::systemInfo().HomeFolder()); }

bool IsExistingFolder(const FolderItem& folder) {
  return !folder.IsNone() && folder.Exists() && folder.IsFolder();
}

// A sandboxed process must also be able to read the folder and its Library.
bool PassesHomeTest(const FolderItem& folder, bool sandboxed) {
  if (!IsExistingFolder(folder)) return false;
  if (!sandboxed) return true;
  if (!folder.IsReadable()) return false;
  const FolderItem library = folder.Child(QStringLiteral("Library"));
  return IsExistingFolder(library) && library.IsReadable();
}

// Linux paths differ by letter case, so the choice must match exactly, or
// name the same folder through a link.
bool IsSameFolder(const FolderItem& a, const FolderItem& b) {
  if (a.NativePath() == b.NativePath()) return true;
  // Canonical paths resolve links. The path is empty for a folder that does not exist, and without
  // the test for that two missing folders would count as the same one.
  const QString canonical = QFileInfo(a.NativePath()).canonicalFilePath();
  return !canonical.isEmpty() && canonical == QFileInfo(b.NativePath()).canonicalFilePath();
}

// Does nothing unless access is held, so it may be called repeatedly. The flag is cleared but the
// URL stays, which keeps a second call from stopping the same access twice.
void StopHomeFolderAccess() {
  if (!xHomeWasAccessed || xHomeURL.isEmpty()) return;
  Platform::homeBookmarks().StopAccessing(xHomeURL);
  xHomeWasAccessed = false;
}

// Resolves the stored bookmark into xHomeStatic; true when it gives a usable
// home folder.
bool UseStoredBookmark(const QByteArray& stored, bool sandboxed) {
  // Must come before xHomeURL is overwritten below, as the old URL is needed to end the access
  // started on it.
  StopHomeFolderAccess();
  HomeBookmarks& bookmarks = Platform::homeBookmarks();
  const ResolvedBookmark resolved = bookmarks.Resolve(stored);
  if (!resolved.error.isEmpty() || resolved.url.isEmpty()) return false;
  xHomeURL = resolved.url;
  // Access starts before the folder is looked at, because the checks below may depend on it in a
  // sandbox.
  xHomeWasAccessed = bookmarks.StartAccessing(xHomeURL);
  // A URL that names no local file leaves the folder as it was.
  const QString path = xHomeURL.isLocalFile() ? xHomeURL.toLocalFile() : QString();
  if (!path.isEmpty()) xHomeStatic = FolderItem(path);
  // A stale bookmark still resolved, so it is renewed from the folder it led to. When the renewal
  // fails the stored one stays. If the home test then fails, EnsureHomeFolderScope drops whichever
  // is stored.
  if (resolved.stale && !xHomeStatic.IsNone() && xHomeStatic.Exists()) {
    QString error;
    const QByteArray fresh = bookmarks.Create(xHomeStatic.NativePath(), &error);
    if (error.isEmpty() && !fresh.isEmpty())
      CorePreferences::SetPrefsBinaryValue(kHomeBookmarkKey, fresh);
  }
  return PassesHomeTest(xHomeStatic, sandboxed);
}

bool AskForHomeFolder() {
  OpenPanelSettings panel;
  panel.canChooseDirectories = true;
  panel.canChooseFiles = false;
  panel.title = QStringLiteral("Grant Home Folder Access");
  panel.message = QStringLiteral("Select your Home folder to allow scanning and cleaning.");
  panel.prompt = QStringLiteral("Grant Access");
  panel.directory = SystemHomeFolder().NativePath();
  const std::optional<QStringList> chosen = Platform::filePanels().RunOpenPanel(panel);
  // A cancelled panel ends the request without a message; the refusals below tell the user why.
  if (!chosen || chosen->isEmpty()) return false;
  const FolderItem folder(chosen->first());

  // The choice is compared with the home folder worked out separately. When that is none there is
  // nothing to compare with, and the choice is accepted so far.
  const FolderItem home = UserHomeActualTQR();
  if (!home.IsNone() && !IsSameFolder(folder, home)) {
    Platform::plainMessageBox().Show(QStringLiteral("Please select your Home folder."));
    return false;
  }
  HomeBookmarks& bookmarks = Platform::homeBookmarks();
  QString error;
  const QByteArray data = bookmarks.Create(folder.NativePath(), &error);
  if (!error.isEmpty() || data.isEmpty()) {
    Platform::plainMessageBox().Show(
        QStringLiteral("Failed to create Home folder permission bookmark."));
    return false;
  }
  // Stored only once the bookmark is known to hold data, so a failed attempt never writes an empty
  // one.
  CorePreferences::SetPrefsBinaryValue(kHomeBookmarkKey, data);
  xHomeStatic = folder;
  xHomeURL = folder.URL();
  xHomeWasAccessed = bookmarks.StartAccessing(xHomeURL);
  // Tested as sandboxed, since EnsureHomeFolderScope gets here only in a sandbox.
  return PassesHomeTest(xHomeStatic, true);
}
}  // namespace

// The first part that differs decides: 14.10 against 14.9 gives 1, because 10 and 9 are compared
// as numbers, not as text.
int CompareVersions(const QString& a, const QString& b) {
  const QList<qint64> left = ThreeParts(a);
  const QList<qint64> right = ThreeParts(b);
  for (int i = 0; i < 3; ++i) {
    if (right[i] < left[i]) return 1;
    if (left[i] < right[i]) return -1;
  }
  return 0;
}

bool IsAtLeastOSVersion(const QString& version) {
  // The asked version comes first, so 1 means that it is newer than the system. On 14.2.0, asking
  // for 13.0 gives -1 and true, and asking for 14.3 gives 1 and false.
  return CompareVersions(version, GetSystemVersion(true)) != 1;
}

QString GetSystemVersion(bool numericOnly) {
  const SystemInfo& info = Platform::systemInfo();
  const OSVersion v = info.OperatingSystemVersion();
  const QString numbers = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
  // Shown as the system writes it; asked with the three numbers.
  if (numericOnly) return numbers;
  // An empty version text falls back on the numbers if one of them is not zero: 12.4.0 is then
  // shown as the name followed by "12.4.0".
  const QString text = info.OSVersionText();
  // A system that gives no version (Debian's testing) is named alone.
  if (text.isEmpty() && v.major == 0 && v.minor == 0 && v.patch == 0) return info.OSName();
  return info.OSName() + QLatin1Char(' ') + (text.isEmpty() ? numbers : text);
}

bool DebuggingEnabledTQR() {
  // Asking for the mode also makes the defaults dictionary if there is none yet; the answer does
  // not depend on it.
  if (!CorePreferences::dPreferenceDefaults) CorePreferences::dPreferenceDefaults = NewDictionary();
  return CachedDebugMode;
}

bool CBool(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return false;
  // Lists, dictionaries and other objects have no text form: "any other value".
  if (!value.canConvert<QString>()) return true;
  // Booleans get a fixed spelling here, so that a false one is caught by the comparison with
  // "false" below.
  const QString text = value.metaType().id() == QMetaType::Bool
                           ? (value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                           : value.toString();
  if (text.isEmpty() || TextEquals(text, QStringLiteral("false")) ||
      TextEquals(text, QStringLiteral("no")) || TextEquals(text, QStringLiteral("off")))
    return false;
  // Text and byte arrays can convert to double too, so they are kept out here and must pass the
  // stricter test of IsDecimalNumber below.
  const bool isNumber =
      value.metaType().id() != QMetaType::Bool && value.metaType().id() != QMetaType::QString &&
      value.metaType().id() != QMetaType::QByteArray && value.canConvert<double>();
  if (isNumber) return value.toDouble() != 0.0;
  if (NumericText::IsDecimalNumber(text)) return text.toDouble() != 0.0;
  return true;
}

QString GetBundleName() {
  // The product's name is built in, as a bundle's name would be.
  const QString name = QString::fromUtf8(BuildInfo::kProductName);
  return name.isEmpty() ? QString::fromUtf8(BuildInfo::kProductLabel) : name;
}

int GetMenuBarHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) throw NilObjectException(QStringLiteral("There is no screen."));
  // The distance between the top of the screen and the top of its usable area: a 28 point panel at
  // the top gives 28, one at the bottom gives 0.
  return screen->availableGeometry().top() - screen->geometry().top();
}

QString GenerateUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

void RaiseNewException(const QString& message) { throw RuntimeException(message, 13371337); }

void KillExternalTQR(ThreadTQR* thread) {
  if (!thread) throw NilObjectException();
  switch (thread->ThreadState()) {
    case ThreadTQR::ThreadStates::Running:
    case ThreadTQR::ThreadStates::Paused:
    case ThreadTQR::ThreadStates::Sleeping:
      // A stop opens the gate of a paused or sleeping worker itself; resuming
      // it first would let a real thread run on before the stop arrives.
      thread->Stop();
      break;
    case ThreadTQR::ThreadStates::Waiting:
    case ThreadTQR::ThreadStates::NotRunning:
      break;
  }
}

void HideDockIcon() {
  ApplicationActivation& activation = Platform::activation();
  activation.TransformToUIElement();
  activation.SetActivationPolicy(ActivationPolicy::kAccessory);
}

QString LiteralAsStringTQR(const QString& text) { return text; }

int Win32FixFontSize(const QString&, int size) { return size; }

QString GetFixedWidthSystemFont() {
  // The names are gathered once; a new platform backend (in tests) starts over.
  static quint64 cachedGeneration = 0;
  static QSet<QString> installed;
  if (cachedGeneration != Platform::SystemInfoGeneration()) {
    installed.clear();
    for (const QString& name : Platform::systemInfo().InstalledFontNames())
      if (!name.isEmpty()) installed.insert(name.toLower());
    cachedGeneration = Platform::SystemInfoGeneration();
  }
  // Names are compared in lower case, but the spelling of this list is what is returned. The order
  // is the order of preference.
  for (const char* preferred : {"Menlo", "Monaco", "Courier New", "Courier"})
    if (installed.contains(QString::fromLatin1(preferred).toLower()))
      return QString::fromLatin1(preferred);
  // Walks the list again, since the set has lost both the order and the letter case of the names.
  for (const QString& name : Platform::systemInfo().InstalledFontNames())
    if (name.contains(QLatin1String("mono"), Qt::CaseInsensitive)) return name;
  return QStringLiteral("System");
}

bool IsSandboxed() {
  try {
    const QVariant value = Platform::sandbox().SandboxEntitlement();
    // Only a real Boolean true counts; an entitlement that is missing or of another type reads as
    // not sandboxed.
    return value.metaType().id() == QMetaType::Bool && value.toBool();
  } catch (...) {
    return false;
  }
}

bool LoginHelperMainAppEnabledTQR(const QString&) {
  try {
    return IsLoginItemOn(Platform::loginItem().Status());
  } catch (...) {
    return false;
  }
}

bool LoginHelperMainAppEnabledTQR(bool enable, const QString&, const QString&) {
  try {
    LoginItemService& item = Platform::loginItem();
    // An item already in the wanted state is left alone, so repeated calls neither register it
    // again nor reopen the settings.
    if (IsLoginItemOn(item.Status()) == enable) return true;
    if (!(enable ? item.Register() : item.Unregister())) return false;
    // The status is read afresh because registering can leave the item waiting for approval, which
    // the user gives in the system settings.
    if (item.Status() == LoginItemStatus::kRequiresApproval) item.OpenSystemSettingsLoginItems();
    return true;
  } catch (...) {
    return false;
  }
}

// The unused entries hold empty lambdas, not empty functions: the quit path calls them without a
// check, and calling an empty std::function throws.
QuitHooks DefaultQuitHooks() {
  QuitHooks hooks;
  hooks.savePreferences = [] { CorePreferences::Save(); };
  hooks.markCleanShutdown = [] {};
  hooks.closeSingleInstance = [] {};
  return hooks;
}

namespace {
QuitHooks& InstalledQuitHooks() {
  static QuitHooks hooks = DefaultQuitHooks();
  return hooks;
}

// Each entry can be called, as in DefaultQuitHooks. The false from quitWithoutSaving lets
// PerformAlmostQuit save.
ApplicationHooks NoApplicationHooks() {
  ApplicationHooks hooks;
  hooks.closeWindows = [] {};
  hooks.terminate = [] {};
  hooks.quitWithoutSaving = [] { return false; };
  return hooks;
}
}  // namespace

FolderItem UserHomeActualTQR() {
  if (!xHomeStatic.IsNone()) return xHomeStatic;
  if (!IsSandboxed()) {
    xHomeStatic = SystemHomeFolder();
    return xHomeStatic;
  }
  // Sandboxed: climb out of the container, at most 11 levels.
  FolderItem candidate = SystemHomeFolder();
  // Levels 0 to 10 make the 11 tries. From /Users/u/Library/Containers/x/Data the fifth, level 4,
  // reaches /Users/u, whose Library holds Containers.
  for (int level = 0; level <= 10 && !candidate.IsNone(); ++level) {
    const FolderItem library = candidate.Child(QStringLiteral("Library"));
    if (IsExistingFolder(library) &&
        IsExistingFolder(library.Child(QStringLiteral("Containers")))) {
      xHomeStatic = candidate;
      return xHomeStatic;
    }
    candidate = candidate.Parent();
  }
  const SystemInfo& info = Platform::systemInfo();
  // When this finds no folder, xHomeStatic stays none and the next call searches again.
  xHomeStatic = FolderItemExtension::GetSubFolderItemTQR(
      FolderItem(info.BootVolume().rootPath), QStringLiteral("Users"), info.UserShortName());
  return xHomeStatic;
}

bool EnsureHomeFolderScope(QWidget*, bool prompt) {
  const bool sandboxed = IsSandboxed();
  if (xHomeStatic.IsNone()) xHomeStatic = UserHomeActualTQR();
  if (PassesHomeTest(xHomeStatic, sandboxed)) return true;

  const QByteArray stored = CorePreferences::GetPrefsBinaryValue(kHomeBookmarkKey);
  if (!stored.isEmpty()) {
    if (UseStoredBookmark(stored, sandboxed)) return true;
    // A bookmark that no longer leads home is dropped.
    CorePreferences::SetPrefsBinaryValue(kHomeBookmarkKey, QByteArray());
  }

  // Replaces whatever folder the cache or a failed bookmark left behind with the system's own.
  if (!sandboxed) {
    xHomeStatic = SystemHomeFolder();
    return IsExistingFolder(xHomeStatic);
  }
  // Without prompt a sandboxed call fails quietly, so callers can check access without showing a
  // panel.
  return prompt && AskForHomeFolder();
}

// The live set starts as a copy of the installed one, so replacing its entries leaves intact what
// ResetQuitHooks restores.
QuitHooks& quitHooks() {
  static QuitHooks hooks = InstalledQuitHooks();
  return hooks;
}

void ResetQuitHooks() { quitHooks() = InstalledQuitHooks(); }

void InstallQuitHooks(const QuitHooks& hooks) {
  // Both sets are written: the live one may have been copied already and would otherwise keep the
  // old hooks.
  InstalledQuitHooks() = hooks;
  quitHooks() = hooks;
}

ApplicationHooks& applicationHooks() {
  static ApplicationHooks hooks = NoApplicationHooks();
  return hooks;
}

void ResetApplicationHooks() { applicationHooks() = NoApplicationHooks(); }

// Closes no windows and saves no preferences, unlike PerformAlmostQuit.
void ForceQuit() {
  quitHooks().markCleanShutdown();
  applicationHooks().terminate();
}

void PerformAlmostQuit() {
  StopHomeFolderAccess();

  applicationHooks().closeWindows();

  // Saving follows the closing of the windows, so preferences changed while they close are
  // included. The clean mark comes after it, so an exception from saving leaves the shutdown
  // unmarked.
  if (!applicationHooks().quitWithoutSaving()) quitHooks().savePreferences();
  quitHooks().markCleanShutdown();
  quitHooks().closeSingleInstance();
}

}  // namespace GlobalMethods
