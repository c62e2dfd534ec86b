#include "ui/windows/wndUnsafeResolution.h"

#include "app/CoreBasicUI.h"
#include "display/CoreEngine.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"
#include "foundation/RuntimeException.h"
#include "foundation/Scheduler.h"
#include "ui/windowing/WindowList.h"

namespace {
constexpr const char* kCountdownEnd = "CountdownEnd";
}

wndUnsafeResolution::wndUnsafeResolution() {
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
  KeepOwnLifetime();
}

wndUnsafeResolution::wndUnsafeResolution(CGDisplayRef display, CGDisplayModeRef previousMode,
                                         CGDisplayModeRef newMode)
    : mDisplay(std::move(display)),
      mPreviousMode(std::move(previousMode)),
      mNewMode(std::move(newMode)) {
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
  KeepOwnLifetime();
}

wndUnsafeResolution::~wndUnsafeResolution() {
  Scheduler::CancelCallsFor(this);
  CoreEngine::RemoveListener(this);
}

bool wndUnsafeResolution::CancelClosing(bool) { return !Close(); }

void wndUnsafeResolution::KeepOwnLifetime() {
  // Close decides when it goes: only a shown one deletes itself.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void wndUnsafeResolution::Configure(const SystemDisplayRef& display, CGDisplayModeRef previousMode,
                                    CGDisplayModeRef newMode) {
  Scheduler::CancelCallLater({this, kCountdownEnd});
  mDisplay.reset();
  mBusy = false;
  if (display) {
    for (const CGDisplayRef& known : CoreEngine::xConnectedDisplays)
      if (known && known->Handle == display->ID()) {
        mDisplay = known;
        break;
      }
    if (!mDisplay) mDisplay = std::make_shared<CGDisplayTQR>(display);
  }
  mPreviousMode = std::move(previousMode);
  mNewMode = std::move(newMode);
  mDecisionMade = false;
}

void wndUnsafeResolution::PrepareWindow() {
  mPrepared = true;
  ShowCountdown();
}

void wndUnsafeResolution::ShowCountdown() {
  mStartedMs = Scheduler::CurrentClock().NowMs();
  CheckCountdown();
}

void wndUnsafeResolution::CheckCountdown() {
  if (mDecisionMade || mBusy) return;
  Scheduler::CancelCallLater({this, kCountdownEnd});
  // Measured from the start, so a failed keep does not stretch the 15 seconds.
  const qint64 remaining = mStartedMs + kCountdownMs - Scheduler::CurrentClock().NowMs();
  if (remaining > 0) {
    Scheduler::CallLater(remaining, {this, kCountdownEnd}, [this] { CheckCountdown(); });
    return;
  }
  try {
    if (RevertResolution()) Close();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to revert the display mode: ") +
                             FailureMessage(e));
  }
}

void wndUnsafeResolution::Show(const QString&, bool) {
  ++mShowCount;
  mDeleteOnClose = true;
  // With nothing on screen to press Revert with, coming forward after the
  // countdown ended in a failed revert tries it again.
  if (mPrepared && !mDecisionMade && !mBusy && !Scheduler::IsCallPending({this, kCountdownEnd}) &&
      RevertResolution())
    Close();
}

bool wndUnsafeResolution::KeepResolution() {
  if (mDecisionMade) return true;
  if (mBusy || !mNewMode || !mDisplay) return false;
  bool settled = false;
  try {
    settled = Decide(mNewMode);
  } catch (...) {
    CheckCountdown();
    throw;
  }
  if (settled)
    Close();
  else
    CheckCountdown();
  return settled;
}

bool wndUnsafeResolution::RevertResolution() { return Decide(mPreviousMode); }

void wndUnsafeResolution::DiscardWithoutReverting() {
  mDecisionMade = true;
  Scheduler::CancelCallLater({this, kCountdownEnd});
  Close();
}

bool wndUnsafeResolution::Close() {
  if (!mOpen) return true;
  if (!mDecisionMade && !RevertResolution()) return false;
  mOpen = false;
  ClosedForSureTQR = true;
  Scheduler::CancelCallLater({this, kCountdownEnd});
  WindowList::Remove(this);
  CoreEngine::RemoveListener(this);
  if (mDeleteOnClose) deleteLater();
  return true;
}

bool wndUnsafeResolution::Decide(const CGDisplayModeRef& mode) {
  if (mDecisionMade) return true;
  if (mBusy) return false;
  mBusy = true;
  // Cleared however the attempt ends, so that the next one can run.
  struct BusyGuard {
    bool& busy;
    ~BusyGuard() { busy = false; }
  } guard{mBusy};
  Scheduler::CancelCallLater({this, kCountdownEnd});
  const CGDisplayRef resolved = CoreEngine::ResolveDisplay(mDisplay);
  if (!resolved) {
    // The display has gone: nothing is left to confirm.
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: confirmation ended because its display is no longer connected."));
    mDecisionMade = true;
    CoreEngine::RequestDisplayRefresh();
    return true;
  }
  if (!mode) return false;
  mLastError = CoreEngine::ApplyDisplayMode(resolved->xSourceDisplay, mode, true);
  if (mLastError != 0) {
    CoreBasicUI::DebugLogTQR(
        (mode == mNewMode ? QStringLiteral("Lumetra: keeping the resolution failed with error ")
                          : QStringLiteral("Lumetra: resolution reversion failed with error ")) +
        QString::number(mLastError));
    return false;
  }
  mDecisionMade = true;
  if (CorePreferences::GetPrefsBoolValue(QStringLiteral("RememberDesktopIconPositions"), QString(),
                                         false))
    DesktopLayoutManager::RequestRestoreDesktopLayout();
  return true;
}

bool wndUnsafeResolution::BringOpenForward() {
  wndUnsafeResolution* open = WindowList::FirstOpenWindow<wndUnsafeResolution>();
  if (!open) return false;
  open->Show();
  CoreBasicUI::ActivateApplication();
  return true;
}

void wndUnsafeResolution::OpenFor(const CGDisplayRef& display, const CGDisplayModeRef& previousMode,
                                  const CGDisplayModeRef& newMode) {
  wndUnsafeResolution* confirmation = nullptr;
  try {
    confirmation = new wndUnsafeResolution();
    confirmation->Configure(display->xSourceDisplay, previousMode, newMode);
    confirmation->PrepareWindow();
    CoreBasicUI::ActivateApplication();
    confirmation->Show(QString(), false);
  } catch (...) {
    // Without its confirmation the new mode must not stay.
    CoreEngine::ApplyDisplayMode(display->xSourceDisplay, previousMode, true);
    if (confirmation) {
      confirmation->DiscardWithoutReverting();
      confirmation->deleteLater();
    }
    throw;
  }
}
