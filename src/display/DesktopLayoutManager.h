#pragma once
// Desktop-icon layouts per display arrangement: before a mode switch the
// file manager's icon positions are captured under the arrangement's
// resolution key, and 600 ms after a switch the positions stored for the new
// arrangement are put back. The layouts live in the preference
// "DesktopLayouts". Scripts run only while the cached automation permission
// says allowed; the module also keeps that cache, which a background request
// (FinderAutomationPermissionThread) refreshes at most every 180 seconds.
//
// Everything here is optional to a mode switch: failures are logged and
// answered with an empty or false result, never shown. Main thread only.

#include <QString>

#include "base/Dictionary.h"
#include "display/FinderAutomationPermissionThread.h"

namespace DesktopLayoutManager {

// Captured layouts by resolution key, the value of "DesktopLayouts". Null
// until the preference hooks set it up.
extern DictionaryRef layouts;
// The key a pending deferred restore expects; empty when none is pending.
extern QString mRestoreExpectedKey;
// Set once by Shutdown and never cleared.
extern bool mShuttingDown;

// The permission cache.
inline constexpr qint64 kUnknownStatus = -9999;
inline constexpr qint64 kPermissionFreshMicroseconds = 180'000'000;
extern qint64 mFinderPermission;
// Microseconds on the scheduler's monotonic clock when the status was set.
extern double mPermissionCheckedAt;
// The check this module started, kept until a status is set.
extern FinderPermissionRequestRef mPermissionRequest;
extern qint64 mLastPermissionLogged;

// Milliseconds from a restore request to the restore.
inline constexpr qint64 kRestoreDelayMs = 600;

// --- Layouts -----------------------------------------------------------------
// The arrangement of the displays online now; empty when there is none or
// on a failure (logged).
QString CurrentResolutionKey();
// The older key form: the main display's current mode as "<width>x<height>"
// in points; empty without one.
QString LegacyResolutionKey();
// Runs the body behind the desktop-arrangement guard inside a one-second
// event timeout; the result as text, empty on any failure.
QString RunAppleScript(const QString& body);
// The fixed capture script body.
QString CaptureScript();
// The restore script body for a layout text; empty when no line of it is
// usable.
QString RestoreScript(const QString& layout);
// Text made safe to stand between double quotes in a script.
QString EscapeAppleScriptString(const QString& text);

bool CaptureDesktopLayoutForCurrentResolution();
// True when at least one icon was moved.
bool RestoreDesktopLayoutForCurrentResolution();
// Takes the table from "DesktopLayouts" (an empty one when absent, or when
// the value is of another kind, which is kept aside under a backup key with a
// log line) unless it is already there; raises what reading the preference
// raises.
void LoadLayouts();
// Writes the table back to "DesktopLayouts", unless nothing was loaded or the
// stored value could not be kept aside.
void SaveLayouts();
// Arms the restore for the arrangement now, 600 ms from now, replacing a
// pending one.
void RequestRestoreDesktopLayout();
bool IsRestorePending();
void RestoreAfterDisplayChange();
// At quit: performs a pending restore at once when it still applies.
void Shutdown();
// After the preferences were loaded at the end of start-up.
void PreferencesReloaded();

// --- Permission cache --------------------------------------------------------
// Starts a plain background check unless shutting down, one this module
// started is pending, or (unless forced) the known status is fresh.
void RequestFinderPermissionCheck(bool force = false);
void SetFinderPermissionStatus(qint64 status);
// Whether the cached status is allowed; may start a background re-check,
// whose outcome only counts for later calls.
bool FinderAutomationAvailable();
qint64 FinderPermissionStatus();

// Back to the state at launch (for tests).
void ResetState();

}  // namespace DesktopLayoutManager
