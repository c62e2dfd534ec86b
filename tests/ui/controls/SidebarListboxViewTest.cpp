#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "foundation/DebugLog.h"
#include "foundation/RuntimeException.h"
#include "foundation/Scheduler.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"

namespace {

// A shown list of ten rows, 22 points high, without a header.
struct ShownList {
  SidebarListbox list;
  SidebarListboxView view{list};
  Qt::KeyboardModifiers keys;
  ShownList() {
    list.KeyboardState = [this] { return keys; };
    list.SetColumnCount(2);
    for (const char* name :
         {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"})
      list.AddRowWithColumnsTQR({name, "x"});
    view.resize(240, 140);
    view.show();
    view.setFocus();
  }
  QPoint RowCentre(int row) const { return QPoint(30, row * 22 + 11); }
};

TEST(SidebarListboxViewTest, ClicksAndArrowKeysSelectRows) {
  Scheduler::UseManualClock();
  ShownList s;
  QStringList seen;
  s.list.Events.SelectionChanged = [&] { seen << s.list.CellTextAt(s.list.SelectedRowIndex(), 0); };
  s.list.SetRowIsHeader(3, true);
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, s.RowCentre(2));
  EXPECT_EQ(s.list.SelectedRowIndex(), 2);
  QTest::keyClick(&s.view, Qt::Key_Down);
  EXPECT_EQ(s.list.SelectedRowIndex(), 4);  // over the header row
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, s.RowCentre(3));
  EXPECT_EQ(s.list.SelectedRowIndex(), -1);  // a header row cannot be selected
  EXPECT_EQ(seen, QStringList({"gamma", "epsilon"}));
  Scheduler::UseSystemClock();
}

TEST(SidebarListboxViewTest, TypingSelectsByPrefixAndDoublePressExpands) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  ShownList s;
  s.list.SearchOnKeydown = true;
  clock.Advance(5000);
  QTest::keyClicks(&s.view, "ep");
  EXPECT_EQ(s.list.SelectedRowIndex(), 4);
  clock.Advance(2000);
  QTest::keyClicks(&s.view, "t");
  EXPECT_EQ(s.list.SelectedRowIndex(), 7);

  s.list.SetAllowExpandableRows(true);
  s.list.AddExpandableRowSmartTQR("group", false, {}, nullptr, 0);
  int expanded = 0;
  s.list.Events.RowExpanded = [&](int) { ++expanded; };
  s.list.SetScrollPosition(5);
  const QPoint group(30, (10 - 5) * 22 + 11);
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, group);
  clock.Advance(600);  // too slow for a double press
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, group);
  EXPECT_EQ(expanded, 0);
  clock.Advance(200);
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, group);
  EXPECT_EQ(expanded, 1);
  EXPECT_TRUE(s.list.RowExpandedAt(10));
  Scheduler::UseSystemClock();
}

TEST(SidebarListboxViewTest, WheelScrollsAndNeverBelowZero) {
  ShownList s;
  auto wheel = [&](int notches) {
    QWheelEvent event(QPointF(20, 20), s.view.mapToGlobal(QPoint(20, 20)), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(s.view.viewport(), &event);
  };
  wheel(2);
  EXPECT_EQ(s.list.ScrollPosition(), 2);
  EXPECT_EQ(s.view.verticalScrollBar()->value(), 2);
  wheel(-5);
  EXPECT_EQ(s.list.ScrollPosition(), 0);
}

TEST(SidebarListboxViewTest, AFailingHandlerIsLoggedAndStopsAtTheWidget) {
  ShownList s;
  GlobalMethods::ClearDebugLog();
  s.list.Events.CellPressed = [](int, int, int, int) -> bool {
    throw InvalidArgumentException("owner broke");
  };
  s.list.Events.KeyDown = [](const QString&) -> bool { throw std::runtime_error("key broke"); };
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, s.RowCentre(1));
  QTest::keyClick(&s.view, Qt::Key_A);
  EXPECT_EQ(s.list.SelectedRowIndex(), 1);
  EXPECT_EQ(GlobalMethods::DebugLog(),
            QStringList({"List event failed: key broke", "List event failed: owner broke"}));
}

TEST(SidebarListboxViewTest, CheckBoxClickTicksTheBox) {
  ShownList s;
  s.list.SetCellHasCheckBoxTQR(1, 0, true);
  QStringList actions;
  s.list.Events.CellAction = [&](int r, int c) { actions << QString("%1,%2").arg(r).arg(c); };
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, QPoint(10, 22 + 11));
  EXPECT_TRUE(s.list.CellCheckBoxValueBase(1, 0));
  EXPECT_EQ(actions, QStringList({"1,0"}));
}

}  // namespace
