#pragma once
// Stand-in for the welcome window shown once at the first start: its title,
// welcome line, help text and two buttons. The welcome window replaces it.

#include "ui/windowing/WindowTQR.h"

class QLabel;

class wndFirstLaunch : public WindowTQR {
  Q_OBJECT

 public:
  wndFirstLaunch();
  // Sets the application icon.
  void ConfigureControls();

 private:
  QLabel* cvsAppIcon = nullptr;
};
