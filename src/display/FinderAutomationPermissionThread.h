#pragma once
// Stand-in for the Finder automation-permission request: only the call that
// keeps a request still running from changing the setting it was made for.

namespace FinderAutomationPermissionThread {
// Drops a queued consent request; a request still running no longer changes
// "RememberDesktopIconPositions". Safe when there is none.
void CancelPreferenceChange();
// How often that was asked (read by tests).
extern int iPreferenceChangesCancelled;
}  // namespace FinderAutomationPermissionThread
