/*
 * Drives a SidebarListboxView with made-up mouse, key, wheel, drag, tooltip and paint events and
 * checks what becomes of the SidebarListbox behind it. Input goes to the view or its viewport;
 * results are read from the list's rows, selection and scroll position, from its event handlers,
 * or from the scroll bar and painted pixels. Timing tests swap in the Scheduler's manual clock, so
 * the gap between two presses or keys is exactly what they advance. That clock, the debug log, the
 * menu bar and the system colors are shared by the whole process, so the tests set, clear or put
 * back the ones they depend on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "app/MenuBarMain.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "platform/colors/SystemColors.h"
#include "ui/controls/ListGraphics.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"

namespace {

// A shown list of ten rows, 22 points high, without a header.
struct ShownList {
  // The view is built from the list, so the list must be declared first; members go in reverse
  // order, so the view is also destroyed before the list it shows.
  SidebarListbox list;
  SidebarListboxView view{list};
  // Starts with no modifier set and is what the list gets when it asks for the keyboard state, so
  // the real keyboard cannot disturb a test. The handler captures this, so a ShownList must stay
  // where it was built.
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
  // The result is in viewport coordinates and holds only while the list is scrolled to the top:
  // row 3 gives y = 3 * 22 + 11 = 77. A test that has scrolled must subtract the scroll position
  // itself.
  QPoint RowCentre(int row) const { return QPoint(30, row * 22 + 11); }
};

// A heading shows whole in the font the list is drawn in, also when the
// columns were designed for a smaller one or the font grows once shown.
TEST(SidebarListboxViewTest, ColumnsAreAtLeastAsWideAsTheirHeadingsInTheShownFont) {
  SidebarListbox list;
  list.SetColumnCount(3);
  list.SetColumnWidths("*,60,60");
  list.SetHasHeader(true);
  list.SetHeaderAt(0, "Resolution");
  list.SetHeaderAt(1, "Refresh rate");
  list.SetHeaderAt(2, "Aspect ratio");
  list.AddRowWithColumnsTQR({"1920 x 1080", "60 Hz", "16:9"});
  SidebarListboxView view(list);
  view.resize(600, 140);
  view.show();
  // The pass with 0 leaves the font as the view came up with it; the next two change it on the
  // shown view, so the columns have to follow.
  for (const int points : {0, 14, 20}) {
    if (points) {
      QFont font = view.font();
      font.setPointSize(points);
      view.setFont(font);
    }
    // What the header draws: the heading elided to its room, 4 points in.
    const QFontMetrics metrics(view.viewport()->font());
    // Eliding gives back the very same text only if it fits, so equality means the heading is not
    // cut. The 8 is the 4 points of room on both sides.
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(metrics.elidedText(list.HeaderAt(column), Qt::ElideRight,
                                   list.ColumnWidthActual(column) - 8),
                list.HeaderAt(column))
          << list.HeaderAt(column).toStdString() << " at " << points << " pt";
    // The shared column gives up what the widened ones took: all fit.
    int total = 0;
    for (int column = 0; column < 3; ++column) total += list.ColumnWidthActual(column);
    EXPECT_LE(total, view.viewport()->width()) << points << " pt";
  }
}

TEST(SidebarListboxViewTest, ClicksAndArrowKeysSelectRows) {
  Scheduler::UseManualClock();
  ShownList s;
  QStringList seen;
  s.list.Events.SelectionChanged = [&] { seen << s.list.CellTextAt(s.list.SelectedRowIndex(), 0); };
  // Makes "delta" a header between rows 2 and 4, so that Down from "gamma" has to step over it and
  // land on 4.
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

TEST(SidebarListboxViewTest, ACutTextShowsWholeAsTheCellsTooltip) {
  ShownList s;
  const QString help = "A help text far too long for the half of a narrow list it is given.";
  // Only the second column of row 1 gets the long text. In the 240 point wide view x = 200 lies in
  // that column and x = 30 in the first.
  s.list.SetCellTextAt(1, 1, help);
  // Texts that fit show none; a hidden tip does not go at once, so they come first.
  const struct {
    QPoint at;
    QString tip;  // empty: no tooltip
  } cases[] = {
      {QPoint(30, 1 * 22 + 11), ""},     // "beta" fits
      {QPoint(200, 2 * 22 + 11), ""},    // "x" fits
      {QPoint(200, 12 * 22), ""},        // below the rows
      {QPoint(200, 1 * 22 + 11), help},  // cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.y());
    // The help event is sent straight to the viewport, so the tooltip code runs at once, without a
    // resting pointer or a delay.
    QHelpEvent event(QEvent::ToolTip, c.at, s.view.viewport()->mapToGlobal(c.at));
    QApplication::sendEvent(s.view.viewport(), &event);
    // A hidden tooltip is read as an empty text, so one comparison covers both the cells with a
    // tip and those without.
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
  }
  QToolTip::hideText();
}

TEST(SidebarListboxViewTest, TypingSelectsByPrefixAndDoublePressExpands) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  ShownList s;
  s.list.SearchOnKeydown = true;
  clock.Advance(5000);
  // No time passes between the two keys, so they join into the prefix "ep", which "epsilon" in row
  // 4 matches.
  QTest::keyClicks(&s.view, "ep");
  EXPECT_EQ(s.list.SelectedRowIndex(), 4);
  // The pause ends the prefix typed so far. Without it the "t" would make "ept", which no row
  // starts with; alone it finds "theta" in row 7.
  clock.Advance(2000);
  QTest::keyClicks(&s.view, "t");
  EXPECT_EQ(s.list.SelectedRowIndex(), 7);

  s.list.SetAllowExpandableRows(true);
  // The new row goes after the ten plain ones and so has index 10, which the position and the
  // RowExpandedAt check below rely on.
  s.list.AddExpandableRowSmartTQR("group", false, {}, nullptr, 0);
  int expanded = 0;
  s.list.Events.RowExpanded = [&](int) { ++expanded; };
  s.list.SetScrollPosition(5);
  // With five rows scrolled away, row 10 is drawn as the sixth: y = 5 * 22 + 11 = 121, inside the
  // 140 points of the view.
  const QPoint group(30, (10 - 5) * 22 + 11);
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, group);
  clock.Advance(600);  // too slow for a double press
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, group);
  EXPECT_EQ(expanded, 0);
  // The second press was too late to pair with the first but still counts as the start of a new
  // pair, so this third one, 200 later, completes a double press.
  clock.Advance(200);
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, group);
  EXPECT_EQ(expanded, 1);
  EXPECT_TRUE(s.list.RowExpandedAt(10));
  Scheduler::UseSystemClock();
}

TEST(SidebarListboxViewTest, WheelScrollsAndNeverBelowZero) {
  ShownList s;
  auto wheel = [&](int notches) {
    // Qt reports one wheel notch as an angle of 120, negative when turned towards the user.
    // wheel(2) therefore sends -240 and moves the list two rows down.
    QWheelEvent event(QPointF(20, 20), s.view.mapToGlobal(QPoint(20, 20)), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(s.view.viewport(), &event);
  };
  wheel(2);
  EXPECT_EQ(s.list.ScrollPosition(), 2);
  EXPECT_EQ(s.view.verticalScrollBar()->value(), 2);
  // Five notches up from position 2 would end at -3; the position stops at 0.
  wheel(-5);
  EXPECT_EQ(s.list.ScrollPosition(), 0);
}

// Touchpads and fine wheels send parts of a notch: they add up to steps.
TEST(SidebarListboxViewTest, WheelPartsOfANotchAddUpToSteps) {
  ShownList s;
  auto wheel = [&](int angle) {
    QWheelEvent event(QPointF(20, 20), s.view.mapToGlobal(QPoint(20, 20)), QPoint(),
                      QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.view.viewport(), &event);
  };
  // Three parts of -40 make -120, which is one whole notch and so one row.
  for (int i = 0; i < 3; ++i) wheel(-40);
  EXPECT_EQ(s.list.ScrollPosition(), 1);
  // After the step nothing is left over, so -100 is not yet a notch; the -20 that follows
  // completes the 120 and gives the second step.
  wheel(-100);
  EXPECT_EQ(s.list.ScrollPosition(), 1);
  wheel(-20);
  EXPECT_EQ(s.list.ScrollPosition(), 2);
  // Turning back starts afresh: the parts left of the other way are dropped.
  wheel(-100);
  // The two parts of 60 make a full notch back, from 2 to 1. Had the -100 been kept, the sum would
  // be only 20 and the list would not move.
  wheel(60);
  wheel(60);
  EXPECT_EQ(s.list.ScrollPosition(), 1);
}

// Whatever selects a row (the owner, the arrows, typing) shows it.
TEST(SidebarListboxViewTest, TheSelectedRowIsScrolledIntoView) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  ShownList s;
  s.list.SearchOnKeydown = true;
  // Counts whole rows only: a viewport 140 points high gives 140 / 22 = 6, and a row cut off at
  // the bottom does not count as in view.
  const int shown = s.view.viewport()->height() / 22;
  // The steps need row 8 to lie outside the first screen; in a taller viewport the first selection
  // would prove nothing about scrolling.
  ASSERT_LT(shown, 8);
  auto inView = [&](int row) {
    return row >= s.list.ScrollPosition() && row < s.list.ScrollPosition() + shown;
  };
  // The steps run in order on one list, and each starts from the selection and scroll position the
  // one before it left. Moving or removing one can change what the next one tests.
  const struct {
    const char* what;
    std::function<void()> act;
    int selected;
  } steps[] = {
      {"the owner selects a row below", [&] { s.list.SetSelectedRowIndex(8); }, 8},
      {"the owner selects a row above", [&] { s.list.SetSelectedRowIndex(1); }, 1},
      {"Down past the last row shown",
       [&] {
         // Starts from row 1, selected by the step before, so this many presses end on row 1 +
         // shown, past the last whole row when row 1 is at the top.
         for (int i = 0; i < shown; ++i) QTest::keyClick(&s.view, Qt::Key_Down);
       },
       1 + shown},
      {"typing a name below", [&] { QTest::keyClicks(&s.view, "kap"); }, 9},
      {"typing a name above",
       [&] {
         clock.Advance(5000);
         QTest::keyClicks(&s.view, "be");
       },
       1},
      {"Up past the first row shown",
       [&] {
         // Puts the selected row at the very top, so that a single Up must scroll the list to keep
         // row 3 visible.
         s.list.SetScrollPosition(4);
         s.list.SetSelectedRowIndex(4);
         QTest::keyClick(&s.view, Qt::Key_Up);
       },
       3},
  };
  for (const auto& step : steps) {
    // Lets an earlier typed prefix run out, so that the "be" of a later step is not added to the
    // "kap" of an earlier one.
    clock.Advance(5000);
    step.act();
    EXPECT_EQ(s.list.SelectedRowIndex(), step.selected) << step.what;
    EXPECT_TRUE(inView(step.selected)) << step.what << ": scrolled to " << s.list.ScrollPosition();
  }
  Scheduler::UseSystemClock();
}

// A window selects its row before the list is laid out: the row shows once
// the list has its size.
TEST(SidebarListboxViewTest, ARowSelectedBeforeTheListIsShownIsInViewOnceShown) {
  SidebarListbox list;
  SidebarListboxView view{list};
  list.SetColumnCount(1);
  for (int row = 0; row < 40; ++row) list.AddRowWithColumnsTQR({QString::number(row)});
  // The view has not been given its size yet, so the scroll position that shows row 30 can only be
  // settled after the resize and show below.
  list.SetSelectedRowIndex(30);
  view.resize(240, 140);
  view.show();
  const int shown = view.viewport()->height() / 22;
  EXPECT_LE(list.ScrollPosition(), 30);
  EXPECT_GT(list.ScrollPosition() + shown, 30) << "scrolled to " << list.ScrollPosition();
  // Once the user scrolls, a resize leaves the rows where the user put them.
  list.SetScrollPosition(0);
  view.resize(240, 160);
  EXPECT_EQ(list.ScrollPosition(), 0);
}

// The pointer of a row drag: a press on a row and a move past the drag
// distance start it; the desktop's part is played by RunDrag, which moves
// over the drop row and drops there.
struct RowDrag {
  ShownList& s;
  // Drag does not clear this, so a test that expects no drag must empty it first, or it would read
  // the text of the drag before.
  QString carried;
  bool ran = false;
  bool dropTaken = false;
  int beeps = 0;

  explicit RowDrag(ShownList& shown) : s(shown) {
    s.list.Beep = [this] { ++beeps; };
    s.list.SetAllowRowDragging(true);
  }
  // The press may hold modifiers (Ctrl adds its row to the selection).
  void Drag(int from, int to, Qt::KeyboardModifiers modifiers = {}) {
    // Reset for each gesture, because the loop of moves below stops as soon as this is true.
    ran = false;
    // Takes the place of the desktop's own drag loop and plays enter, move and drop in the order
    // Qt sends them. It runs inside the mouse move that starts the drag, so the whole drop is over
    // when that sendEvent returns.
    s.view.RunDrag = [this, to](QDrag& drag, Qt::DropActions actions) {
      ran = true;
      carried = drag.mimeData()->text();
      const QPoint at = s.RowCentre(to);
      QDragEnterEvent enter(at, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(s.view.viewport(), &enter);
      // As on a real desktop, a target that refuses the enter gets neither move nor drop.
      // dropTaken then keeps its earlier value, false in a new RowDrag.
      if (!enter.isAccepted()) return Qt::IgnoreAction;
      QDragMoveEvent move(at, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(s.view.viewport(), &move);
      QDropEvent drop(at, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(s.view.viewport(), &drop);
      dropTaken = drop.isAccepted();
      return drop.dropAction();
    };
    const QPoint start = s.RowCentre(from);
    QTest::mousePress(s.view.viewport(), Qt::LeftButton, modifiers, start);
    // Once the drag has run, the button is up.
    for (int step = 1; step <= 3 && !ran; ++step) {
      // The moves go down by one, two and three times Qt's drag distance. Up to three are tried,
      // so the drag may start on a later one than the first.
      const QPoint at = start + QPoint(0, step * QApplication::startDragDistance());
      QMouseEvent move(QEvent::MouseMove, at, s.view.viewport()->mapToGlobal(at), Qt::NoButton,
                       Qt::LeftButton, {});
      QApplication::sendEvent(s.view.viewport(), &move);
    }
    // The release is sent whether or not a drag ran, so that no press stays open for the next
    // gesture.
    QTest::mouseRelease(s.view.viewport(), Qt::LeftButton, {}, start);
  }
  QStringList Names() const {
    QStringList names;
    for (int row = 0; row < s.list.RowCount(); ++row) names << s.list.CellTextAt(row, 0);
    return names;
  }
};

TEST(SidebarListboxViewTest, DraggingARowCarriesItsTextAndDroppingItInTheListMovesIt) {
  const QStringList start = {"alpha", "beta", "gamma", "delta", "epsilon",
                             "zeta",  "eta",  "theta", "iota",  "kappa"};
  const struct {
    const char* what;
    int from, to;
    int header;         // a header row, -1 for none
    bool ownerRefuses;  // the owner's DragReorderRows answers true
    QStringList order;  // the first rows afterwards
    int selected;
    int beeps;
  } cases[] = {
      {"down", 1, 4, -1, false, {"alpha", "gamma", "delta", "epsilon", "beta", "zeta"}, 4, 0},
      {"up", 4, 0, -1, false, {"epsilon", "alpha", "beta", "gamma", "delta", "zeta"}, 0, 0},
      {"onto its own row", 2, 2, -1, false, start.mid(0, 6), 2, 0},
      {"across a header row", 1, 4, 3, false, start.mid(0, 6), 1, 1},
      {"onto a header row", 1, 3, 3, false, start.mid(0, 6), 1, 1},
      {"short of the header row", 1, 2, 3, false, {"alpha", "gamma", "beta", "delta"}, 2, 0},
      {"refused by the owner", 1, 4, -1, true, start.mid(0, 6), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new list, since a move changes the row order and a header row would stay
    // for the next case.
    ShownList s;
    RowDrag drag(s);
    s.list.SetAllowRowReordering(true);
    if (c.header >= 0) s.list.SetRowIsHeader(c.header, true);
    QList<int> asked;
    // Notes each position the owner is asked about. Answering true means that the owner handles or
    // refuses the move, and the list then leaves its rows as they are.
    s.list.Events.DragReorderRows = [&](int newPosition, int) {
      asked << newPosition;
      return c.ownerRefuses;
    };
    drag.Drag(c.from, c.to);
    // The row travels as text with a tab between its columns, as in "beta\tx" for row 1.
    EXPECT_EQ(drag.carried, start[c.from] + "\tx");
    EXPECT_TRUE(drag.dropTaken);
    EXPECT_EQ(drag.Names().mid(0, c.order.size()), c.order);
    EXPECT_EQ(s.list.SelectedRowIndex(), c.selected);
    EXPECT_EQ(drag.beeps, c.beeps);
    // A drop stopped by a header row beeps and never reaches the owner, so nothing is noted. A
    // drop onto the row's own place does ask, although the order stays the same.
    EXPECT_EQ(asked, c.beeps == 0 ? QList<int>{c.to} : QList<int>{});
    EXPECT_EQ(s.list.GetHighlightRow(), -1) << "the drop row stays marked";
  }
}

TEST(SidebarListboxViewTest, WithoutReorderingARowDragOnlyCarriesText) {
  ShownList s;
  s.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
  RowDrag drag(s);
  s.list.SetSelectedRowIndex(2);
  // Ctrl adds row 5 to the selected row 2, so the drag carries both rows, one to a line.
  drag.Drag(5, 7, Qt::ControlModifier);
  EXPECT_EQ(drag.carried, "gamma\tx\nzeta\tx");
  // Dragging is allowed but reordering was not turned on, so the list does not accept its own rows
  // as a drop.
  EXPECT_FALSE(drag.dropTaken);
  EXPECT_EQ(drag.Names().mid(0, 3), QStringList({"alpha", "beta", "gamma"}));

  // Dragging off: the same gesture selects rows instead.
  s.list.SetAllowRowDragging(false);
  drag.carried.clear();
  drag.Drag(2, 7);
  EXPECT_TRUE(drag.carried.isEmpty());
}

// A plain press on a row of a multiple selection keeps the selection for a
// drag from it; without a drag the release selects that row alone.
TEST(SidebarListboxViewTest, APressOnASelectedRowKeepsTheSelectionForItsDrag) {
  const auto selected = [](const SidebarListbox& list) {
    QList<int> rows;
    for (int row = 0; row < list.RowCount(); ++row)
      if (list.RowSelectedAt(row)) rows << row;
    return rows;
  };
  ShownList s;
  s.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
  RowDrag drag(s);
  const auto selectRows = [&] {
    s.list.SetSelectedRowIndex(1);
    s.list.SetRowSelectedAt(3, true);
    s.list.SetRowSelectedAt(5, true);
  };
  selectRows();
  // The press lands on row 3, in the middle of the selection, yet the text must hold all three
  // rows in list order.
  drag.Drag(3, 8);
  EXPECT_EQ(drag.carried, "beta\tx\ndelta\tx\nzeta\tx");
  EXPECT_EQ(selected(s.list), QList<int>({1, 3, 5}));

  // Pressed and let go, or moved less than the drag distance: that row alone.
  const QPoint at = s.RowCentre(3);
  // One point each way is below Qt's drag distance, so the move must count as part of a click and
  // not as a drag.
  const QPoint near = at + QPoint(1, 1);
  for (const QPoint release : {at, near}) {
    selectRows();
    QTest::mousePress(s.view.viewport(), Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, release, s.view.viewport()->mapToGlobal(release),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(s.view.viewport(), &move);
    // The selection may shrink only on the release; until then the list cannot know whether a drag
    // will follow.
    EXPECT_EQ(selected(s.list), QList<int>({1, 3, 5})) << "before the release";
    QTest::mouseRelease(s.view.viewport(), Qt::LeftButton, {}, release);
    EXPECT_EQ(selected(s.list), QList<int>({3}));
  }
}

TEST(SidebarListboxViewTest, AFailingHandlerIsLoggedAndStopsAtTheWidget) {
  ShownList s;
  GlobalMethods::ClearDebugLog();
  // One handler throws the program's own exception type and the other a standard one, so both
  // kinds have to be caught at the widget.
  s.list.Events.CellPressed = [](int, int, int, int) -> bool {
    throw InvalidArgumentException("owner broke");
  };
  s.list.Events.KeyDown = [](const QString&) -> bool { throw std::runtime_error("key broke"); };
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, s.RowCentre(1));
  QTest::keyClick(&s.view, Qt::Key_A);
  // The click still selects its row although the owner's handler threw on the way.
  EXPECT_EQ(s.list.SelectedRowIndex(), 1);
  // The log lists the newest entry first: the key was pressed after the click but its failure
  // comes before it.
  EXPECT_EQ(GlobalMethods::DebugLog(),
            QStringList({"List event failed: key broke", "List event failed: owner broke"}));
}

TEST(SidebarListboxViewTest, CheckBoxClickTicksTheBox) {
  ShownList s;
  s.list.SetCellHasCheckBoxTQR(1, 0, true);
  QStringList actions;
  s.list.Events.CellAction = [&](int r, int c) { actions << QString("%1,%2").arg(r).arg(c); };
  // x = 10 falls on the check box at the left of the cell, and y = 33 is the middle of row 1.
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, QPoint(10, 22 + 11));
  EXPECT_TRUE(s.list.CellCheckBoxValueBase(1, 0));
  EXPECT_EQ(actions, QStringList({"1,0"}));
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False lets the event go on to the widget; true would swallow the paint that is being
    // counted.
    return false;
  }
  int paints = 0;
};

// Runs a fixed number of rounds instead of waiting for the queue to empty, so a widget that keeps
// asking for repaints shows up as a high count and not as a test that hangs.
void ProcessEvents(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

TEST(SidebarListboxViewTest, RedrawsAskedForWhilePaintingDoNotRepaintForever) {
  ShownList s;
  s.list.SetBackgroundStyle(1);
  PaintCounter counter(s.view.viewport());
  int refreshes = 0;
  s.list.Events.UpdateScrollbar = [&] { ++refreshes; };
  s.view.viewport()->update();
  ProcessEvents(100);
  // Every paint of the top row asks for a redraw; none of them leads to one.
  EXPECT_GE(counter.paints, 1);
  // The bound is loose because the platform may add paints of its own; a repaint in every round
  // would come to about 100.
  EXPECT_LT(counter.paints, 10);
  EXPECT_GE(refreshes, 1);
}

TEST(SidebarListboxViewTest, OddSizesAndStylesPaintAndThenRest) {
  ShownList s;
  // The first column gets no width at all, so the sizes below are also painted with an empty cell.
  s.list.SetColumnWidths("0,*");
  GlobalMethods::ClearDebugLog();
  PaintCounter counter(s.view.viewport());
  for (const int style : {1, 5, 9, 123}) {
    for (const int height : {0, 1, 5000}) {
      s.list.SetBackgroundStyle(style);
      s.list.SetDefaultRowHeight(height);
      s.list.SetCellFontSize(0);
      // Counting starts anew for each pair of style and height, so a pair that keeps repainting
      // cannot hide among the others.
      counter.paints = 0;
      s.view.viewport()->update();
      ProcessEvents(30);
      EXPECT_GE(counter.paints, 1) << style << " " << height;
      EXPECT_LT(counter.paints, 10) << style << " " << height;
    }
  }
  // No paint failed on the way (failures are logged at the widget).
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList());
}

TEST(SidebarListboxViewTest, ScrollingOneRowRepaintsOnlyTheRowComingIntoView) {
  ShownList s;
  s.list.SetBackgroundStyle(1);
  // Lets the first paints of the shown list finish before the handler is set, so that it records
  // only what the scrolling causes.
  ProcessEvents(10);
  QList<int> painted;
  s.list.Events.PaintCellBackground = [&](ListGraphics&, int row, int) {
    painted << row;
    return false;
  };
  s.view.verticalScrollBar()->setValue(1);
  ProcessEvents(10);
  EXPECT_EQ(s.list.ScrollPosition(), 1);
  // The viewport is 140 points high: rows 1 to 7 show, 6 and 7 are new.
  ASSERT_FALSE(painted.isEmpty());
  for (int row : painted) EXPECT_GE(row, 6);
  // Two new rows of two columns make at most four cells; more would mean that something was
  // painted twice.
  EXPECT_LE(painted.size(), 2 * 2);
}

TEST(SidebarListboxViewTest, TheViewPaintsTheListsStyleBelowTheRowsToo) {
  // Fixed colors make the pixel values below the same on each machine, whatever theme the desktop
  // uses.
  Platform::SetSystemColors(std::make_unique<SimulatedSystemColors>());
  ShownList s;
  s.list.SetBackgroundStyle(1);
  // Leaves a single row, so that the pixels at y = 33 and y = 77 lie below the rows, where rows 1
  // and 3 would be.
  s.list.RemoveAllRows();
  s.list.AddRowWithColumnsTQR({"only", "row"});
  const QImage image = s.view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(50, 11)).name(), "#ffffff");
  EXPECT_EQ(QColor(image.pixel(50, 22 + 11)).name(), "#f4f5f5");
  EXPECT_EQ(QColor(image.pixel(50, 3 * 22 + 11)).name(), "#f4f5f5");
}

TEST(SidebarListboxViewTest, EditableCellsEditInPlaceOnADoublePress) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  ShownList s;
  // The editor needs the keyboard focus, which Qt gives only to widgets of the active window.
  QApplication::setActiveWindow(&s.view);
  s.list.SetCellTypeAt(2, 1, ListBoxModel::TypeTextField);
  s.list.SetCellTypeAt(3, 1, ListBoxModel::TypeTextArea);
  QStringList actions;
  s.list.Events.CellAction = [&](int r, int c) { actions << QString("%1,%2").arg(r).arg(c); };
  auto doublePress = [&](int row) {
    const QPoint at(s.list.ColumnLeft(1) + 20, row * 22 + 11);
    // The long wait keeps the first press from pairing with one from an earlier call; the 100
    // between the two presses makes them a double press.
    clock.Advance(5000);
    QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, at);
    clock.Advance(100);
    QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, at);
  };

  doublePress(2);
  auto* line = qobject_cast<QLineEdit*>(s.view.CellEditor());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "x");
  // The typed text replaces the old "x" instead of being added to it, as the stored "new" shows.
  QTest::keyClicks(line, "new");
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(s.view.CellEditor(), nullptr);
  EXPECT_EQ(s.list.CellTextAt(2, 1), "new");

  doublePress(2);
  line = qobject_cast<QLineEdit*>(s.view.CellEditor());
  ASSERT_NE(line, nullptr);
  QTest::keyClicks(line, "dropped");
  // Escape closes the editor without storing, so the cell keeps "new" from the edit before.
  QTest::keyClick(line, Qt::Key_Escape);
  EXPECT_EQ(s.view.CellEditor(), nullptr);
  EXPECT_EQ(s.list.CellTextAt(2, 1), "new");

  doublePress(3);
  auto* area = qobject_cast<QPlainTextEdit*>(s.view.CellEditor());
  ASSERT_NE(area, nullptr);
  QTest::keyClicks(area, "a");
  // In a text area Shift+Return breaks the line, while Return alone ends the edit and stores the
  // text.
  QTest::keyClick(area, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(area, "b");
  QTest::keyClick(area, Qt::Key_Return);
  EXPECT_EQ(s.list.CellTextAt(3, 1), "a\nb");

  // A plain cell does not edit.
  doublePress(4);
  EXPECT_EQ(s.view.CellEditor(), nullptr);
  // One action for each stored edit: the edit dropped with Escape and the plain cell add none.
  EXPECT_EQ(actions, QStringList({"2,1", "3,1"}));

  // The view may go while an editor is open.
  doublePress(2);
  EXPECT_NE(s.view.CellEditor(), nullptr);
  Scheduler::UseSystemClock();
}

TEST(SidebarListboxViewTest, SelectAllOfTheEditMenuSelectsEveryOrdinaryRow) {
  MenuBarMain bar;
  SetApplicationMenuBar(&bar);
  ShownList s;
  // One of the ten rows becomes a header, which is why selecting all gives 9 below.
  s.list.SetRowIsHeader(0, true);
  QApplication::setActiveWindow(&s.view);
  s.view.setFocus();
  ASSERT_EQ(QApplication::focusWidget(), &s.view);
  MenuItemTQR* selectAll = bar.FindItem("EditSelectAll");

  // A list of one selected row at a time leaves the command to others.
  s.list.SetSelectedRowIndex(2);
  bar.Prepare();
  bar.Choose(selectAll);
  EXPECT_EQ(s.list.SelectedRowCount(), 1);

  s.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
  // Turned off by hand first, so that only Prepare can be what enables the item again.
  selectAll->setEnabled(false);
  bar.Prepare();
  EXPECT_TRUE(selectAll->isEnabled());
  int changes = 0;
  s.list.Events.SelectionChanged = [&] { ++changes; };
  bar.Choose(selectAll);
  EXPECT_EQ(s.list.SelectedRowCount(), 9);
  EXPECT_FALSE(s.list.RowSelectedAt(0));
  // Nine rows change state, but the owner is told once for the whole command.
  EXPECT_EQ(changes, 1);
  // The bar is a local of this test, so the application must let go of it before it is destroyed.
  SetApplicationMenuBar(nullptr);
}

TEST(SidebarListboxViewTest, ExpandingAddsChildRowsBelowAndCollapsingTakesThemAway) {
  ShownList s;
  s.list.RemoveAllRows();
  s.list.SetAllowExpandableRows(true);
  s.list.AddExpandableRowSmartTQR("parent", false, {}, nullptr, 0);
  s.list.AddRowWithColumnsTQR({"after", ""});
  // Rows added inside this handler go right under the expanded row, one indent deeper, and not to
  // the end of the list. That is how "child" and "inner" come to stand before "after".
  s.list.Events.RowExpanded = [&](int row) {
    if (s.list.CellTextAt(row, 0) == "parent") {
      s.list.AddRowWithColumnsTQR({"child", ""});
      s.list.AddExpandableRowSmartTQR("inner", false, QVariant("tag"), nullptr, 0);
    } else {
      s.list.AddRowWithColumnsTQR({"grandchild", ""});
    }
  };
  QList<int> collapsed;
  s.list.Events.RowCollapsed = [&](int row) { collapsed << row; };
  auto texts = [&] {
    QStringList all;
    for (int row = 0; row < s.list.RowCount(); ++row)
      all << QString("%1:%2").arg(s.list.CellTextAt(row, 0)).arg(s.list.RowIndentAt(row));
    return all;
  };

  // A press on the disclosure triangle expands.
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, QPoint(8, 11));
  EXPECT_EQ(texts(), QStringList({"parent:0", "child:1", "inner:1", "after:0"}));
  EXPECT_EQ(s.list.RowTagAt(2), QVariant("tag"));
  // Expanding from code raises the same event as a click: "inner" at row 2 takes the else branch
  // and gets "grandchild" at indent 2.
  s.list.SetRowExpandedAt(2, true);
  EXPECT_EQ(texts(), QStringList({"parent:0", "child:1", "inner:1", "grandchild:2", "after:0"}));

  // Selects "grandchild", two levels below the row about to be collapsed, so the collapse must
  // take the selection away too.
  s.list.SetSelectedRowIndex(3);
  int changes = 0;
  s.list.Events.SelectionChanged = [&] { ++changes; };
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, QPoint(8, 11));
  EXPECT_EQ(texts(), QStringList({"parent:0", "after:0"}));
  EXPECT_EQ(s.list.SelectedRowIndex(), -1);
  EXPECT_EQ(changes, 1);
  // Only the pressed row is reported; "inner" was expanded as well but goes away without an event
  // of its own.
  EXPECT_EQ(collapsed, QList<int>({0}));
}

}  // namespace

namespace {

TEST(SidebarListboxViewTest, RowsAddedAndRemovedInABatchKeepOrderSelectionAndScrollRange) {
  ShownList s;
  int changes = 0;
  s.list.Events.SelectionChanged = [&] { ++changes; };
  // The batch goes in before the row that held index 1: the new rows take 1 to 3 and "beta" moves
  // to 4.
  s.list.AddRowsAtBase(1, {"one", "two", "three"});
  ASSERT_EQ(s.list.RowCount(), 13);
  EXPECT_EQ(s.list.CellTextAt(0, 0), "alpha");
  EXPECT_EQ(s.list.CellTextAt(1, 0), "one");
  EXPECT_EQ(s.list.CellTextAt(3, 0), "three");
  EXPECT_EQ(s.list.CellTextAt(4, 0), "beta");
  EXPECT_EQ(s.list.LastAddedRowIndex(), 3);
  // The scroll bar reaches the last row of the grown list.
  const int shown = s.list.Height() / s.list.DefaultRowHeight();
  EXPECT_EQ(s.view.verticalScrollBar()->maximum(), 13 - shown + 1);
  // With 13 rows, 14 is one too far. An index equal to the row count is still valid, as the calls
  // with 10 at the end show.
  EXPECT_THROW(s.list.AddRowsAtBase(14, {"late"}), OutOfBoundsException);
  EXPECT_THROW(s.list.RemoveRowsFromBase(14), OutOfBoundsException);
  EXPECT_EQ(s.list.RowCount(), 13);

  // Cutting the list's end drops the selected rows with it, told once.
  s.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
  s.list.SetRowSelectedAt(2, true);
  // Row 11 lies in the part that is cut and row 2 does not, so exactly one of the two selections
  // must survive.
  s.list.SetRowSelectedAt(11, true);
  // Selecting the rows may have raised events already; only those of the cut are to be counted.
  changes = 0;
  s.list.RemoveRowsFromBase(10);
  ASSERT_EQ(s.list.RowCount(), 10);
  EXPECT_EQ(s.list.CellTextAt(9, 0), "eta");
  EXPECT_EQ(s.list.SelectedRowCount(), 1);
  EXPECT_TRUE(s.list.RowSelectedAt(2));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(s.view.verticalScrollBar()->maximum(), 10 - shown + 1);
  // Nothing to cut at the end, and nothing to add, change nothing.
  s.list.RemoveRowsFromBase(10);
  s.list.AddRowsAtBase(10, {});
  EXPECT_EQ(s.list.RowCount(), 10);
  EXPECT_EQ(changes, 1);
}

TEST(SidebarListboxViewTest, AListOpenedBeforeItShowsKeepsTheRowsAddedSince) {
  SidebarListbox list;
  SidebarListboxView view(list);
  int openings = 0;
  list.Events.Opening = [&] { ++openings; };
  // Raises Opening before the view is ever shown; the count must still be 1 after show.
  view.Open();
  EXPECT_EQ(openings, 1);
  list.AddRowWithColumnsTQR({"alpha"});
  list.SetRowTagAt(0, "kept");
  // Showing it later opens nothing again: the row's record stays.
  view.show();
  EXPECT_EQ(openings, 1);
  EXPECT_EQ(list.RowTagAt(0).toString(), "kept");
}

}  // namespace
