#include "platform/x11/RootChangeGate.h"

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
  const xcb_configure_notify_event_t kept = *mKept;
  mKept.reset();
  mHandBack(kept);
}
