#pragma once
// The start-up options the application object hands to the shared start-up,
// and the start-up state other parts read once it has run.

#include <QStringList>
#include <memory>

#include "foundation/GlobalMethods.h"

class TimerCheckWebGlobal;

// Which of the shared services the start-up runs for this product.
class StartupOptionsTQR {
 public:
  bool HasOnlineHelp = true;
  bool UpdateCheckingAllowed = true;
  bool WebNoticeCheckingAllowed = true;
  bool CheckInventory = false;
  bool AllowAskToRate = true;
};

namespace Startup {

// The options handed to the first start-up step; null before it runs.
extern std::shared_ptr<StartupOptionsTQR> xStartupOptions;
// "ShowDebugMenu" as read once before the preferences load; the debugging
// mode of the whole run, kept with the foundation's helpers.
inline bool& CachedDebugMode = GlobalMethods::CachedDebugMode;
// True once the start-up has finished; events that arrive earlier are ignored.
extern bool ApplicationStartupHandled;
// The periodic update and web-notice check timer, created at the end of start-up.
extern std::shared_ptr<TimerCheckWebGlobal> xTimerCheckGlobalWeb;
// No external update framework is ever loaded on this platform.
extern bool SparkleLoaded;
// Set when another copy runs for this user on this display.
extern bool mSecondInstance;

// One copy per user and display (Platform::instanceGuard): registering takes
// the guard, false (and mSecondInstance) when another copy holds it; a copy
// that is quitting or does not answer is waited for (HolderEndMs) and
// replaced. Closing lets the guard go.
bool SingleInstanceRegisterMutex();
void SingleInstanceCloseMutex();
extern int HolderEndMs;
// A later start, once registering found the running copy: writes
// HandOverLines (on that copy's answer) to standard error. Reads and writes
// nothing of the user's. arguments: those given to this start after the
// program's name, which the running copy never sees. The exit status: 0 when
// the running copy answered, else 1, the failure also in the log.
int HandOverToRunningCopy(const QStringList& arguments = {});
// What a later start says: whether the running copy answered (why not), and,
// when this start was given arguments, that they were not used.
QStringList HandOverLines(bool answered, const QStringList& arguments, const QString& why = {});

// The first start-up step, before the preferences load: keeps the options,
// reads the debugging mode, makes the debug-log timer and starts crash
// reporting. False: quit at once, without a message.
bool LoadEssentials(std::shared_ptr<StartupOptionsTQR> options);
// Loads the preferences and checks the machine and the installation (free
// space, executable, build date, home folder); prepares the Help menu, the
// web-notice checker and the update engine. False: a check failed and the
// user has been told.
bool StandardInitialize();
void StandardInitialize_ConfigureSU();
// After the product's own start-up: update check, rating prompt, web notices
// with their 12-hour timer, the loaded-preferences step, crash prompt.
void Finalize();
// At the very end of the run: the timers and the connections the start-up
// made go before the scheduler they run on.
void ReleaseTimers();

}  // namespace Startup
