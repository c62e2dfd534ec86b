#pragma once
// The About window: the product's name and version. The icon, description and
// the maker's notice join it with the message boxes.

#include "ui/windowing/WindowTQR.h"

class wndAbout : public WindowTQR {
  Q_OBJECT

 public:
  wndAbout();
  // Shows the open About window again, or a new one.
  static void ShowShared();
};
