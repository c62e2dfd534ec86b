#pragma once
// The display engine: the one list of online displays the program works
// from, session numbers that survive rebuilds, the coalesced refresh after
// reconfigurations, the identity test of two display objects, and applying a
// mode in a display configuration transaction. Main thread only.

#include <QList>
#include <memory>

#include "display/CGDisplayTQR.h"
#include "display/MyCGDisplayReconfigurationEventMBS.h"

namespace CoreEngine {

// The displays online at the last rebuild, in the system's order; replaced
// as a whole by each rebuild.
extern QList<CGDisplayRef> xConnectedDisplays;
// The last session number handed out.
extern qint64 iTotalDisplays;
// Start-up creates it after the first menu; Shutdown releases it.
extern std::unique_ptr<MyCGDisplayReconfigurationEventMBS> xSystemEvents;
extern bool mUpdatingDisplays;
extern bool mShuttingDown;

// Milliseconds from the last refresh request to the rebuild.
constexpr qint64 kRefreshDelayMs = 200;

void UpdateInternalDisplayDB(bool rebuildMenu);
qint64 GetNewDisplayUID();
// Index in xConnectedDisplays of the display with that session number; -1
// when none has it.
qint64 ReturnArrayPosForDisplayUID(qint64 uid);
// A rebuild with menu 200 ms from now, replacing any pending request.
void RequestDisplayRefresh();
bool IsRefreshPending();
void RefreshAfterDisplayChange();
void RefreshInformationWindows();
// At quit: stops refreshing and reverts every unconfirmed mode.
void Shutdown();
bool SameDisplay(const CGDisplayRef& first, const CGDisplayRef& second);
// The display read afresh from the live online list; null when it is gone.
CGDisplayRef ResolveDisplay(const CGDisplayRef& display);
// 0 when applied, -1 when refused or failed, else the system's error number.
qint64 ApplyDisplayMode(const SystemDisplayRef& display, const CGDisplayModeRef& mode, bool permanent);

// Back to the state at launch (for tests).
void ResetState();

}  // namespace CoreEngine
