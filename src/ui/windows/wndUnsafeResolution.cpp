/*
 * Asks the user to confirm a display mode that is already applied, and puts the earlier mode back
 * on Revert, on a close, or after 15 seconds without an answer. OpenFor sets the order: Configure
 * stores the display and both modes, PrepareWindow starts the clock, then Show makes the window
 * visible. The timer, the buttons, close requests and the engine's notices lead to
 * RevertResolution, KeepResolution or SettledByWatcher. These share two flags: mDecisionMade marks
 * the matter as settled and lets the window close, while mReverting stops a second attempt from
 * starting inside a running one.
 */
#include "ui/windows/wndUnsafeResolution.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"
#include "platform/display/DisplayServices.h"
#include "ui/controls/ApplicationIconCanvas.h"
#include "ui/windowing/WindowList.h"

namespace {
// CheckCountdown looks for the literal [XX] and puts the remaining time there, so a changed text
// must keep that mark. PrepareWindow runs it once before the window is shown.
const QString kQuestion = QStringLiteral(
    "Keep this display resolution? The previous resolution will be restored in [XX].");
const QString kFlagged = QStringLiteral(
    "Your display does not report this resolution as supported. Keep it only if your display "
    "looks correct; otherwise, choose Revert.");
const QString kDisplayGone =
    QStringLiteral("Lumetra: confirmation ended because its display is no longer connected.");

// The clock counts whole milliseconds, so the result moves in steps of 1000. Start and deadline
// both come from here and can be subtracted directly.
double NowMicroseconds() { return double(Scheduler::CurrentClock().NowMs()) * 1000.0; }

// Clears the attempt flag however the attempt ends.
struct RevertingGuard {
  // Refers to the window's own flag, so the guard must not outlive the window.
  bool& reverting;
  ~RevertingGuard() { reverting = false; }
};
}  // namespace

// The window registers itself with the engine here, long before it is shown. Closing and the
// destructor both undo this, so a confirmation that is destroyed without being closed also stops
// receiving notices.
wndUnsafeResolution::wndUnsafeResolution() {
  CreateControls();
  tmrCountdown.SetPeriod(1000);
  tmrCountdown.SetAction([this] {
    // A tick has no caller to hand a failure to.
    try {
      // The check can apply a display mode, and that may throw. The failure ends here in the log;
      // CheckCountdown stops the timer before it reverts, so the next tick does not repeat the
      // attempt.
      CheckCountdown();
    } catch (const std::exception& e) {
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to revert the display mode: ") +
                               FailureMessage(e));
    }
  });
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
  // Only a shown confirmation (the opener's) deletes itself when it closes.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

wndUnsafeResolution::wndUnsafeResolution(const CGDisplayRef& display, CGDisplayModeRef previousMode,
                                         CGDisplayModeRef proposedMode)
    : wndUnsafeResolution() {
  Configure(display ? display->xSourceDisplay : nullptr, std::move(previousMode),
            std::move(proposedMode));
}

// The timer's action holds a bare pointer to this window, so the timer is turned off before the
// members go.
wndUnsafeResolution::~wndUnsafeResolution() {
  StopCountdown();
  CoreEngine::RemoveListener(this);
}

