#pragma once
// The two timers and the full-screen notice receiver every window may own.
// Each reaches its window only through a weak reference to the small
// interface the window implements, so none keeps a closed window alive, and
// each does nothing once the window is gone.

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include "base/Scheduler.h"
#include "foundation/UniversalExtension.h"

class WindowTQR;

class TimerWindowResizeWaitInterface {
 public:
  virtual ~TimerWindowResizeWaitInterface() = default;
  // The wait is over, reached or given up.
  virtual void Interface_PositioningComplete() = 0;
  virtual void Interface_GetWindowRect(qint64& top, qint64& left, qint64& width,
                                       qint64& height) = 0;
};

class TimerWindowWaitNotFullScreenInterface {
 public:
  virtual ~TimerWindowWaitNotFullScreenInterface() = default;
  virtual void Interface_CloseAsFullScreenExited() = 0;
  virtual bool Interface_IsFullScreen() = 0;
};

class WindowTQR_NSWindowDelegate_Interface {
 public:
  virtual ~WindowTQR_NSWindowDelegate_Interface() = default;
  virtual void Interface_FullScreenExited() = 0;
  virtual void Interface_FullScreenEntered() = 0;
};

// The weak reference and its typed view; null clears it.
template <class Interface>
class WeakInterface {
 public:
  void SetInterface(QObject* window) { mWindow = window; }
  Interface* xInterface() const { return dynamic_cast<Interface*>(mWindow.data()); }

 private:
  QPointer<QObject> mWindow;
};

// Applies a wanted rectangle and polls every millisecond until the window
// shows it or five seconds have passed, then tells the window.
class TimerWindowResizeWait : public Scheduler::Timer,
                              public WeakInterface<TimerWindowResizeWaitInterface> {
 public:
  static constexpr qint64 kLimitMs = 5000;

  QDateTime StartedDateTime;
  UniversalExtension::WindowDimensionsTQR DestinationDimensions{-1, -1, -1, -1};

  // Applies every field that is not -1 (height, top, left, width) and starts
  // or restarts the wait.
  void BeginWaitForSize(WindowTQR& window, UniversalExtension::WindowDimensionsTQR wanted);
  void FinishUp();

 protected:
  void Action() override;
};

// Polls a window leaving full screen to close it once it has left.
class TimerWindowWaitNotFullScreen : public Scheduler::Timer,
                                     public WeakInterface<TimerWindowWaitNotFullScreenInterface> {
 public:
  void StopTimer();

 protected:
  void Action() override;
};

// Tells its window when it enters and leaves full screen. It watches the
// window's state changes, the platform's notices of the same.
class WindowTQR_NSWindowDelegate : public QObject,
                                   public WeakInterface<WindowTQR_NSWindowDelegate_Interface> {
  Q_OBJECT

 public:
  explicit WindowTQR_NSWindowDelegate(QWidget* window);
  void windowDidExitFullScreen();
  void windowDidEnterFullScreen();
  static bool IsEventImplemented(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> mWatched;
};
