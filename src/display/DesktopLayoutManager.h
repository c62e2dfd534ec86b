#pragma once
// Stand-in for the desktop-icon layout manager: the layout table that the
// product's preference hooks fill and write back, and the calls the
// application object makes at start-up, after the preferences load and at
// quit, and the capture and restore requests of a mode switch. The manager
// replaces it.

#include <functional>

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
// Takes the table from "DesktopLayouts" (an empty one when absent, or when
// the value is of another kind, which is kept aside under a backup key with a
// log line) unless it is already there; raises what reading the preference
// raises.
void LoadLayouts();
// Writes the table back to "DesktopLayouts", unless nothing was loaded or the
// stored value could not be kept aside.
void SaveLayouts();
// Takes the layout table afresh from "DesktopLayouts"; an empty one, with a
// log line, when that fails.
void PreferencesReloaded();
void Shutdown();

// Stores the icon layout of the current arrangement; true only when one was
// stored. Nothing can be captured yet: the answer is CaptureStandIn's
// (false without one).
bool CaptureDesktopLayoutForCurrentResolution();
// Asks for the stored layout of the arrangement to be put back soon. Only
// counted until layouts can be restored.
void RequestRestoreDesktopLayout();

// For tests: the scripted capture and the requests made so far.
extern std::function<bool()> CaptureStandIn;
extern int iCaptureRequests;
extern int iRestoreRequests;
void ResetStandIn();

}  // namespace DesktopLayoutManager