void wndUnsafeResolution::CreateControls() {
  setWindowTitle(QStringLiteral("Confirm Display Resolution"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // The content keeps its size, and the window keeps to it.
  auto* content = new QWidget(this);
  // The positions below are counted from this 550 by 175 area with a margin of 20 at the right:
  // the labels end at 96 + 434 = 530, and so does the Revert button at 386 + 144 = 530. A new
  // width has to be carried through to both.
  content->setFixedSize(550, 175);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->addWidget(content);

  mAlert = new ApplicationIconCanvas(content);
  mAlert->setGeometry(20, 14, 64, 64);

  mBigInfo = new QLabel(kQuestion, content);
  QFont bold = mBigInfo->font();
  bold.setBold(true);
  mBigInfo->setFont(bold);
  mBigInfo->setGeometry(96, 14, 434, 51);
  mSmallInfo = new QLabel(kFlagged, content);
  mSmallInfo->setGeometry(96, 73, 434, 51);
  for (QLabel* label : {mBigInfo, mSmallInfo}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

  mKeep = new QPushButton(QStringLiteral("Keep Resolution"), content);
  mKeep->setGeometry(96, 135, 165, 20);
  mKeep->setAutoDefault(false);
  mRevert = new QPushButton(QStringLiteral("Revert"), content);
  mRevert->setGeometry(386, 135, 144, 20);
  mRevert->setAutoDefault(false);
  mRevert->setDefault(true);
  setTabOrder(mKeep, mRevert);
  // Named by their fields, as messages about them name them.
  mAlert->setObjectName(QStringLiteral("cvsAlert"));
  mBigInfo->setObjectName(QStringLiteral("lblBigInfo"));
  mSmallInfo->setObjectName(QStringLiteral("lblSmallInfo"));
  mKeep->setObjectName(QStringLiteral("btnKeepThisResolution"));
  mRevert->setObjectName(QStringLiteral("btnRevertResolution"));
  connect(mKeep, &QPushButton::clicked, this, [this] { KeepResolution(); });
  connect(mRevert, &QPushButton::clicked, this, [this] { btnRevertResolution_Pressed(); });
  CenterOnMainScreen();
}

void wndUnsafeResolution::CenterOnMainScreen() {
  // Without a primary screen the window stays where it is. The available area leaves out panels
  // and docks, so the centre is that of the usable space.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void wndUnsafeResolution::Opening() {
  // Centred again at its final size.
  CenterOnMainScreen();
}

void wndUnsafeResolution::keyPressEvent(QKeyEvent* event) {
  // Revert is both the default and the cancel button.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      // The keypad's Enter carries the keypad modifier and still counts as plain. With another
      // modifier, such as Shift+Return, the key goes to the base class and nothing is reverted.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      mRevert->click();
      return;
    default:
      break;
  }
  WindowTQR::keyPressEvent(event);
}

// Brings the window back to an undecided state for a new pair of modes. It leaves the countdown
// off and the start time untouched, so PrepareWindow has to follow before any deadline is checked.
void wndUnsafeResolution::Configure(const SystemDisplayRef& display, CGDisplayModeRef previousMode,
                                    CGDisplayModeRef proposedMode) {
  StopCountdown();
  // Cleared first, so that a null display leaves no earlier one behind; Keep is then disabled by
  // PrepareWindow and refused by KeepResolution.
  mOriginalDisplay.reset();
  mReverting = false;
  xRevertDisplay = display;
  if (display) {
    // Matched by ID and not by pointer, since the engine's entries wrap their own system display
    // objects. The first match wins.
    for (const CGDisplayRef& known : CoreEngine::xConnectedDisplays)
      if (known && known->Handle == qint64(display->ID())) {
        mOriginalDisplay = known;
        break;
      }
    if (!mOriginalDisplay) mOriginalDisplay = std::make_shared<CGDisplayTQR>(display);
  }
  mPreviousMode = std::move(previousMode);
  mProposedMode = std::move(proposedMode);
  mDecisionMade = false;
}

void wndUnsafeResolution::PrepareWindow() {
  mSmallInfo->setText(kFlagged);
  // The start time is set before the timer runs, as every remaining time is worked out from it. A
  // later start of the timer alone does not give the user more time.
  dStartedMicroseconds = NowMicroseconds();
  mKeep->setEnabled(mProposedMode && mOriginalDisplay);
  // Five ticks a second keep the shown number close to the clock. At one tick a second, a slightly
  // late tick could skip a number.
  tmrCountdown.SetPeriod(kTickMs);
  tmrCountdown.SetRunMode(Scheduler::Timer::Mode::Multiple);
  // The watcher sets the mode back at the same moment if the program cannot.
  Platform::displayServices().SetSessionModesDeadline(kCountdownMs);
  CheckCountdown();
}

// True from exactly 15,000 ms after the start: 14,999 ms is still in time. It reads the clock
// itself, so the answer holds even when no tick has run yet.
bool wndUnsafeResolution::DeadlinePassed() const {
  return NowMicroseconds() - dStartedMicroseconds >= double(kCountdownMs) * 1000.0;
}

// Called before a mode is applied, so that a mode the watcher already restored is not set a second
// time. It leaves closing to the caller, because RevertResolution must not close the window.
bool wndUnsafeResolution::SettledByWatcher() {
  if (mDecisionMade || !xRevertDisplay) return false;
  try {
    if (!Platform::displayServices().RevertedByWatcher(xRevertDisplay->ID())) return false;
  } catch (const std::exception&) {
    // A display that cannot be read is left to the revert, which tells why.
    return false;
  }
  CoreBasicUI::DebugLogTQR(QStringLiteral(
      "Lumetra: the previous resolution was restored while Lumetra was not responding."));
  // Settled before any caller closes the window: CancelClosing lets a decided window go and would
  // otherwise start a revert.
  mDecisionMade = true;
  StopCountdown();
  // The menu shows the mode that is set now.
  CoreEngine::RequestDisplayRefresh();
  RequestIconRestore();
  return true;
}

void wndUnsafeResolution::DisplayListRebuilt(bool rebuildMenu) {
  (void)rebuildMenu;
  // An attempt in progress settles the window itself, so a list rebuilt meanwhile must not close
  // it midway.
  if (!mReverting && SettledByWatcher()) close();
}

// Runs at each tick, once at the start and again after a failed keep. It writes the remaining time
// and, when that reaches zero, reverts and closes; if the revert fails, the window stays open with
// the failure in its labels.
void wndUnsafeResolution::CheckCountdown() {
  if (mDecisionMade || mReverting) return;
  // From the clock, never from counted ticks: late ticks do not stretch it.
  const double elapsed = std::max(0.0, (NowMicroseconds() - dStartedMicroseconds) / 1000000.0);
  // Rounded up, so that zero appears only at the deadline: after 0.2 s, 14.8 becomes 15; after
  // 14.2 s, 0.8 becomes 1 and reads "1 second"; at 15.0 s it is 0 and the revert starts.
  const qint64 remaining =
      std::max<qint64>(0, qint64(std::ceil(double(kCountdownMs) / 1000.0 - elapsed)));
  const QString count = remaining == 1 ? QStringLiteral("1 second")
                                       : QString::number(remaining) + QStringLiteral(" seconds");
  const QString text = QString(kQuestion).replace(QStringLiteral("[XX]"), count);
  // Most ticks give the same text as the one before, and the label is then left alone.
  if (mBigInfo->text() != text) mBigInfo->setText(text);
  if (remaining != 0) return;
  // Stopped before the attempt, so a revert that fails or throws is not tried again 200 ms later.
  // The user then chooses what to do.
  StopCountdown();
  if (RevertResolution()) close();
}

// The checks run from cheap to costly: already decided, attempt running, restored by the watcher.
// Only after them is the mode applied. The countdown stays off after a failure, which is why a
// later Keep is not turned away for being past the deadline.
bool wndUnsafeResolution::RevertResolution() {
  if (mDecisionMade) return true;
  if (mReverting) return false;
  if (SettledByWatcher()) return true;
  mReverting = true;
  StopCountdown();
  RevertingGuard guard{mReverting};
  // The display may have been reconnected or its list rebuilt since Configure, so it is looked up
  // again right before use. A display that is gone counts as settled, as there is no mode left to
  // restore.
  const CGDisplayRef resolved = CoreEngine::ResolveDisplay(mOriginalDisplay);
  if (!resolved) {
    CoreBasicUI::DebugLogTQR(kDisplayGone);
    mDecisionMade = true;
    CoreEngine::RequestDisplayRefresh();
    return true;
  }
  xRevertDisplay = resolved->xSourceDisplay;
  if (!mPreviousMode) {
    mBigInfo->setText(QStringLiteral("The previous resolution is unavailable."));
    mSmallInfo->setText(QStringLiteral(
        "Choose a supported resolution from Lumetra or the desktop's display settings."));
    return false;
  }
  const qint64 error = CoreEngine::ApplyDisplayMode(xRevertDisplay, mPreviousMode, true);
  if (error != 0) {
    mBigInfo->setText(QStringLiteral("The previous resolution could not be restored."));
    mSmallInfo->setText(
        QStringLiteral("Try Revert again, or choose a supported resolution in the desktop's "
                       "display settings. Error: ") +
        QString::number(error));
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: resolution reversion failed with error ") +
                             QString::number(error));
    return false;
  }
  // Set only after the mode was applied without an error, so a failed attempt can be repeated with
  // the same button.
  mDecisionMade = true;
  RequestIconRestore();
  return true;
}

bool wndUnsafeResolution::KeepResolution() {
  if (mDecisionMade) return true;
  // Without a display there is nothing to keep (the button is off then).
  if (mReverting || !mProposedMode || !mOriginalDisplay) return false;
  if (SettledByWatcher()) {
    close();
    return true;
  }
  // Past the deadline the countdown's revert comes first, as the watcher's
  // would.
  if (CountdownRunning() && DeadlinePassed()) {
    CheckCountdown();
    return false;
  }
  // Keeps list rebuilds and ticks from settling or reverting the window while the mode is applied.
  // Every way out below clears it again.
  mReverting = true;
  StopCountdown();
  bool closeNow = false;
  try {
    const CGDisplayRef resolved = CoreEngine::ResolveDisplay(mOriginalDisplay);
    if (!resolved) {
      CoreBasicUI::DebugLogTQR(kDisplayGone);
      CoreEngine::RequestDisplayRefresh();
      mReverting = false;
      DiscardWithoutReverting();
      return true;
    }
    xRevertDisplay = resolved->xSourceDisplay;
    const qint64 error = CoreEngine::ApplyDisplayMode(xRevertDisplay, mProposedMode, true);
    if (error != 0) {
      mSmallInfo->setText(
          QStringLiteral("This resolution could not be saved. Choose Revert or try Keep "
                         "Resolution again. Error: ") +
          QString::number(error));
      CoreBasicUI::DebugLogTQR(
          QStringLiteral("Lumetra: keeping the resolution failed with error ") +
          QString::number(error));
    } else {
      mDecisionMade = true;
      RequestIconRestore();
      closeNow = true;
    }
  } catch (...) {
    mReverting = false;
    // A failure after the mode was kept, such as one from the icon restore, leaves the decision
    // standing. Before that point the countdown goes on, so an unconfirmed mode does not stay
    // through an exception.
    if (!mDecisionMade) {
      tmrCountdown.SetRunMode(Scheduler::Timer::Mode::Multiple);
      CheckCountdown();
    }
    throw;
  }
  // Cleared before CheckCountdown runs, which does nothing while the flag is set and would leave
  // an expired countdown unhandled until the next tick.
  mReverting = false;
  if (closeNow) {
    close();
    return true;
  }
  // Resumes from the same start: a keep that fails after the deadline leads
  // at once to a revert.
  tmrCountdown.SetRunMode(Scheduler::Timer::Mode::Multiple);
  CheckCountdown();
  return false;
}

void wndUnsafeResolution::DiscardWithoutReverting() {
  // Order matters: close asks CancelClosing, which would revert an undecided window.
  mDecisionMade = true;
  StopCountdown();
  close();
}

void wndUnsafeResolution::RequestIconRestore() const {
  if (CorePreferences::GetPrefsBoolValue(QStringLiteral("RememberDesktopIconPositions"), QString(),
                                         false))
    DesktopLayoutManager::RequestRestoreDesktopLayout();
}

void wndUnsafeResolution::btnRevertResolution_Pressed() {
  if (RevertResolution()) close();
}

// The return value is a refusal: true keeps the window open. Buttons that close after a successful
// revert pass straight through, as the decision is already made.
bool wndUnsafeResolution::CancelClosing(bool appQuitting) {
  if (mDecisionMade) return false;
  if (appQuitting) {
    // Refusing would keep the program from ever quitting while the revert
    // keeps failing; the pending-revert record sets the mode back at the
    // next start instead.
    RevertAtQuit();
    return false;
  }
  return !RevertResolution();
}

void wndUnsafeResolution::RevertAtQuit() {
  bool reverted = false;
  try {
    reverted = RevertResolution();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to revert the display mode: ") +
                             FailureMessage(e));
  }
  CoreBasicUI::DebugLogTQR(
      reverted ? QStringLiteral("Lumetra: the confirmation was settled as the application quit.")
               : QStringLiteral("Lumetra: the previous resolution could not be restored as the "
                                "application quit; it will be restored at the next start."));
  // Marked as decided even when the revert failed. The engine's later shutdown notice calls
  // RevertResolution too, which then returns at once without another attempt.
  mDecisionMade = true;
  StopCountdown();
}

