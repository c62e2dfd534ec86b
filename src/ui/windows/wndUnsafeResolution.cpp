#include "ui/windows/wndUnsafeResolution.h"

#include "app/CoreBasicUI.h"
#include "display/CoreEngine.h"
#include "display/FailureMessage.h"
#include "foundation/Scheduler.h"
#include "ui/windows/WindowList.h"

namespace {
constexpr const char* kCountdownEnd = "CountdownEnd";
}

wndUnsafeResolution::wndUnsafeResolution(CGDisplayRef display, CGDisplayModeRef previousMode, CGDisplayModeRef newMode)
    : mDisplay(std::move(display)), mPreviousMode(std::move(previousMode)), mNewMode(std::move(newMode)) {
  WindowList::Add(this);
}

wndUnsafeResolution::~wndUnsafeResolution() {
  Scheduler::CancelCallsFor(this);
  WindowList::Remove(this);
}

void wndUnsafeResolution::ShowCountdown() {
  Scheduler::CallLater(kCountdownMs, {this, kCountdownEnd}, [this] {
    try {
      RevertResolution();
    } catch (const std::exception& e) {
      mBusy = false;
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to revert the display mode: ") + FailureMessage(e));
    }
  });
}

bool wndUnsafeResolution::KeepResolution() { return Decide(mNewMode); }

bool wndUnsafeResolution::RevertResolution() { return Decide(mPreviousMode); }

bool wndUnsafeResolution::Decide(const CGDisplayModeRef& mode) {
  if (mDecisionMade) return true;
  if (mBusy) return false;
  mBusy = true;
  Scheduler::CancelCallLater({this, kCountdownEnd});
  const CGDisplayRef resolved = CoreEngine::ResolveDisplay(mDisplay);
  if (!resolved) {
    // The display has gone: nothing is left to confirm.
    mDecisionMade = true;
    mBusy = false;
    return true;
  }
  mLastError = CoreEngine::ApplyDisplayMode(resolved->xSourceDisplay, mode, true);
  mBusy = false;
  if (mLastError != 0) return false;
  mDecisionMade = true;
  CoreEngine::RequestDisplayRefresh();
  return true;
}
