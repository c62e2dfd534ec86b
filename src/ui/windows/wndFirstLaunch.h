#pragma once
// The welcome window shown once, at the first start: the application icon, a
// welcome line, how the program is used, and two buttons, one into the
// settings and one that only closes the window.

#include "ui/windowing/WindowTQR.h"

class CanvasTQR;
class QLabel;
class QPushButton;

class wndFirstLaunch : public WindowTQR {
  Q_OBJECT

 public:
  wndFirstLaunch();
  // Sets the application icon; called by the opener before showing.
  void ConfigureControls();

  CanvasTQR* cvsAppIcon = nullptr;
  QLabel* lblBigInfo = nullptr;
  QLabel* lblHelp = nullptr;
  QPushButton* btnSettings = nullptr;
  QPushButton* btnGetStarted = nullptr;

 protected:
  // Return presses the default button, as in a dialog; Escape presses none.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void btnSettings_Pressed();
  void btnGetStarted_Pressed();
};
