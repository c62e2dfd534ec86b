#include "platform/windowframes/WindowFrames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Scheduler.h"
#include "platform/ServiceSlot.h"
#include "platform/x11/X11Connection.h"

// X headers last: their macros clash with Qt's names.
#include <xcb/xcb.h>

namespace {
// Long enough for a busy window manager; an answer later than that would
// move a window the user may have begun to use.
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

}  // namespace

X11WindowFrames::X11WindowFrames() = default;

X11WindowFrames::X11WindowFrames(xcb_connection_t* connection) : mConnection(connection) {}

X11WindowFrames::~X11WindowFrames() {
  Scheduler::CancelCallsFor(this);
  if (mListener) mShared->Unlisten(mListener);
}

xcb_connection_t* X11WindowFrames::Connection() const { return mConnection; }

void X11WindowFrames::AskFrame(quintptr window, Answer answer) {
  if (!mConnection && !mShared) {
    mShared = X11Connection::ForApplication();
    if (mShared) mConnection = mShared->get();
  }
  xcb_connection_t* c = Connection();
  if (!c || !window) return answer({});
  const auto id = xcb_window_t(window);
  if (mExtents == XCB_ATOM_NONE) mExtents = Atom(c, "_NET_FRAME_EXTENTS");
  QMargins frame;
  // Framed before: the window manager keeps the property up to date.
  if (ReadExtents(c, id, mExtents, &frame)) return answer(frame);
  xcb_window_t root = XCB_NONE;
  if (xcb_get_geometry_reply_t* geometry =
          xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)) {
    root = geometry->root;
    free(geometry);
  }
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  if (root == XCB_NONE || !Supported(c, root, Atom(c, "_NET_SUPPORTED"), request))
    return answer({});

  // Qt selects property changes on its windows and reads the events itself.
  if (mShared && !mListener)
    mListener = mShared->Listen([this](const xcb_generic_event_t& event) {
      Handle(&event);
      return false;
    });
  const quint64 serial = ++mLastSerial;
  mQuestions.push_back({id, serial, std::move(answer)});
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  // The answer is a property change, which comes through the event loop; a
  // window manager that does not answer leaves the window as it was placed.
  Scheduler::CallLater(kAnswerWithinMs, {this, "AnswerWithin"},
                       [this, id, serial] { Give(id, serial, QMargins()); });
}

bool X11WindowFrames::Handle(const void* event) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY || mExtents == XCB_ATOM_NONE)
    return false;
  const auto* change = static_cast<const xcb_property_notify_event_t*>(event);
  if (change->atom != mExtents) return false;
  const auto asked = [&](const Question& question) { return question.window == change->window; };
  if (std::none_of(mQuestions.begin(), mQuestions.end(), asked)) return false;
  QMargins frame;
  if (!ReadExtents(Connection(), change->window, mExtents, &frame)) return false;
  Give(change->window, 0, frame);
  return true;
}

// Answers the questions about the window, or only the one with that serial.
void X11WindowFrames::Give(quint32 window, quint64 serial, const QMargins& frame) {
  std::vector<Answer> answers;
  for (auto question = mQuestions.begin(); question != mQuestions.end();) {
    if (question->window == window && (serial == 0 || question->serial == serial)) {
      answers.push_back(std::move(question->answer));
      question = mQuestions.erase(question);
    } else {
      ++question;
    }
  }
  // Taken out first: an answer may ask again.
  for (const Answer& answer : answers) answer(frame);
}

namespace Platform {
namespace {
std::unique_ptr<WindowFrames>& Slot() { return ServiceSlot<WindowFrames, SimulatedWindowFrames>(); }
}  // namespace

WindowFrames& windowFrames() { return *Slot(); }
void SetWindowFrames(std::unique_ptr<WindowFrames> frames) { Slot() = std::move(frames); }
}  // namespace Platform
