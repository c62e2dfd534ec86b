#pragma once
// Stand-in for the switch-confirmation window until it lands: it counts down
// 15 seconds after a mode was applied for the running application only, then
// sets the previous mode back permanently unless the user kept the new one.

#include <QObject>

#include "display/CGDisplayTQR.h"

class wndUnsafeResolution : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kCountdownMs = 15000;

  wndUnsafeResolution(CGDisplayRef display, CGDisplayModeRef previousMode, CGDisplayModeRef newMode);
  ~wndUnsafeResolution() override;

  // Starts the countdown.
  void ShowCountdown();
  // Applies the new mode permanently; false when that failed.
  bool KeepResolution();
  // Sets the previous mode back permanently. True when done or when the
  // decision was already made; false while a revert runs or when it failed.
  bool RevertResolution();

  bool DecisionMade() const { return mDecisionMade; }
  qint64 LastError() const { return mLastError; }

 private:
  bool Decide(const CGDisplayModeRef& mode);

  CGDisplayRef mDisplay;
  CGDisplayModeRef mPreviousMode;
  CGDisplayModeRef mNewMode;
  bool mDecisionMade = false;
  bool mBusy = false;
  qint64 mLastError = 0;
};
