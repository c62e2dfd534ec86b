#pragma once
// The global shortcut that opens the status menu from anywhere. The menu
// opens when the keys are released, and only once start-up has finished.

#include "platform/hotkey/HotKeyMBS.h"

class TesmerHotKeyTQR : public HotKeyMBS {
 public:
  using HotKeyMBS::HotKeyMBS;

  // What the shortcut does, also asked for by a later start of the program:
  // brings the program forward and opens the status menu, once started.
  static void OpenStatusMenu();

 protected:
  void KeyDown() override;
  void KeyUp() override;
};
