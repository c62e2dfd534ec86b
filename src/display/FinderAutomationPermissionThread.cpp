#include "display/FinderAutomationPermissionThread.h"

namespace FinderAutomationPermissionThread {
int iPreferenceChangesCancelled = 0;

void CancelPreferenceChange() { ++iPreferenceChangesCancelled; }
}  // namespace FinderAutomationPermissionThread
