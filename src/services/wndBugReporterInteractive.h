#pragma once
// Stand-in for the contact-support form: a window of that name, one more for
// every request. The bug-report form replaces it.

#include "ui/windowing/WindowTQR.h"

class wndBugReporterInteractive : public WindowTQR {
  Q_OBJECT

 public:
  wndBugReporterInteractive();
};
