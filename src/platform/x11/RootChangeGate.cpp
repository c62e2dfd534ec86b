#include "platform/x11/RootChangeGate.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

namespace {
constexpr quint8 kSentByClient = 0x80;
// The gate gives back at most one copy a gap, any of which Qt may drop:
// the latest few cover a round trip of several gaps.
constexpr std::size_t kAwaitedAtMost = 4;

quint16 MarkOf(const xcb_configure_notify_event_t& event) {
  return quint16(event.pad0 | event.pad1 << 8);
}

quint16 NewMark() {
  quint16 mark = 0;
  while (mark == 0) mark = quint16(QRandomGenerator::system()->generate());
  return mark;
}
}  // namespace

RootChangeGate::RootChangeGate(xcb_window_t root, HandBack handBack)
    : mRoot(root),
      mHandBack(std::move(handBack)),
      mGiving({this, "GiveBack"}, {0, 0, kGapMs}, [this] { GiveBack(); }) {}

bool RootChangeGate::Keep(const xcb_generic_event_t& event) {
  if ((event.response_type & ~kSentByClient) != XCB_CONFIGURE_NOTIFY) return false;
  const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
  if (configure.event != mRoot) return false;
  if ((event.response_type & kSentByClient) && IsAwaitedCopy(configure)) return false;
  mKept = configure;
  mGiving.Request();
  return true;
}

bool RootChangeGate::IsAwaitedCopy(const xcb_configure_notify_event_t& event) {
  if (mAwaited.empty()) return false;
  const auto found = std::find(mAwaited.begin(), mAwaited.end(), MarkOf(event));
  if (found != mAwaited.end()) {
    // The server delivers the copies in order: older ones came already or
    // were dropped by Qt.
    mAwaited.erase(mAwaited.begin(), found + 1);
    mMarksCameBack = true;
    return true;
  }
  // A server that swaps this client's byte order rebuilds each event from
  // its fields and loses the mark: until one mark has come back, the
  // oldest copy awaited is taken as come. Once each still.
  if (!mMarksCameBack) {
    mAwaited.pop_front();
    return true;
  }
  return false;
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
  const quint16 mark = NewMark();
  change.pad0 = quint8(mark);
  change.pad1 = quint8(mark >> 8);
  mAwaited.push_back(mark);
  if (mAwaited.size() > kAwaitedAtMost) mAwaited.pop_front();
  // The protocol's 32 bytes, nothing after the struct but zeros.
  X11Connection::WireEvent wire{};
  static_assert(sizeof change <= sizeof wire);
  std::memcpy(wire.data(), &change, sizeof change);
  mHandBack(wire);
}
