/*
 * Checks that a checkbox raises one event for each set or click, even when a set changes nothing,
 * and holds three states: 0 unchecked, 1 checked and 2 indeterminate. Counted hooks the handler to
 * record both the number of events and the state seen during each.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include "ui/controls/CheckboxTQR.h"

namespace {

struct Counted {
  Counted() {
    box.onValueChanged = [this] {
      ++events;
      // Read inside the handler, so the tests also prove that the new state is in place before the
      // event.
      states.append(box.State());
    };
  }
  CheckboxTQR box;
  int events = 0;
  QList<int> states;
};

TEST(CheckboxTQRTest, EveryProgrammaticSetRaisesExactlyOneEvent) {
  Counted c;
  c.box.SetValue(true);
  EXPECT_EQ(c.events, 1);
  c.box.SetValue(true);  // already checked
  EXPECT_EQ(c.events, 2);
  EXPECT_TRUE(c.box.Value());

  c.box.SetIndeterminate();
  EXPECT_EQ(c.events, 3);
  EXPECT_FALSE(c.box.Value());
  EXPECT_EQ(c.box.State(), 2);

  c.box.SetValue(false);
  EXPECT_EQ(c.events, 4);
  EXPECT_EQ(c.box.State(), 0);

  c.box.SetState(1);
  EXPECT_EQ(c.events, 5);
  EXPECT_EQ(c.states, (QList<int>{1, 1, 2, 0, 1}));
}

TEST(CheckboxTQRTest, AClickRaisesOneEvent) {
  Counted c;
  c.box.resize(100, 30);
  c.box.setText("Box");
  QTest::mouseClick(&c.box, Qt::LeftButton, {}, QPoint(8, 15));
  EXPECT_EQ(c.events, 1);
  EXPECT_TRUE(c.box.Value());
}

TEST(CheckboxTQRTest, ClicksNeverMakeTheBoxIndeterminate) {
  Counted c;
  c.box.resize(100, 30);
  c.box.SetIndeterminate();
  for (int i = 0; i < 3; ++i) QTest::mouseClick(&c.box, Qt::LeftButton, {}, QPoint(8, 15));
  // The set gives 2, then the three clicks give 1, 0 and 1.
  EXPECT_EQ(c.states, (QList<int>{2, 1, 0, 1}));
}

TEST(CheckboxTQRTest, ASetInsideTheHandlerRaisesOneNestedEvent) {
  CheckboxTQR box;
  int events = 0;
  box.onValueChanged = [&] {
    // Only the first event sets again, or the handler would call itself without end. The inner
    // false still stands after the outer set returns.
    if (++events == 1) box.SetValue(false);
  };
  box.SetValue(true);
  EXPECT_EQ(events, 2);
  EXPECT_FALSE(box.Value());
}

TEST(CheckboxTQRTest, AFailingHandlerReachesTheSetterAndClicksStillCount) {
  CheckboxTQR box;
  box.resize(100, 30);
  box.Tag = QVariant(42);
  bool fail = true;
  int events = 0;
  box.onValueChanged = [&] {
    ++events;
    if (fail) throw std::runtime_error("handler");
  };
  // The box is already checked when the handler throws, which is why the click afterwards clears
  // it.
  EXPECT_THROW(box.SetValue(true), std::runtime_error);
  fail = false;
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, 15));
  EXPECT_EQ(events, 2);
  EXPECT_FALSE(box.Value());
  EXPECT_EQ(box.Tag, QVariant(42));
}

TEST(CheckboxTQRTest, NoHandlerIsFine) {
  CheckboxTQR box;
  box.SetIndeterminate();
  EXPECT_EQ(box.State(), 2);
}

}  // namespace
