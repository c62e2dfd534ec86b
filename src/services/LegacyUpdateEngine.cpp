#include "services/LegacyUpdateEngine.h"

#include "app/CoreBasicUI.h"

namespace CoreBasicUI {
void ShowCheckForUpdates(const QString&, bool silent) {
  if (!xUpdateChecker) return;
  ++xUpdateChecker->iChecksStarted;
  xUpdateChecker->mLastCheckSilent = silent;
}
}  // namespace CoreBasicUI
