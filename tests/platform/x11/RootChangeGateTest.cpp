// The gate between the root window's changes and Qt, on the injectable
// clock: Qt sees the first of a storm at once and then one a gap, the last.
#include <gtest/gtest.h>

#include <QList>
#include <cstring>

#include "base/Scheduler.h"
#include "platform/x11/RootChangeGate.h"

namespace {

constexpr xcb_window_t kRoot = 0x100;
constexpr quint8 kSent = 0x80;

xcb_configure_notify_event_t Configure(xcb_window_t window, quint16 width,
                                       quint8 type = XCB_CONFIGURE_NOTIFY) {
  xcb_configure_notify_event_t event{};
  event.response_type = type;
  event.event = window;
  event.window = window;
  event.width = width;
  event.height = 768;
  return event;
}

// A copy given back as the server delivers it to this client.
xcb_configure_notify_event_t Delivered(const X11Connection::WireEvent& wire) {
  xcb_configure_notify_event_t event;
  std::memcpy(&event, wire.data(), sizeof event);
  event.response_type |= kSent;
  event.sequence = 4711;
  return event;
}

const xcb_generic_event_t& Generic(const xcb_configure_notify_event_t& event) {
  return reinterpret_cast<const xcb_generic_event_t&>(event);
}

class RootChangeGateTest : public ::testing::Test {
 protected:
  void TearDown() override { Scheduler::UseSystemClock(); }

  QList<quint16> Widths() const {
    QList<quint16> widths;
    for (const X11Connection::WireEvent& wire : givenBack) widths.append(Delivered(wire).width);
    return widths;
  }

  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  QList<X11Connection::WireEvent> givenBack;
  RootChangeGate gate{kRoot, [this](const X11Connection::WireEvent& e) { givenBack.append(e); }};
};

TEST_F(RootChangeGateTest, AStormReachesQtAtOnceAndThenOnceAGapWithItsLast) {
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1000))));
  EXPECT_TRUE(givenBack.isEmpty());
  clock.Advance(0);
  EXPECT_EQ(Widths(), QList<quint16>{1000});

  for (quint16 width : {1100, 1200, 1300}) {
    clock.Advance(40);
    EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, width))));
  }
  clock.Advance(RootChangeGate::kGapMs - 121);
  EXPECT_EQ(Widths(), QList<quint16>{1000});
  clock.Advance(1);
  EXPECT_EQ(Widths(), (QList<quint16>{1000, 1300}));

  // Quiet since: the next change reaches Qt at once again.
  clock.Advance(RootChangeGate::kGapMs);
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1400))));
  clock.Advance(0);
  EXPECT_EQ(Widths(), (QList<quint16>{1000, 1300, 1400}));
}

TEST_F(RootChangeGateTest, WhatIsNotAChangeOfTheRootPassesAndWhatIsKeptCanBeFlushed) {
  xcb_generic_event_t property{};
  property.response_type = XCB_PROPERTY_NOTIFY;
  const struct {
    const char* what;
    xcb_configure_notify_event_t event;
  } passing[] = {
      {"another window's", Configure(0x200, 1000)},
      {"given back", Configure(kRoot, 1000, XCB_CONFIGURE_NOTIFY | kSent)},
  };
  for (const auto& row : passing) EXPECT_FALSE(gate.Keep(Generic(row.event))) << row.what;
  EXPECT_FALSE(gate.Keep(property));
  clock.Advance(RootChangeGate::kGapMs);
  EXPECT_TRUE(givenBack.isEmpty());

  gate.Flush();
  EXPECT_TRUE(givenBack.isEmpty());
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1000))));
  gate.Flush();
  EXPECT_EQ(Widths(), QList<quint16>{1000});
  clock.Advance(RootChangeGate::kGapMs);
  EXPECT_EQ(Widths(), QList<quint16>{1000});
}

// xcb_send_event sends 32 bytes; the change is 28 of them.
TEST_F(RootChangeGateTest, ACopyIsTheKeptChangeInThirtyTwoBytesWithNothingButZerosAfterIt) {
  xcb_configure_notify_event_t change = Configure(kRoot, 1000);
  change.sequence = 0x1234;
  change.pad0 = 0xa5;
  change.pad1 = 0x5a;
  change.x = -7;
  change.above_sibling = 0x300;
  change.border_width = 2;
  change.override_redirect = 1;
  EXPECT_TRUE(gate.Keep(Generic(change)));
  clock.Advance(0);
  ASSERT_EQ(givenBack.size(), 1);
  const X11Connection::WireEvent& wire = givenBack[0];

  // A ConfigureNotify: the server marks it as sent and numbers it itself.
  EXPECT_EQ(quint8(wire[0]), XCB_CONFIGURE_NOTIFY);
  EXPECT_EQ(wire[2], 0);
  EXPECT_EQ(wire[3], 0);
  // Its fields as kept, its unused bytes the gate's.
  xcb_configure_notify_event_t copy = Delivered(wire);
  copy.response_type = change.response_type;
  copy.sequence = change.sequence;
  copy.pad0 = change.pad0;
  copy.pad1 = change.pad1;
  EXPECT_EQ(std::memcmp(&copy, &change, sizeof change), 0);
  for (std::size_t i = sizeof change; i < wire.size(); ++i) EXPECT_EQ(wire[i], 0) << "byte " << i;
}

}  // namespace
