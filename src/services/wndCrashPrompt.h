#pragma once
// Stand-in for the crash prompt shown at a start after a crash or an unclean
// shutdown. Crash capture replaces it.

#include "ui/windowing/WindowTQR.h"

class QLabel;

class wndCrashPrompt : public WindowTQR {
  Q_OBJECT

 public:
  wndCrashPrompt();
  // Fills the text from the pending reports, or the standard text.
  void ConfigureControls();

 private:
  QLabel* mText = nullptr;
};
