#pragma once
// The frame (title bar and borders) the window manager puts around a
// top-level window. Qt learns it only once the window has been framed, after
// it is shown; a window sized and placed to fit its screen needs it before.

#include <QList>
#include <QMargins>
#include <memory>

class WindowFrames {
 public:
  virtual ~WindowFrames() = default;
  // The frame the window manager will give the native window, which need not
  // be mapped yet; null margins when no window manager says.
  virtual QMargins FrameOf(quintptr window) = 0;
};

// Asks the window manager with _NET_REQUEST_FRAME_EXTENTS and reads its answer,
// _NET_FRAME_EXTENTS on the window, waiting for it a short while.
class X11WindowFrames : public WindowFrames {
 public:
  QMargins FrameOf(quintptr window) override;
};

// Gives every window the same frame and records the windows asked about.
class SimulatedWindowFrames : public WindowFrames {
 public:
  QMargins FrameOf(quintptr window) override {
    asked << window;
    return frame;
  }

  QMargins frame;
  QList<quintptr> asked;
};

namespace Platform {
// The simulated backend, which knows no frame, until start-up installs the
// real one.
WindowFrames& windowFrames();
void SetWindowFrames(std::unique_ptr<WindowFrames> frames);
}  // namespace Platform
