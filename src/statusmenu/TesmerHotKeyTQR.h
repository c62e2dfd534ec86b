#pragma once
// The global shortcut that opens the status menu from anywhere. The menu
// opens when the keys are released, and only once start-up has finished.

#include "platform/hotkey/HotKeyMBS.h"

class TesmerHotKeyTQR : public HotKeyMBS {
 public:
  using HotKeyMBS::HotKeyMBS;

 protected:
  void KeyDown() override;
  void KeyUp() override;
};
