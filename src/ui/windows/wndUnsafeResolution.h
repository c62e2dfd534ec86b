#pragma once
// The switch confirmation: after a mode was applied for the running
// application only, it counts 15 seconds down, then sets the previous mode
// back permanently unless the user kept the new one in time. The mode's
// watcher process knows the deadline too and sets the mode back itself when
// the program is stopped or hung then; the confirmation then closes as
// settled. Failures show in its two labels and the debug log; it never shows
// a message box. Main thread only.

#include <QObject>

#include "base/Scheduler.h"
#include "display/CGDisplayTQR.h"
#include "display/CoreEngine.h"
#include "ui/windowing/WindowTQR.h"

class QLabel;
class QPushButton;
class ApplicationIconCanvas;

class wndUnsafeResolution : public WindowTQR, public DisplayEngineListener {
  Q_OBJECT

 public:
  static constexpr qint64 kCountdownMs = 15000;
  static constexpr qint64 kTickMs = 200;

  // Made hidden; Configure and PrepareWindow follow.
  wndUnsafeResolution();
  // The same, configured for the engine's display object.
  wndUnsafeResolution(const CGDisplayRef& display, CGDisplayModeRef previousMode,
                      CGDisplayModeRef proposedMode);
  ~wndUnsafeResolution() override;

  // The system display the proposed mode was applied to, the mode before and
  // the proposed mode. The display is found in the engine's list by its ID,
  // else read anew.
  void Configure(const SystemDisplayRef& display, CGDisplayModeRef previousMode,
                 CGDisplayModeRef proposedMode);
  // Starts the countdown from now and writes its first text.
  void PrepareWindow();
  // Shows the window, or brings it forward; the text is not used. A shown
  // confirmation deletes itself once closed.
  void Show(const QString& text = {}, bool noActivate = false);
  // Applies the proposed mode permanently and closes. True when kept (or
  // ended because the display is gone or the watcher reverted); false when
  // the attempt failed or could not run, after which the countdown goes on
  // from its start, or came after the deadline while it ran, which reverts.
  bool KeepResolution();
  // Applies the previous mode permanently; never closes. True when settled
  // (reverted, by the watcher too, display gone, or decided before); false
  // while an attempt runs or when the revert failed.
  bool RevertResolution();
  // Settles and closes without changing the mode.
  void DiscardWithoutReverting();

  bool DecisionMade() const { return mDecisionMade; }
  int ShowCount() const { return mShowCount; }
  bool CountdownRunning() const { return tmrCountdown.RunMode() != Scheduler::Timer::Mode::Off; }
  QLabel* lblBigInfo() const { return mBigInfo; }
  QLabel* lblSmallInfo() const { return mSmallInfo; }
  QPushButton* btnKeepThisResolution() const { return mKeep; }
  QPushButton* btnRevertResolution() const { return mRevert; }

  // An undecided confirmation reverts before it closes and stays open while
  // that fails; at quit it tries once more and lets the quit go on.
  bool CancelClosing(bool appQuitting) override;
  // At quit, newest window first: the previous mode back.
  void DisplayEngineShutdown() override { RevertResolution(); }
  // A change from outside may be the watcher's revert.
  void DisplayListRebuilt(bool rebuildMenu) override;

  // Brings the open confirmation forward; false when none is open.
  static bool BringOpenForward();
  // Opens the confirmation of a mode applied for the running application
  // only. When it cannot open, the previous mode is set back permanently and
  // the failure raised.
  static void OpenFor(const CGDisplayRef& display, const CGDisplayModeRef& previousMode,
                      const CGDisplayModeRef& proposedMode);

 protected:
  void Opening() override;
  void Closing() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void CenterOnMainScreen();
  void CheckCountdown();
  bool DeadlinePassed() const;
  // True when the watcher has set the previous mode back (the program was
  // stopped or busy at the deadline): settled, with nothing applied again.
  bool SettledByWatcher();
  void StopCountdown() { tmrCountdown.SetRunMode(Scheduler::Timer::Mode::Off); }
  void RequestIconRestore() const;
  void btnRevertResolution_Pressed();
  // The quit's last attempt; its outcome is logged.
  void RevertAtQuit();

  double dStartedMicroseconds = 0;
  SystemDisplayRef xRevertDisplay;
  CGDisplayModeRef mPreviousMode;
  CGDisplayModeRef mProposedMode;
  bool mDecisionMade = false;
  bool mReverting = false;
  CGDisplayRef mOriginalDisplay;
  Scheduler::Timer tmrCountdown;

  ApplicationIconCanvas* mAlert = nullptr;
  QLabel* mBigInfo = nullptr;
  QLabel* mSmallInfo = nullptr;
  QPushButton* mKeep = nullptr;
  QPushButton* mRevert = nullptr;
  int mShowCount = 0;
};
