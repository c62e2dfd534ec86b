/*
 * Passes the chosen entry's tag, display, action code and mode on.
 */
#include "statusmenu/CocoaAppMenuItemTQ.h"

#include "statusmenu/StatusMenuItemActions.h"

void CocoaAppMenuItemTQ::Action() {
  StatusMenuItem::QueueAction(tag, TargetDisplayUID, TargetAction, ChosenDisplayMode);
}
