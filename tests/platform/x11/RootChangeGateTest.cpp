// The gate between the root window's changes and Qt, on the injectable
// clock: Qt sees the first of a storm at once and then one a gap, the last.
#include <gtest/gtest.h>

#include <QList>

#include "base/Scheduler.h"
#include "platform/x11/RootChangeGate.h"

namespace {

constexpr xcb_window_t kRoot = 0x100;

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

const xcb_generic_event_t& Generic(const xcb_configure_notify_event_t& event) {
  return reinterpret_cast<const xcb_generic_event_t&>(event);
}

class RootChangeGateTest : public ::testing::Test {
 protected:
  void TearDown() override { Scheduler::UseSystemClock(); }

  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  QList<quint16> givenBack;  // the widths
  RootChangeGate gate{kRoot,
                      [this](const xcb_configure_notify_event_t& e) { givenBack.append(e.width); }};
};

TEST_F(RootChangeGateTest, AStormReachesQtAtOnceAndThenOnceAGapWithItsLast) {
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1000))));
  EXPECT_TRUE(givenBack.isEmpty());
  clock.Advance(0);
  EXPECT_EQ(givenBack, QList<quint16>{1000});

  for (quint16 width : {1100, 1200, 1300}) {
    clock.Advance(40);
    EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, width))));
  }
  clock.Advance(RootChangeGate::kGapMs - 121);
  EXPECT_EQ(givenBack, QList<quint16>{1000});
  clock.Advance(1);
  EXPECT_EQ(givenBack, (QList<quint16>{1000, 1300}));

  // Quiet since: the next change reaches Qt at once again.
  clock.Advance(RootChangeGate::kGapMs);
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1400))));
  clock.Advance(0);
  EXPECT_EQ(givenBack, (QList<quint16>{1000, 1300, 1400}));
}

TEST_F(RootChangeGateTest, WhatIsNotAChangeOfTheRootPassesAndWhatIsKeptCanBeFlushed) {
  xcb_generic_event_t property{};
  property.response_type = XCB_PROPERTY_NOTIFY;
  const struct {
    const char* what;
    xcb_configure_notify_event_t event;
  } passing[] = {
      {"given back", Configure(kRoot, 1000, XCB_CONFIGURE_NOTIFY | 0x80)},
      {"another window's", Configure(0x200, 1000)},
  };
  for (const auto& row : passing) EXPECT_FALSE(gate.Keep(Generic(row.event))) << row.what;
  EXPECT_FALSE(gate.Keep(property));
  clock.Advance(RootChangeGate::kGapMs);
  EXPECT_TRUE(givenBack.isEmpty());

  gate.Flush();
  EXPECT_TRUE(givenBack.isEmpty());
  EXPECT_TRUE(gate.Keep(Generic(Configure(kRoot, 1000))));
  gate.Flush();
  EXPECT_EQ(givenBack, QList<quint16>{1000});
  clock.Advance(RootChangeGate::kGapMs);
  EXPECT_EQ(givenBack, QList<quint16>{1000});
}

}  // namespace
