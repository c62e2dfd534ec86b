#pragma once
// The queue of actions chosen in the status menu: an action waits until the
// menu has stopped tracking and is then performed. For now a performed
// action is only recorded; the dispatcher of every tag replaces this.

#include <QList>

#include "display/CGDisplayModeTQR.h"

namespace StatusMenuItem {

// Queues one chosen action 1 ms ahead; tag 0, or no status item, queues
// nothing, and a display action without a session number is dropped as
// stale with a log line.
void QueueAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode);
// Performs one queued action, or waits 20 ms more while the menu is open.
void DispatchAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode);
void PerformAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode);

// What PerformAction was asked, oldest first.
struct PerformedAction {
  qint64 tag = 0;
  qint64 displayUID = 0;
  qint64 action = 0;
  CGDisplayModeRef mode;
};
extern QList<PerformedAction> sPerformedActions;

}  // namespace StatusMenuItem
