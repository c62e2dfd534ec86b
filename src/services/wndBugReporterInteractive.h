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

 protected:
  // Closing the window closes the form.
  void Closing() override;
};
