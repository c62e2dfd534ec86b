#include "platform/windowframes/WindowFrames.h"

#include <QAbstractNativeEventFilter>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "platform/ServiceSlot.h"

// X headers last: their macros clash with Qt's names.
#include <xcb/xcb.h>

namespace {
// Long enough for a busy window manager, short enough that a box without
// one still opens at once.
constexpr int kAnswerWithinMs = 500;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return atom;
}

// Whether the window manager lists the atom among what it supports.
bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t supported, xcb_atom_t atom) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
  bool found = false;
  if (reply && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count && !found; ++i) found = atoms[i] == atom;
  }
  free(reply);
  return found;
}

// left, right, top, bottom, as the property holds them; false while unset.
bool ReadExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents, QMargins* frame) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  const bool set = reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16;
  if (set) {
    const auto* value = static_cast<const quint32*>(xcb_get_property_value(reply));
    // Larger than any screen: not a frame.
    const auto side = [](quint32 v) { return v > 10000 ? 0 : int(v); };
    *frame = QMargins(side(value[0]), side(value[2]), side(value[1]), side(value[3]));
  }
  free(reply);
  return set;
}

// Ends the wait when the window manager sets the property on the window: Qt
// selects property changes on its windows and reads the events itself.
class ExtentsSet : public QAbstractNativeEventFilter {
 public:
  ExtentsSet(xcb_window_t window, xcb_atom_t extents, QEventLoop* wait)
      : mWindow(window), mExtents(extents), mWait(wait) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == mWindow && change->atom == mExtents) mWait->quit();
    return false;
  }

 private:
  xcb_window_t mWindow;
  xcb_atom_t mExtents;
  QEventLoop* mWait;
};
}  // namespace

QMargins X11WindowFrames::FrameOf(quintptr window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || !window) return {};
  const auto id = xcb_window_t(window);
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  QMargins frame;
  // Framed before: the window manager keeps the property up to date.
  if (ReadExtents(c, id, extents, &frame)) return frame;
  xcb_window_t root = XCB_NONE;
  if (xcb_get_geometry_reply_t* geometry =
          xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)) {
    root = geometry->root;
    free(geometry);
  }
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  if (root == XCB_NONE || !Supported(c, root, Atom(c, "_NET_SUPPORTED"), request)) return {};

  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  // The answer is a property change, which arrives through the event loop;
  // what the user does meanwhile waits for the window it is meant for.
  QEventLoop wait;
  ExtentsSet filter(id, extents, &wait);
  qGuiApp->installNativeEventFilter(&filter);
  xcb_flush(c);
  QTimer::singleShot(kAnswerWithinMs, &wait, &QEventLoop::quit);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  qGuiApp->removeNativeEventFilter(&filter);
  return ReadExtents(c, id, extents, &frame) ? frame : QMargins();
}

namespace Platform {
namespace {
std::unique_ptr<WindowFrames>& Slot() { return ServiceSlot<WindowFrames, SimulatedWindowFrames>(); }
}  // namespace

WindowFrames& windowFrames() { return *Slot(); }
void SetWindowFrames(std::unique_ptr<WindowFrames> frames) { Slot() = std::move(frames); }
}  // namespace Platform
