#pragma once
// Stand-in for the desktop-icon layout manager: the layout table that the
// product's preference hooks fill and write back, and the calls the
// application object makes at start-up, after the preferences load and at
// quit. The manager replaces it.

#include "foundation/Dictionary.h"

namespace DesktopLayoutManager {

// Captured desktop-icon layouts by resolution key, the value of the preference
// "DesktopLayouts". Null until the preference defaults are set up.
extern DictionaryRef layouts;
// Set by Shutdown; nothing is started afterwards.
extern bool mShuttingDown;
// Permission checks asked for so far, forced or not (read by tests).
extern int iPermissionChecksRequested;

// Refreshes the Finder automation permission in the background, unless the
// manager shuts down.
void RequestFinderPermissionCheck(bool force);
// Takes the layout table afresh from "DesktopLayouts"; an empty one, with a
// log line, when that fails.
void PreferencesReloaded();
void Shutdown();

}  // namespace DesktopLayoutManager
