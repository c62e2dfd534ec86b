#pragma once
// The two timers every window owns. Each reaches its window only through a
// weak reference to the small interface the window implements, so a timer
// never keeps a closed window alive and does nothing once it is gone.

#include <QObject>
#include <QPointer>

#include "foundation/Scheduler.h"

class TimerWindowResizeWaitInterface {
 public:
  virtual ~TimerWindowResizeWaitInterface() = default;
  virtual void ResizeWaitElapsed() {}
};

class TimerWindowWaitNotFullScreenInterface {
 public:
  virtual ~TimerWindowWaitNotFullScreenInterface() = default;
  virtual void WaitNotFullScreenElapsed() {}
};

template <class Interface, void (Interface::*Elapsed)()>
class WindowTimerTQR : public Scheduler::Timer {
 public:
  // The window as a QObject, for the guarded pointer; null clears it.
  void SetInterface(QObject* window) { mWindow = window; }
  Interface* xInterface() const { return dynamic_cast<Interface*>(mWindow.data()); }

 protected:
  void Action() override {
    if (Interface* window = xInterface())
      (window->*Elapsed)();
    else
      SetRunMode(Mode::Off);
  }

 private:
  QPointer<QObject> mWindow;
};

class TimerWindowResizeWait
    : public WindowTimerTQR<TimerWindowResizeWaitInterface,
                            &TimerWindowResizeWaitInterface::ResizeWaitElapsed> {};

class TimerWindowWaitNotFullScreen
    : public WindowTimerTQR<TimerWindowWaitNotFullScreenInterface,
                            &TimerWindowWaitNotFullScreenInterface::WaitNotFullScreenElapsed> {};
