#include "app/Startup.h"

namespace Startup {

std::shared_ptr<StartupOptionsTQR> xStartupOptions;
bool CachedDebugMode = false;
bool ApplicationStartupHandled = false;
std::shared_ptr<TimerCheckWebGlobal> xTimerCheckGlobalWeb;
bool SparkleLoaded = false;
bool mSecondInstance = false;

bool SingleInstanceRegisterMutex() { return true; }

void SingleInstanceCloseMutex() {}

}  // namespace Startup
