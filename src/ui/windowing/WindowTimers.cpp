/*
 * Puts a window into a wanted rectangle, waits for a window to leave full screen, and turns Qt
 * state changes into enter and exit notices. BeginWaitForSize stores the target and start time
 * that each later Action compares with; whether the target is met or time runs out, that wait ends
 * in FinishUp. The full-screen timer has the same shape, with StopTimer as its end. Both end
 * routines switch the timer off first and then look the window up again.
 */
#include "ui/windowing/WindowTimers.h"

#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "base/DebugLog.h"
#include "foundation/GlobalMethods.h"
#include "ui/windowing/WindowTQR.h"

void TimerWindowResizeWait::BeginWaitForSize(WindowTQR& window,
                                             UniversalExtension::WindowDimensionsTQR wanted) {
  // Both values are stored before the timer starts, since each tick reads them. A second call
  // overwrites them, so the limit counts from the latest request.
  DestinationDimensions = wanted;
  StartedDateTime = Scheduler::CurrentClock().CurrentDateTime();
  if (wanted.Height != -1) window.SetHeight(wanted.Height);
  if (wanted.Top != -1) window.SetTop(wanted.Top);
  if (wanted.Left != -1) window.SetLeft(wanted.Left);
  if (wanted.Width != -1) window.SetWidth(wanted.Width);
  SetPeriod(1);
  SetRunMode(Mode::Multiple);
}

void TimerWindowResizeWait::Action() {
  TimerWindowResizeWaitInterface* window = xInterface();
  if (!window) {
    SetRunMode(Mode::Off);
    return;
  }
  const QDateTime now = Scheduler::CurrentClock().CurrentDateTime();
  qint64 top = 0, left = 0, width = 0, height = 0;
  window->Interface_GetWindowRect(top, left, width, height);
  const UniversalExtension::WindowDimensionsTQR& wanted = DestinationDimensions;
  // The limit is tested before the match, so a tick at 5000 ms or later ends the wait as timed out
  // even if the rectangle fits by then.
  if (now >= StartedDateTime.addMSecs(kLimitMs)) {
    if (GlobalMethods::DebuggingEnabledTQR()) {
      const auto line = [](const char* name, qint64 desired, qint64 current) {
        CoreBasicUI::DebugLogTQR(QStringLiteral("Desired/Current %1: %2/%3")
                                     .arg(QLatin1String(name))
                                     .arg(desired)
                                     .arg(current));
      };
      CoreBasicUI::DebugLogTQR(
          QStringLiteral("Window did not get to desired position. Showing by default."));
      line("Top", wanted.Top, top);
      line("Left", wanted.Left, left);
      line("Width", wanted.Width, width);
      line("Height", wanted.Height, height);
    }
    FinishUp();
    return;
  }
  // A field of -1 was not asked for and counts as reached: with Top 100 and the rest -1, the wait
  // ends once top reads 100, whatever the size. Other fields must match exactly.
  const auto reached = [](qint64 desired, qint64 current) {
    return desired == -1 || desired == current;
  };
  if (reached(wanted.Top, top) && reached(wanted.Left, left) && reached(wanted.Width, width) &&
      reached(wanted.Height, height))
    FinishUp();
}

void TimerWindowResizeWait::FinishUp() {
  // Off before the callback: if the window begins a new wait from inside it, that wait's run mode
  // must not be overwritten here.
  SetRunMode(Mode::Off);
  if (TimerWindowResizeWaitInterface* window = xInterface())
    window->Interface_PositioningComplete();
}

void TimerWindowWaitNotFullScreen::Action() {
  TimerWindowWaitNotFullScreenInterface* window = xInterface();
  if (!window) {
    SetRunMode(Mode::Off);
    return;
  }
  // There is no time limit here, unlike the resize wait: polling goes on while the window reports
  // full screen.
  if (!window->Interface_IsFullScreen()) StopTimer();
}

void TimerWindowWaitNotFullScreen::StopTimer() {
  // Stopped first: the close that follows must find no exit under way.
  SetRunMode(Mode::Off);
  if (TimerWindowWaitNotFullScreenInterface* window = xInterface())
    window->Interface_CloseAsFullScreenExited();
}

WindowTQR_NSWindowDelegate::WindowTQR_NSWindowDelegate(QWidget* window) : mWatched(window) {
  if (window) window->installEventFilter(this);
}

void WindowTQR_NSWindowDelegate::windowDidExitFullScreen() {
  if (WindowTQR_NSWindowDelegate_Interface* window = xInterface())
    window->Interface_FullScreenExited();
}

void WindowTQR_NSWindowDelegate::windowDidEnterFullScreen() {
  if (WindowTQR_NSWindowDelegate_Interface* window = xInterface())
    window->Interface_FullScreenEntered();
}

bool WindowTQR_NSWindowDelegate::IsEventImplemented(const QString& name) {
  return name == QLatin1String("windowDidExitFullScreen") ||
         name == QLatin1String("windowDidEnterFullScreen");
}

bool WindowTQR_NSWindowDelegate::eventFilter(QObject* watched, QEvent* event) {
  // The event carries only the old state, so the new one is read from the window. Minimising a
  // normal window leaves both flags false and raises no notice.
  if (watched == mWatched && event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool was = change->oldState().testFlag(Qt::WindowFullScreen);
    const bool is = mWatched->isFullScreen();
    if (is && !was) windowDidEnterFullScreen();
    if (was && !is) windowDidExitFullScreen();
  }
  // The base filter returns false, so the window still receives the event.
  return QObject::eventFilter(watched, event);
}