void wndUnsafeResolution::Closing() {
  StopCountdown();
  // Closed is gone for the openers and the engine, even before deletion.
  WindowList::Remove(this);
  CoreEngine::RemoveListener(this);
}

void wndUnsafeResolution::Show(const QString& text, bool noActivate) {
  ++mShowCount;
  // Set here and not in the constructor, so a confirmation that is made but not shown remains its
  // creator's to delete.
  setAttribute(Qt::WA_DeleteOnClose, true);
  WindowTQR::Show(text, noActivate);
}

bool wndUnsafeResolution::BringOpenForward() {
  wndUnsafeResolution* open = WindowList::FirstOpenWindow<wndUnsafeResolution>();
  if (!open) return false;
  CoreBasicUI::ActivateApplication();
  // Showing the window again leaves the start time alone, so bringing it forward does not lengthen
  // the countdown. It does add to the show count.
  open->Show(QString(), false);
  return true;
}

void wndUnsafeResolution::OpenFor(const CGDisplayRef& display, const CGDisplayModeRef& previousMode,
                                  const CGDisplayModeRef& proposedMode) {
  wndUnsafeResolution* confirmation = nullptr;
  try {
    // If this throws, the pointer is still null and only the mode has to be put back.
    confirmation = new wndUnsafeResolution();
    confirmation->Configure(display ? display->xSourceDisplay : nullptr, previousMode,
                            proposedMode);
    confirmation->PrepareWindow();
    CoreBasicUI::ActivateApplication();
    confirmation->Show(QString(), false);
  } catch (...) {
    // Without its confirmation the new mode must not stay.
    if (display) CoreEngine::ApplyDisplayMode(display->xSourceDisplay, previousMode, true);
    // Discarded before deletion, so that closing does not apply the previous mode once more. The
    // deletion is asked for here because Show may not have been reached, and without Show the
    // window does not delete itself.
    if (confirmation) {
      confirmation->DiscardWithoutReverting();
      confirmation->deleteLater();
    }
    throw;
  }
}
