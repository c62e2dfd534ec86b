#pragma once
// Qt reads every screen again, with several round trips to the server for
// each, at each ConfigureNotify of the root window, which the server sends
// after every change of a CRTC. In a storm of mode changes the main thread
// waited on the server from one to the next, and a menu's own events
// waited behind them. The gate shows Qt the root's changes at most once
// every kGapMs, the last one always: it keeps each one from Qt and gives
// the latest back at once or at the end of the gap. Given back through the
// server, it comes as sent by a client, which the gate lets through.

#include <xcb/xcb.h>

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
  void GiveBack();

  xcb_window_t mRoot;
  HandBack mHandBack;
  std::optional<xcb_configure_notify_event_t> mKept;
  Scheduler::CoalescedCall mGiving;
};
