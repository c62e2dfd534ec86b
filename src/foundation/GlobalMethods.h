#pragma once
// The shared system helpers: version texts, the running system, the sandbox,
// the task-bar presence, the login item, fonts, the user's real home folder
// and the two ways the process ends.

#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

#include "io/FolderItem.h"

class QWidget;
class ThreadTQR;

namespace GlobalMethods {

// "ShowDebugMenu" as read once before the preferences load; the debugging
// mode of the whole run.
extern bool CachedDebugMode;

// The program's one shared random generator; none until the shared start-up
// makes it.
extern std::unique_ptr<QRandomGenerator> MasterRandom;

// 1 when a is newer than b, -1 when older, 0 when equal. Both are read as
// three "."-separated numbers (missing parts 0, extra parts ignored, a part's
// leading number only: "2b1" is 2).
int CompareVersions(const QString& a, const QString& b);
// True when the running system is the given version or newer.
bool IsAtLeastOSVersion(const QString& version);
// "14.2.0"; with numericOnly false the system's name and version as it writes them.
QString GetSystemVersion(bool numericOnly);
// The debugging mode, as read once at start-up.
bool DebuggingEnabledTQR();
// Loose Boolean reading: empty, "false", "no", "off" (any case), a number or
// numeric text equal to 0 and a Boolean false give false; anything else true.
bool CBool(const QVariant& value);
QString GetBundleName();
// The height of the desktop's top panel in points. Throws NilObjectException
// without a screen.
int GetMenuBarHeight();
QString GenerateUUID();
// Always throws a RuntimeException with the error number 13371337.
[[noreturn]] void RaiseNewException(const QString& message);
// Stops a worker from outside: a running, paused or sleeping one ends; one
// that waits or has ended is left alone. Throws NilObjectException for no
// thread.
void KillExternalTQR(ThreadTQR* thread);
// Runs the process as a background application without a task-bar entry.
void HideDockIcon();
QString LiteralAsStringTQR(const QString& text);
int Win32FixFontSize(const QString& fontName, int size);
// The first installed of Menlo, Monaco, Courier New and Courier, else the
// first installed font with "mono" in its name, else "System".
QString GetFixedWidthSystemFont();
// Never throws: a failing query reads as not sandboxed.
bool IsSandboxed();
// Whether the main application's login item is on (enabled or waiting for
// approval). The text is not used. Never throws.
bool LoginHelperMainAppEnabledTQR(const QString& name);
// Switches the main application's login item on or off; true when it is as
// asked. The texts are not used. Never throws.
bool LoginHelperMainAppEnabledTQR(bool enable, const QString& name, const QString& secondName);

// The home folder the program works with; none until determined.
extern FolderItem xHomeStatic;
// The URL on which scoped access to the home folder was last started; kept
// after the access stops.
extern QUrl xHomeURL;
// True while the access started on xHomeURL holds.
extern bool xHomeWasAccessed;

// The user's real home folder, cached in xHomeStatic. In a sandbox the
// system's home folder lies inside the application's container: the real one
// is the nearest folder above it holding Library/Containers, else the user's
// folder in "Users" on the boot volume (none when that is missing).
FolderItem UserHomeActualTQR();
// Makes sure xHomeStatic is a usable home folder the program may read, from
// the cache, the stored bookmark or (sandboxed, with prompt) the user's choice
// in a folder panel. True when it is usable.
bool EnsureHomeFolderScope(QWidget* parent, bool prompt);

// Emergency quit of a failed start-up: marks the shutdown clean, then asks
// the application to terminate.
void ForceQuit();
// The common tail of every orderly quit.
void PerformAlmostQuit();

// What the quit path calls in other parts of the program; tests replace
// entries to watch the order. Until the start-up installs the real ones,
// only the preferences are saved.
struct QuitHooks {
  std::function<void()> savePreferences;
  std::function<void()> markCleanShutdown;
  std::function<void()> closeSingleInstance;
};
QuitHooks& quitHooks();
// Back to the hooks the start-up installed.
void ResetQuitHooks();
// Makes these the hooks of the run, and the ones ResetQuitHooks goes back to.
void InstallQuitHooks(const QuitHooks& hooks);
// The hooks of a run that installed none.
QuitHooks DefaultQuitHooks();

// What the quit path asks of the application, installed by the start-up.
// Until then no window is closed, nothing terminates and saving is allowed.
struct ApplicationHooks {
  // Asks each open window to close, dropping unsaved changes of those that
  // refuse.
  std::function<void()> closeWindows;
  // Asks the application to terminate.
  std::function<void()> terminate;
  // Set only by a failed start-up.
  std::function<bool()> quitWithoutSaving;
};
ApplicationHooks& applicationHooks();
void ResetApplicationHooks();

}  // namespace GlobalMethods
