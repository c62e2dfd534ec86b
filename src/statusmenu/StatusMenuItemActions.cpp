#include "statusmenu/StatusMenuItemActions.h"

#include "app/CoreBasicUI.h"
#include "foundation/Scheduler.h"
#include "statusmenu/MyCocoaStatusItemMBS.h"
#include "statusmenu/StatusMenuItem.h"

namespace StatusMenuItem {

QList<PerformedAction> sPerformedActions;

namespace {
void Schedule(qint64 delayMs, qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode) {
  Scheduler::CallLater(delayMs, DispatchActionKey(),
                       [=] { DispatchAction(tag, displayUID, action, mode); });
}
}  // namespace

void QueueAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode) {
  if (tag == 0 || !eStatusItem) return;
  if (tag > 0 && displayUID <= 0) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Ignored a stale Lumetra menu action."));
    return;
  }
  Schedule(1, tag, displayUID, action, mode);
}

void DispatchAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode) {
  if (!eStatusItem) return;
  if (eStatusItem->IsTracking) {
    Schedule(20, tag, displayUID, action, mode);
    return;
  }
  PerformAction(tag, displayUID, action, mode);
}

void PerformAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode) {
  sPerformedActions.append({tag, displayUID, action, mode});
}

}  // namespace StatusMenuItem
