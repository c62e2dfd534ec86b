#pragma once
// One level of menu handling: the focused control, the front window or the
// application object. Each level takes part in every preparation of the menu
// bar, after the items have switched themselves off, and may handle a chosen
// item by its name.

#include <QString>

class MenuHandlerLevel {
 public:
  virtual ~MenuHandlerLevel() = default;
  // Switches on the items that apply to this level.
  virtual void Event_MenuBarSelected() {}
  // The handler of the item of that name; true when it handled the choice.
  virtual bool HandleMenuItem(const QString& itemName) {
    (void)itemName;
    return false;
  }
};
