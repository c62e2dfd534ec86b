// The frame a window manager announces, asked of a real X server: the test
// plays the window manager on a connection of its own.
#include <gtest/gtest.h>
#include <poll.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/Scheduler.h"
#include "platform/windowframes/WindowFrames.h"
#include "support/XorgDummyServer.h"

// X headers last: their macros clash with Qt's names.
#include <xcb/xcb.h>

namespace {

class X11WindowFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    START_XVFB_WITHOUT_RANDR_OR_SKIP(server);
    const QByteArray display = server.DisplayName().toUtf8();
    program = xcb_connect(display.constData(), nullptr);
    manager = xcb_connect(display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(program));
    ASSERT_FALSE(xcb_connection_has_error(manager));
    root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
    extents = Atom("_NET_FRAME_EXTENTS");
    request = Atom("_NET_REQUEST_FRAME_EXTENTS");
    // A window of the program, not mapped yet, whose property changes it hears.
    window = xcb_generate_id(program);
    const quint32 events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(program, XCB_COPY_FROM_PARENT, window, root, 10, 10, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      events);
    // Made before the window manager's connection sets anything on it.
    Sync(program);
    // The window manager hears the requests sent to the root window.
    const quint32 rootEvents[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_change_window_attributes(manager, root, XCB_CW_EVENT_MASK, rootEvents);
    Support(true);
    clock = &Scheduler::UseManualClock();
    frames.emplace(program);
  }
  void TearDown() override {
    frames.reset();
    Scheduler::UseSystemClock();
    if (program) xcb_disconnect(program);
    if (manager) xcb_disconnect(manager);
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        manager, xcb_intern_atom(manager, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
  }

  // Whether the window manager says it answers frame requests.
  void Support(bool on) {
    if (on)
      xcb_change_property(manager, XCB_PROP_MODE_REPLACE, root, Atom("_NET_SUPPORTED"),
                          XCB_ATOM_ATOM, 32, 1, &request);
    else
      xcb_delete_property(manager, root, Atom("_NET_SUPPORTED"));
    Sync(manager);
  }

  // The window manager frames the window: left, right, top, bottom.
  void SetExtents(quint32 left, quint32 right, quint32 top, quint32 bottom) {
    const quint32 sides[] = {left, right, top, bottom};
    xcb_change_property(manager, XCB_PROP_MODE_REPLACE, window, extents, XCB_ATOM_CARDINAL, 32, 4,
                        sides);
    Sync(manager);
  }

  static void Sync(xcb_connection_t* c) {
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

  // The next event of the connection, waiting for it at most five seconds.
  static xcb_generic_event_t* NextEvent(xcb_connection_t* c) {
    for (int waited = 0; waited < 50; ++waited) {
      if (xcb_generic_event_t* event = xcb_poll_for_event(c)) return event;
      pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&ready, 1, 100);
    }
    return nullptr;
  }

  // The window the window manager was asked to frame; none without a request.
  xcb_window_t RequestedFrame() {
    while (xcb_generic_event_t* event = NextEvent(manager)) {
      const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
      const bool asked =
          (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == request;
      const xcb_window_t framed = message->window;
      free(event);
      if (asked) return framed;
    }
    return XCB_NONE;
  }

  // Hands the program's events to the frames up to the change of the
  // window's frame; whether that answered.
  bool DeliverFrameChange() {
    while (xcb_generic_event_t* event = NextEvent(program)) {
      const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
      const bool isIt = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                        change->window == window && change->atom == extents;
      const bool answered = frames->Handle(event);
      free(event);
      if (isIt) return answered;
    }
    ADD_FAILURE() << "the frame's change never came";
    return false;
  }

  XorgDummyServer server;
  xcb_connection_t* program = nullptr;
  xcb_connection_t* manager = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_window_t window = XCB_NONE;
  xcb_atom_t extents = XCB_NONE;
  xcb_atom_t request = XCB_NONE;
  Scheduler::ManualClock* clock = nullptr;
  std::optional<X11WindowFrames> frames;
  std::optional<QMargins> answer;
  WindowFrames::Answer Record() {
    return [this](const QMargins& frame) {
      EXPECT_FALSE(answer.has_value()) << "answered twice";
      answer = frame;
    };
  }
};

// What else waits in the event loop (a timer, a network reply) runs after
// the question, not inside the call that shows a window.
TEST_F(X11WindowFramesTest, TheAnswerComesThroughTheEventLoopWithNothingRunInsideTheQuestion) {
  bool ran = false;
  QMetaObject::invokeMethod(
      qApp, [&] { ran = true; }, Qt::QueuedConnection);
  frames->AskFrame(window, Record());
  EXPECT_FALSE(ran) << "the queued call ran inside the question";
  EXPECT_FALSE(answer.has_value());
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);

  ASSERT_EQ(RequestedFrame(), window);
  SetExtents(2, 3, 24, 4);
  EXPECT_TRUE(DeliverFrameChange());
  EXPECT_EQ(answer, QMargins(2, 24, 3, 4));
}

TEST_F(X11WindowFramesTest, AFrameKnownOrThatNobodyCanTellIsAnsweredInsideTheQuestion) {
  struct Case {
    const char* shows;
    bool framed;
    bool supported;
    QMargins expected;
  };
  const Case cases[] = {
      {"framed before: the window manager keeps the frame up to date", true, true,
       QMargins(1, 22, 1, 5)},
      {"a window manager that does not answer frame requests", false, false, QMargins()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    answer.reset();
    Support(c.supported);
    if (c.framed)
      SetExtents(1, 1, 22, 5);
    else
      xcb_delete_property(manager, window, extents);
    Sync(manager);
    frames->AskFrame(window, Record());
    EXPECT_EQ(answer, c.expected);
  }
}

TEST_F(X11WindowFramesTest, AWindowManagerSilentForHalfASecondIsAnsweredForWithNoFrame) {
  frames->AskFrame(window, Record());
  ASSERT_EQ(RequestedFrame(), window);
  clock->Advance(499);
  EXPECT_FALSE(answer.has_value());
  clock->Advance(1);
  EXPECT_EQ(answer, QMargins());
  // Its late answer answers nothing more.
  SetExtents(2, 3, 24, 4);
  EXPECT_FALSE(DeliverFrameChange());
}

}  // namespace
