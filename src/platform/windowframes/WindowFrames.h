#pragma once
// The frame (title bar and borders) the window manager puts around a
// top-level window. Qt learns it only once the window has been framed, after
// it is shown; a window sized and placed to fit its screen needs it before.

#include <QList>
#include <QMargins>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;
class X11Connection;

class WindowFrames {
 public:
  using Answer = std::function<void(const QMargins& frame)>;
  virtual ~WindowFrames() = default;
  // Asks for the frame the window manager will give the native window, which
  // need not be mapped yet. The answer comes once: inside the call where the
  // frame is known or nobody can tell (null margins), otherwise later from
  // the event loop; null margins when the window manager has not told within
  // half a second. Nothing else runs inside the call.
  virtual void AskFrame(quintptr window, Answer answer) = 0;
};

// Asks the window manager with _NET_REQUEST_FRAME_EXTENTS and answers once it
// sets _NET_FRAME_EXTENTS on the window.
class X11WindowFrames : public WindowFrames {
 public:
  // On the application's shared connection (Qt's), taken at the first
  // question.
  X11WindowFrames();
  // On a connection of the caller's, who hands each of its events to Handle.
  explicit X11WindowFrames(xcb_connection_t* connection);
  ~X11WindowFrames() override;
  X11WindowFrames(const X11WindowFrames&) = delete;
  X11WindowFrames& operator=(const X11WindowFrames&) = delete;

  void AskFrame(quintptr window, Answer answer) override;
  // An event read from the connection (an xcb_generic_event_t); true when it
  // answered a question.
  bool Handle(const void* event);

 private:
  struct Question {
    quint32 window;
    quint64 serial;
    Answer answer;
  };
  xcb_connection_t* Connection() const;
  void Give(quint32 window, quint64 serial, const QMargins& frame);

  xcb_connection_t* mConnection = nullptr;
  std::shared_ptr<X11Connection> mShared;
  int mListener = 0;
  quint32 mExtents = 0;
  quint64 mLastSerial = 0;
  std::vector<Question> mQuestions;
};

// Gives every window the same frame and records the windows asked about;
// with answerLater set it holds the answers until AnswerAll.
class SimulatedWindowFrames : public WindowFrames {
 public:
  void AskFrame(quintptr window, Answer answer) override {
    asked << window;
    if (answerLater)
      held.push_back(std::move(answer));
    else
      answer(frame);
  }
  void AnswerAll() {
    const std::vector<Answer> answers = std::move(held);
    held.clear();
    for (const Answer& answer : answers) answer(frame);
  }

  QMargins frame;
  QList<quintptr> asked;
  bool answerLater = false;
  std::vector<Answer> held;
};

namespace Platform {
// The simulated backend, which knows no frame, until start-up installs the
// real one.
WindowFrames& windowFrames();
void SetWindowFrames(std::unique_ptr<WindowFrames> frames);
}  // namespace Platform
