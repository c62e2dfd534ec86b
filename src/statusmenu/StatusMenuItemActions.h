#pragma once
// The queue of actions chosen in the status menu and their dispatch. A
// chosen item does not act at once: its tag and targets wait on a 1 ms
// call-later, re-posted every 20 ms while the menu still tracks, and are then
// performed from the event loop. A display action first finds its display
// again by session number and re-reads it from the online list. Whatever an
// action raises is caught here once: one log line and one message box.
// Main thread only.

#include "display/CGDisplayModeTQR.h"

namespace StatusMenuItem {

// What a chosen item hands on: its tag, the display's session number, the
// display action code and the mode.
struct MenuActionPayload {
  qint64 tag = 0;
  qint64 displayUID = 0;
  qint64 modeIndex = -1;
  CGDisplayModeRef mode;
};

// Queues one chosen action 1 ms ahead, nothing pending cancelled. Tag 0, or
// no status item, queues nothing; a display action without a session number
// is logged as stale and dropped.
void QueueAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode);
// Performs one queued action once the menu has closed; dropped when the
// status item has gone.
void DispatchAction(const MenuActionPayload& payload);
// Performs the action at once; what it raises passes to the caller.
void PerformAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode);

}  // namespace StatusMenuItem
