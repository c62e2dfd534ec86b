#pragma once
// Every entry of the status menu, separators included: a menu item that also
// carries what choosing it acts on. Tag 0 acts on nothing, a negative tag is
// a global action, and a positive tag names a display action whose display
// (by session number) and action code the item carries itself, so a queued
// action still finds its display after the menu was rebuilt.

#include <memory>

#include "display/CGDisplayModeTQR.h"
#include "platform/menus/MenuServices.h"

class CocoaAppMenuItemTQ : public NativeMenuItem {
 public:
  // The session number of the display a display action acts on; 0 for none.
  qint64 TargetDisplayUID = 0;
  // The display action code; -1 for none.
  qint64 TargetAction = -1;
  // The mode a resolution action acts on.
  CGDisplayModeRef ChosenDisplayMode;
  qint64 indentationLevel = 0;
  // The modifiers of keyEquivalent; 0x100000 is Command (Ctrl here).
  qint64 keyEquivalentModifierMask = 0;

  // Chosen by the user: queues the item's tag and targets.
  virtual void Action();
};
using CocoaAppMenuItemRef = std::shared_ptr<CocoaAppMenuItemTQ>;
