#pragma once
// Stand-in for the switch-confirmation window until it lands: it counts down
// 15 seconds after a mode was applied for the running application only, then
// sets the previous mode back permanently unless the user kept the new one.
// It has nothing to show; once settled it closes, and a shown one (the
// opener's) deletes itself then.

#include <QObject>

#include "display/CGDisplayTQR.h"
#include "display/CoreEngine.h"
#include "ui/windowing/WindowTQR.h"

class wndUnsafeResolution : public WindowTQR, public DisplayEngineListener {
  Q_OBJECT

 public:
  static constexpr qint64 kCountdownMs = 15000;

  // Made hidden; Configure and PrepareWindow follow.
  wndUnsafeResolution();
  wndUnsafeResolution(CGDisplayRef display, CGDisplayModeRef previousMode,
                      CGDisplayModeRef newMode);
  ~wndUnsafeResolution() override;

  // The system display the new mode was applied to, and both modes. The
  // display is found in the engine's list by its ID, else read anew.
  void Configure(const SystemDisplayRef& display, CGDisplayModeRef previousMode,
                 CGDisplayModeRef newMode);
  // Starts the countdown.
  void PrepareWindow();
  // Starts the 15 seconds from now.
  void ShowCountdown();
  // Shows the window, or brings it forward; the text is not used. After a
  // failed revert at the end of the countdown it tries the revert again.
  void Show(const QString& text = {}, bool noActivate = false);
  // Applies the new mode permanently and closes; false when that failed or
  // there is no mode or display to keep. A failed keep lets the countdown
  // go on from where it was, so the mode is still reverted in time.
  bool KeepResolution();
  // Sets the previous mode back permanently. True when done or when the
  // decision was already made; false while a revert runs or when it failed.
  bool RevertResolution();
  // Settles and closes without changing the mode.
  void DiscardWithoutReverting();
  // Reverts first when undecided; refused (false) while that fails.
  bool Close();

  bool DecisionMade() const { return mDecisionMade; }
  qint64 LastError() const { return mLastError; }
  int ShowCount() const { return mShowCount; }
  bool IsOpen() const { return mOpen; }
  bool IsOpenWindow() const override { return mOpen; }
  // A close through the window (Ctrl+W, the quit) decides as Close does.
  bool CancelClosing(bool appQuitting) override;
  // At quit: the previous mode back, whatever the result.
  void DisplayEngineShutdown() override { RevertResolution(); }

  // Brings the open confirmation forward; false when none is open.
  static bool BringOpenForward();
  // Opens the confirmation of a mode applied for the running application
  // only. When it cannot open, the previous mode is set back permanently and
  // the failure raised.
  static void OpenFor(const CGDisplayRef& display, const CGDisplayModeRef& previousMode,
                      const CGDisplayModeRef& newMode);

 private:
  void KeepOwnLifetime();
  bool Decide(const CGDisplayModeRef& mode);
  // Reverts once the 15 seconds since the start have passed, else waits for
  // that moment.
  void CheckCountdown();

  CGDisplayRef mDisplay;
  CGDisplayModeRef mPreviousMode;
  CGDisplayModeRef mNewMode;
  bool mDecisionMade = false;
  bool mBusy = false;
  bool mOpen = true;
  bool mPrepared = false;
  bool mDeleteOnClose = false;
  int mShowCount = 0;
  qint64 mStartedMs = 0;
  qint64 mLastError = 0;
};
