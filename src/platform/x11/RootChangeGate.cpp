#include "platform/x11/RootChangeGate.h"

#include <cstring>

namespace {
constexpr quint8 kSentByClient = 0x80;
}  // namespace

RootChangeGate::RootChangeGate(xcb_window_t root, HandBack handBack)
    : mRoot(root),
      mHandBack(std::move(handBack)),
      mGiving({this, "GiveBack"}, {0, 0, kGapMs}, [this] { GiveBack(); }) {}

bool RootChangeGate::Keep(const xcb_generic_event_t& event) {
  if ((event.response_type & ~kSentByClient) != XCB_CONFIGURE_NOTIFY) return false;
  const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
  if (configure.event != mRoot || (event.response_type & kSentByClient)) return false;
  mKept = configure;
  mGiving.Request();
  return true;
}

void RootChangeGate::Flush() {
  mGiving.Cancel();
  GiveBack();
}

void RootChangeGate::GiveBack() {
  if (!mKept) return;
  xcb_configure_notify_event_t change = *mKept;
  mKept.reset();
  change.response_type = XCB_CONFIGURE_NOTIFY;
  change.sequence = 0;
  // The protocol's 32 bytes, nothing after the struct but zeros.
  X11Connection::WireEvent wire{};
  static_assert(sizeof change <= sizeof wire);
  std::memcpy(wire.data(), &change, sizeof change);
  mHandBack(wire);
}
