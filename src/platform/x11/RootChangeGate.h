#pragma once
// Qt reads every screen again, with several round trips to the server for
// each, at each ConfigureNotify of the root window, which the server sends
// after every change of a CRTC. In a storm of mode changes the main thread
// waited on the server from one to the next, and a menu's own events
// waited behind them. The gate shows Qt the root's changes at most once
// every kGapMs, the last one always: it keeps each one from Qt and gives
// the latest back at once or at the end of the gap, through the server.
//
// Any client may send a ConfigureNotify of its own making to the root, as
// often as it likes, and Qt reads every screen for those too: the gate
// keeps them as it keeps the server's. It tells its own copies by a mark
// drawn afresh for each, in the two bytes a ConfigureNotify leaves unused,
// and lets a copy through only while it waits for it, once. The copy goes
// to a window of this client, which the server delivers to no other
// client; but any client may send to that window too, and one that
// records the server's traffic sees a mark once it is spent. So whatever
// another client sends, no more reaches Qt than the gate gave back.
//
// What this relies on in Qt's xcb plugin, as read in qxcbconnection.cpp
// and qxcbconnection_screens.cpp for Qt 6.4 (Debian 12's libqt6gui6
// 6.4.2; QtXcbConnectionTests holds it there on a real server):
// - Qt hands each event to the native event filters before it handles it
//   (QXcbConnection::handleXcbEvent), and handles none that a filter took.
// - Where the server has RandR 1.5 or later, any ConfigureNotify whose
//   event window is the root, sent by a client or not, makes Qt read every
//   screen again (initializeScreens); it reads nothing else of the event.
//   Below 1.5 Qt follows RandR's own notices, which the gate leaves alone.
// - Before the filters, Qt drops a ConfigureNotify that another one for the
//   same window follows in its queue (compressEvent): a copy given back
//   may never come back, so the gate waits for the latest few.

#include <xcb/xcb.h>

#include <deque>
#include <functional>
#include <optional>

#include "base/Scheduler.h"
#include "platform/x11/X11Connection.h"

class RootChangeGate {
 public:
  static constexpr qint64 kGapMs = 200;
  // Sends the copy to this client through the server.
  using HandBack = std::function<void(const X11Connection::WireEvent& event)>;

  RootChangeGate(xcb_window_t root, HandBack handBack);
  RootChangeGate(const RootChangeGate&) = delete;
  RootChangeGate& operator=(const RootChangeGate&) = delete;

  // True when Qt is not to see the event now.
  bool Keep(const xcb_generic_event_t& event);
  // Gives back at once what is kept.
  void Flush();

 private:
  bool IsAwaitedCopy(const xcb_configure_notify_event_t& event);
  void GiveBack();

  xcb_window_t mRoot;
  HandBack mHandBack;
  std::optional<xcb_configure_notify_event_t> mKept;
  // The marks of the copies given back and not seen since, oldest first.
  std::deque<quint16> mAwaited;
  bool mMarksCameBack = false;
  Scheduler::CoalescedCall mGiving;
};
