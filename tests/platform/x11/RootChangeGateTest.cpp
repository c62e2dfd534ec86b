// The gate between the root window's changes and Qt, on the injectable
// clock: Qt sees the first of a storm at once and then one a gap, the last,
// whoever sent them.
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

// As another client sends it: any bytes where the gate marks its own.
xcb_configure_notify_event_t Forged(quint16 width, quint8 low, quint8 high) {
  xcb_configure_notify_event_t event = Configure(kRoot, width, XCB_CONFIGURE_NOTIFY | kSent);
  event.pad0 = low;
  event.pad1 = high;
  return event;
}

quint16 MarkOf(const X11Connection::WireEvent& wire) {
  return quint16(quint8(wire[1]) | quint8(wire[27]) << 8);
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
  // What the gate gave back last, back from the server: true when Qt sees it.
  bool Returns(const X11Connection::WireEvent& wire) {
    return !gate.Keep(Generic(Delivered(wire)));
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
      {"sent to another window", Configure(0x200, 1000, XCB_CONFIGURE_NOTIFY | kSent)},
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

// Another client sends the root 3,750 changes in 10 s, some with the mark
// of the copy on its way, one off or spot on: no more reaches Qt than the
// gate gave back, one a gap, and the last change comes through.
TEST_F(RootChangeGateTest, ChangesAnotherClientSendsAreKeptAsTheServersAndNoMoreReachQt) {
  // The gate's first copy has come back: its marks come through.
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1000))));
  clock.Advance(0);
  ASSERT_TRUE(Returns(givenBack[0]));
  qsizetype reachedQt = 1;
  qsizetype answered = 1;
  bool lastCame = false;
  const auto comeBack = [&] {
    for (; answered < givenBack.size(); ++answered) {
      lastCame = Returns(givenBack[answered]);
      if (lastCame) ++reachedQt;
    }
  };
  for (int i = 0; i < 3750; ++i) {
    clock.Advance(i % 3 == 0 ? 2 : 3);
    quint16 mark = quint16(i * 40503u);
    if (answered < givenBack.size()) mark = MarkOf(givenBack.last()) ^ quint16(i % 2);
    if (!gate.Keep(Generic(Forged(quint16(1001 + i), quint8(mark), quint8(mark >> 8)))))
      ++reachedQt;
    comeBack();
  }
  clock.Advance(RootChangeGate::kGapMs);
  comeBack();
  EXPECT_LE(reachedQt, givenBack.size());
  EXPECT_LE(givenBack.size(), 2 + 10000 / RootChangeGate::kGapMs);
  EXPECT_EQ(Widths().last(), 1000 + 3750);
  EXPECT_TRUE(lastCame);

  // A mark seen is spent.
  EXPECT_FALSE(Returns(givenBack.last()));
  clock.Advance(RootChangeGate::kGapMs);
  EXPECT_TRUE(Returns(givenBack.last()));
}

// Qt drops a copy that another change of the root follows in its queue.
TEST_F(RootChangeGateTest, ACopyQtDroppedLetsTheNextThroughAndNoneBeforeIt) {
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1000))));
  clock.Advance(0);
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1100))));
  clock.Advance(RootChangeGate::kGapMs);
  ASSERT_EQ(givenBack.size(), 2);
  EXPECT_TRUE(Returns(givenBack[1]));
  EXPECT_FALSE(Returns(givenBack[0]));
}

// A server that swaps this client's byte order rebuilds each event from
// its fields: the copies lose their mark. They still reach Qt, once each.
TEST_F(RootChangeGateTest, ACopyThatLostItsMarkReachesQtOnceTillAMarkComesBack) {
  const auto unmarked = [](const X11Connection::WireEvent& wire) {
    xcb_configure_notify_event_t event = Delivered(wire);
    event.pad0 = event.pad1 = 0;
    return event;
  };
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1000))));
  clock.Advance(0);
  ASSERT_EQ(givenBack.size(), 1);
  EXPECT_FALSE(gate.Keep(Generic(unmarked(givenBack[0]))));
  EXPECT_TRUE(gate.Keep(Generic(unmarked(givenBack[0]))));
  clock.Advance(RootChangeGate::kGapMs);
  ASSERT_EQ(givenBack.size(), 2);
  EXPECT_FALSE(gate.Keep(Generic(unmarked(givenBack[1]))));

  // Once a mark has come back, an unmarked one is another client's.
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1200))));
  clock.Advance(RootChangeGate::kGapMs);
  ASSERT_EQ(givenBack.size(), 3);
  EXPECT_TRUE(Returns(givenBack[2]));
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1300))));
  clock.Advance(RootChangeGate::kGapMs);
  ASSERT_EQ(givenBack.size(), 4);
  EXPECT_TRUE(gate.Keep(Generic(unmarked(givenBack[3]))));
  EXPECT_TRUE(Returns(givenBack[3]));
}

}  // namespace
