#pragma once
// The window that holds one bug-report form, filling it. Built invisible; the
// opener sets the form up and shows it. Any number may be open at once.

#include "ui/windowing/WindowTQR.h"

class ccBugReporter;

class wndBugReporterInteractive : public WindowTQR {
  Q_OBJECT

 public:
  wndBugReporterInteractive();
  ccBugReporter* myBugReporter() const;

  // Before the user's Quit: a form holding typed text asks Save / Don't
  // Save / Cancel first; false on Cancel.
  bool MayQuit();

 protected:
  // Closing by hand (Ctrl+W, the close box) asks as MayQuit does; a quit
  // already under way never asks.
  bool CancelClosing(bool appQuitting) override;
  // Closing the window closes the form.
  void Closing() override;
};
