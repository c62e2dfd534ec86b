/*
 * Checks the behaviour of the sidebar list apart from painting: rows and their tags, sorting,
 * column widths, selection, keys, mouse, wheel and scrolling. The tests drive the list through its
 * public calls and its Event_ methods, as a window would, then read back its state or count the
 * callbacks set on its Events. Most of them start from a small fixture whose row height, size and
 * keyboard state make positions easy to work out by hand. Tests that replace the clock or the
 * application font change state shared by the whole process and put it back at their end.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <functional>

#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "ui/controls/SidebarListbox.h"

namespace {

// A list of rows "a".."e" in two columns, 200 x 110 points, rows 22 high.
struct Fixture {
  SidebarListbox list;
  // The modifier keys the list sees as held down; tests set it directly before they send a key or
  // a drag.
  Qt::KeyboardModifiers keys;
  Fixture(int rows = 5) {
    // The callback holds the fixture's address, so a fixture must stay where it was built and not
    // be copied or moved.
    list.KeyboardState = [this] { return keys; };
    list.SetColumnCount(2);
    // 110 points hold exactly five rows of 22, the page size that the scrolling tests count with.
    list.SetSize(200, 110);
    for (int i = 0; i < rows; ++i)
      list.AddRowWithColumnsTQR({QString(QChar('a' + i)), QString::number(i)});
  }
};

// Everything kept for a row has to move together with it: text, tag, cell tags, alignment offset
// and header flag. The insertion at 0 shifts both rows down, and the removal at 0 must bring them
// back without mixing up their data.
TEST(SidebarListboxTest, InsertedRowsMoveRecordsTagsAndHeaderFlagsDown) {
  Fixture f(0);
  f.list.AddRowSmartTQR("first", true, "tag1", nullptr, 0);
  f.list.AddRowWithRowTagAndCellTagsTQR("second", 2, {"c0", "c1"});
  f.list.InsertRowSmartTQR(0, "new", false, "tag0", nullptr, 7);

  ASSERT_EQ(f.list.RowCount(), 3);
  EXPECT_EQ(f.list.CellTextAt(0, 0), "new");
  EXPECT_EQ(f.list.RowTagAt(0), QVariant("tag0"));
  EXPECT_EQ(f.list.CellAlignmentOffsetAt(0, 0), 7);
  EXPECT_FALSE(f.list.RowIsHeader(0));
  EXPECT_EQ(f.list.RowTagAt(1), QVariant("tag1"));
  EXPECT_TRUE(f.list.RowIsHeader(1));
  EXPECT_EQ(f.list.RowTagAt(2), QVariant(2));
  EXPECT_EQ(f.list.CellTagAt(2, 1), QVariant("c1"));
  // Only two cell tags were given, so the third is an invalid QVariant; reading it is allowed and
  // does not throw.
  EXPECT_FALSE(f.list.CellTagAt(2, 2).isValid());

  f.list.RemoveAt(0);
  EXPECT_EQ(f.list.RowTagAt(0), QVariant("tag1"));
  EXPECT_TRUE(f.list.RowIsHeader(0));
  EXPECT_EQ(f.list.CellTagAt(1, 0), QVariant("c0"));
}

// The header flag and the bold style of column 60 are one stored value: setting either shows in
// the other. It works with two columns because cells exist beyond the visible column count, so
// column 60 must not be used for ordinary bold text.
TEST(SidebarListboxTest, HeaderFlagLivesInColumn60WhateverTheColumnCount) {
  Fixture f;
  ASSERT_EQ(f.list.ColumnCount(), 2);
  f.list.SetRowIsHeader(1, true);
  EXPECT_TRUE(f.list.CellBoldAt(1, 60));
  f.list.SetCellBoldAt(2, 60, true);
  EXPECT_TRUE(f.list.RowIsHeader(2));
  EXPECT_EQ(f.list.RowTypeForIndex(2), 0);
  // The fixture has filled rows 0 to 4, so the new row is number 5.
  f.list.AddExpandableRowSmartTQR("x", false, {}, nullptr, 0);
  EXPECT_EQ(f.list.RowTypeForIndex(5), 1);
}

// A row takes 65 texts, columns 0 to 64. With 70 the five extra ones are dropped without an error,
// and an empty list of texts adds no row at all.
TEST(SidebarListboxTest, AddRowWithColumnsUsesAtMost65Texts) {
  struct Case {
    int texts;
    int rows;
    QString lastText;
  };
  for (const Case& c : {Case{0, 0, ""}, Case{65, 1, "t64"}, Case{70, 1, "t64"}}) {
    Fixture f(0);
    QStringList texts;
    for (int i = 0; i < c.texts; ++i) texts << QString("t%1").arg(i);
    f.list.AddRowWithColumnsTQR(texts);
    ASSERT_EQ(f.list.RowCount(), c.rows) << c.texts;
    // Column 64 can be read although the fixture shows two columns, because the texts are stored
    // whatever the column count is.
    if (c.rows) EXPECT_EQ(f.list.CellTextAt(0, 64), c.lastText);
  }
}

// Rows added as one change are the rows added one at a time with their tag
// and cell styles set after: at the end, and as the children of a row that
// is expanding, which go below it one level deeper.
TEST(SidebarListboxTest, RowsAddedAsOneChangeAreTheRowsAddedOneByOne) {
  // The third entry has no texts and must be skipped along with its tag and styles, so three rows
  // are added out of four.
  const QList<SidebarListboxRow> added = {
      {{"plain"}, {}, false, ListBoxModel::AlignDefault},
      {{"bold", "b1", "b2"}, "tagged", true, ListBoxModel::AlignLeft},
      {{}, "skipped", true, ListBoxModel::AlignRight},
      {{"right", "r1"}, 7, false, ListBoxModel::AlignRight},
  };
  const auto oneByOne = [&added](SidebarListbox& list) {
    for (const SidebarListboxRow& row : added) {
      if (row.texts.isEmpty()) continue;
      list.AddRowWithColumnsTQR(row.texts);
      // The index is asked for and not taken from the row count, because a row added while a
      // parent expands lands below that parent and not at the end.
      const int at = list.LastAddedRowIndex();
      list.SetRowTagAt(at, row.tag);
      for (int column = 0; column < list.ColumnCount(); ++column) {
        list.SetCellBoldAt(at, column, row.bold);
        list.SetCellAlignmentAt(at, column, row.alignment);
      }
    }
  };
  const auto asOne = [&added](SidebarListbox& list) { list.AddRowsWithColumnsTQR(added); };
  // Every row's texts, styles, tag, level and the last row added.
  const auto rows = [](SidebarListbox& list) {
    // Turns the whole list into text lines, so one comparison covers all rows and a failure shows
    // which one differs.
    QStringList lines;
    for (int row = 0; row < list.RowCount(); ++row) {
      QStringList cells;
      // One column more than the list has, which shows whether one of the two ways also styles a
      // cell that the other leaves alone.
      for (int column = 0; column < 4; ++column)
        cells << QString("%1/%2/%3")
                     .arg(list.CellTextAt(row, column))
                     .arg(list.CellBoldAt(row, column))
                     .arg(list.CellAlignmentAt(row, column));
      lines << cells.join(',') + QString(" tag=%1 indent=%2 type=%3")
                                     .arg(list.RowTagAt(row).toString())
                                     .arg(list.RowIndentAt(row))
                                     .arg(list.RowTypeForIndex(row));
    }
    return lines << QString("last=%1").arg(list.LastAddedRowIndex());
  };
  for (const bool expanding : {false, true}) {
    SCOPED_TRACE(expanding ? "children of an expanding row" : "at the end");
    QStringList results[2];
    int made = 0;
    // Each lambda has a type of its own, so both are wrapped in std::function to fit into one
    // loop. The first pass fills results[0], the row-by-row reference.
    for (const auto& add : {std::function<void(SidebarListbox&)>(oneByOne),
                            std::function<void(SidebarListbox&)>(asOne)}) {
      Fixture f(2);
      f.list.SetColumnCount(3);
      // The parent becomes row 2 and "after" row 3. The rows are added inside the RowExpanded
      // handler, so they must go in between these two.
      if (expanding) {
        f.list.AddExpandableRow("parent");
        f.list.AddRowWithColumnsTQR({"after"});
        f.list.Events.RowExpanded = [&](int) { add(f.list); };
        f.list.SetRowExpandedAt(2, true);
      } else {
        add(f.list);
      }
      results[made++] = rows(f.list);
    }
    EXPECT_EQ(results[1], results[0]);
    // Guards against two results that agree because both are wrong: the rows there before, 4 or 2,
    // plus three added ones and the closing line with the last index.
    EXPECT_EQ(results[0].size(), (expanding ? 4 : 2) + 3 + 1);
  }
}

// Bad indices come in two kinds. Calls that read or change stored data throw, while the questions
// about header, bounds and indent answer false or 0, so these can be asked without a check
// beforehand.
TEST(SidebarListboxTest, BadIndicesRaiseOutOfBoundsAndChangeNothing) {
  Fixture f;
  // 5 is the first index past the five rows, and 65 is the first past the columns.
  for (int bad : {-1, 5, 65, 1000000}) {
    EXPECT_THROW(f.list.RowTagAt(bad), OutOfBoundsException) << bad;
    EXPECT_THROW(f.list.SetRowLevelTQR(bad, 1), OutOfBoundsException) << bad;
    // Inserting at 5 is valid, since it appends after the last row, so that one value is raised to
    // 6 to make it bad for insertion too.
    EXPECT_THROW(f.list.InsertRowSmartTQR(bad + (bad == 5), "x", false, {}, nullptr, 0),
                 OutOfBoundsException)
        << bad;
    EXPECT_THROW(f.list.RemoveAt(bad), OutOfBoundsException) << bad;
    EXPECT_FALSE(f.list.RowIsHeader(bad)) << bad;
    EXPECT_FALSE(f.list.RowInBounds(bad)) << bad;
    EXPECT_FALSE(f.list.CellInBounds(0, bad)) << bad;
    EXPECT_EQ(f.list.AbsoluteCellIndentTQR(bad, 0), 0) << bad;
  }
  for (int badColumn : {-1, 65, 1000000}) {
    EXPECT_THROW(f.list.CellTagAt(0, badColumn), OutOfBoundsException) << badColumn;
    EXPECT_THROW(f.list.SetCellCheckboxValueAt(0, badColumn, true), OutOfBoundsException);
  }
  EXPECT_EQ(f.list.RowCount(), 5);
  EXPECT_THROW(f.list.SetColumnCount(0), OutOfBoundsException);
  EXPECT_EQ(f.list.ColumnCount(), 2);

  SidebarListbox empty;
  EXPECT_FALSE(empty.RowInBounds(0));
  EXPECT_EQ(empty.SelEndIndex(), -1);
  // Selecting a row that does not exist ends with nothing selected and does not throw, unlike the
  // indexed calls above.
  empty.SetSelectedRowIndex(3);
  EXPECT_EQ(empty.SelectedRowIndex(), -1);
  EXPECT_NO_THROW(empty.RemoveAllRows());
}

// Each row carries its old position twice, in its text and in its row tag, so the check after
// sorting finds rows whose tag did not travel with them. Equal values must keep their order: with
// 10, 9, 100, 9 the two nines stay as r1, r3, before r0 and r2.
TEST(SidebarListboxTest, SortingMovesRowsWithTagsAndIsStable) {
  // The values go into column 1 as texts or as cell tags; the expected order names the rows by
  // their position before sorting.
  struct Case {
    const char* name;
    bool byTag;
    std::vector<QVariant> values;  // cell texts, or tags when byTag
    QStringList expected;          // column 0 texts after sorting
  };
  const std::vector<Case> cases = {
      {"numbers as numbers", false, {"10", "9", "100", "9"}, {"r1", "r3", "r0", "r2"}},
      {"texts through the base", false, {"b", "A", "c", "a"}, {"r1", "r3", "r0", "r2"}},
      {"numeric tags", true, {10, 9.5, "100", QVariant()}, {"r3", "r1", "r0", "r2"}},
      {"a text tag beside a number counts as 0",
       true,
       {"abc", 5, "-1", "ABC"},
       {"r2", "r0", "r3", "r1"}},
      {"two text tags compare as texts", true, {"b", "A", "c", "a"}, {"r1", "r3", "r0", "r2"}},
      {"dates after others",
       true,
       {QDateTime(QDate(2026, 1, 2), QTime(0, 0)), 5, QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
        true},
       {"r2", "r0", "r1", "r3"}},
  };
  for (const Case& c : cases) {
    Fixture f(0);
    f.list.CompareRowsCellTag = c.byTag;
    for (int i = 0; i < int(c.values.size()); ++i) {
      // When tags are compared the texts are all alike, so they cannot decide the order by
      // accident.
      const QString text = c.byTag ? "same" : c.values[i].toString();
      f.list.AddRowWithColumnsTQR({QString("r%1").arg(i), text});
      if (c.byTag) f.list.SetCellTagAt(i, 1, c.values[i]);
      f.list.SetRowTagAt(i, i);
    }
    f.list.SetSortingColumn(1);
    f.list.Sort();
    QStringList order;
    for (int i = 0; i < f.list.RowCount(); ++i) {
      order << f.list.CellTextAt(i, 0);
      // Cuts the r off the text and compares the number left with the tag: "r2" must still have
      // tag 2.
      EXPECT_EQ(f.list.RowTagAt(i), QVariant(order.last().mid(1).toInt())) << c.name;
    }
    EXPECT_EQ(order, c.expected) << c.name;
  }
}

TEST(SidebarListboxTest, OwnerComparisonWinsAndHeaderPressSortsOnce) {
  Fixture f;
  int asked = 0;
  // The handler returns true to say that its result counts. It compares b with a, so the rows come
  // out in descending order although the list itself sorts ascending.
  f.list.Events.RowComparison = [&](int a, int b, int, int& result) {
    ++asked;
    result = f.list.CellTextAt(b, 0).compare(f.list.CellTextAt(a, 0));  // descending
    return true;
  };
  f.list.PressHeader(0);
  EXPECT_GT(asked, 0);
  EXPECT_EQ(f.list.CellTextAt(0, 0), "e");
  // Set back to zero so the count covers the second press alone.
  asked = 0;
  f.list.PressHeader(0);  // already the sort column: nothing
  EXPECT_EQ(asked, 0);
}

TEST(SidebarListboxTest, ColumnCountShrinkClearsSortAndHeading) {
  Fixture f;
  f.list.SetColumnCount(4);
  f.list.SetSortingColumn(3);
  EXPECT_EQ(f.list.SortColumnBase(), 3);
  f.list.SetSortingColumn(9);  // beyond the columns
  EXPECT_EQ(f.list.SortColumnBase(), -1);
  // Heading 3 exists while there are four columns; after shrinking to two it must read -1 and not
  // point past the last column.
  f.list.SetHeadingIndex(3);
  f.list.SetColumnCount(2);
  EXPECT_EQ(f.list.SortColumnBase(), -1);
  EXPECT_EQ(f.list.PressedHeaderBase(), -1);
}

// The list is 300 wide. In "50%,*,2*" half goes to the first column and the other 150 are shared
// one to two, 50 and 100. A width that is missing or cannot be read takes what is left, 180 beside
// 120 and 240 beside 60, and a star gets 0 when the fixed widths already exceed the list.
TEST(SidebarListboxTest, ColumnWidthsTextLaysOutColumns) {
  struct Case {
    QString text;
    int columns;
    QString actual;
  };
  const std::vector<Case> cases = {
      {"100,*", 2, "100,200"}, {"", 3, "100,100,100"}, {"50%,*,2*", 3, "150,50,100"},
      {"120", 2, "120,180"},   {"400,*", 2, "400,0"},  {"junk,60", 2, "240,60"},
  };
  for (const Case& c : cases) {
    SidebarListbox list;
    list.SetColumnCount(c.columns);
    list.SetSize(300, 100);
    list.SetColumnWidths(c.text);
    EXPECT_EQ(list.GetActualColumnWidths(0), c.actual) << c.text.toStdString();
  }
  SidebarListbox list;
  list.SetColumnCount(2);
  list.SetSize(300, 100);
  // The star would get 10 points beside 290, so the minimum raises it to 30 and the columns
  // together become wider than the list.
  list.SetColumnMinWidthActual(1, 30);
  list.SetColumnWidths("290,*");
  EXPECT_EQ(list.GetActualColumnWidths(0), "290,30");
  EXPECT_EQ(list.GetActualColumnWidths(100), "290,100");
}

// Header rows can never stay selected, whichever way the selection is made: a single one is
// refused without an event, and one that joins a multiple selection is taken out while the others
// stay.
TEST(SidebarListboxTest, SelectionRefusesAndDropsHeaderRows) {
  Fixture f;
  int changes = 0;
  f.list.Events.SelectionChanged = [&] { ++changes; };
  f.list.SetRowIsHeader(0, true);
  f.list.SetRowIsHeader(2, true);
  f.list.SetSelectedRowIndex(2);
  EXPECT_EQ(f.list.SelectedRowIndex(), -1);
  EXPECT_EQ(changes, 0);

  f.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
  f.list.SetSelectedRowIndex(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.list.LastListIndex(), 1);
  f.list.SetRowSelectedAt(2, true);  // a header joining ordinary rows is taken out
  EXPECT_FALSE(f.list.RowSelectedAt(2));
  EXPECT_TRUE(f.list.RowSelectedAt(1));

  EXPECT_TRUE(f.list.EditSelectAll_Action());
  // Five rows less the headers 0 and 2 leaves rows 1, 3 and 4.
  EXPECT_EQ(f.list.SelectedRowCount(), 3);
  EXPECT_FALSE(f.list.RowSelectedAt(0));
  EXPECT_EQ(f.list.SelEndIndex(), 4);

  // Only header rows selected: the first ordinary row when a selection is required.
  f.list.SetRequiresSelection(true);
  // Row 0 is a header, so the selection moves on to row 1, the first ordinary one. Without the
  // requirement, the same kind of call a few lines below ends with nothing selected.
  f.list.SetSelectedRowIndexBase(0);
  EXPECT_EQ(f.list.SelectedRowIndex(), 1);
  f.list.SetRequiresSelection(false);
  f.list.SetSelectedRowIndexBase(2);
  EXPECT_EQ(f.list.SelectedRowIndex(), -1);
}

// While paused, neither the event nor LastListIndex follows the selection. The list is paused
// twice and resumed once, and after the explicit execute the owner must have heard of the change
// exactly once.
TEST(SidebarListboxTest, SuspendedSelectionEventsAreHeldBack) {
  Fixture f;
  int changes = 0;
  f.list.Events.SelectionChanged = [&] { ++changes; };
  f.list.SelectionChangedPause();
  f.list.SelectionChangedPause();
  f.list.SetSelectedRowIndex(3);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(f.list.LastListIndex(), -1);
  f.list.SelectionChangedResume();
  f.list.SelectionChangedExecute();
  EXPECT_EQ(changes, 1);
}

// A text matches a number only if it reads as one: " 12.0" equals 12, but "abc" does not equal 0,
// although sorting counts such a text as 0. A missing tag equals another missing tag and not 0.
TEST(SidebarListboxTest, TextTagsMatchNumbersOnlyWhenNumeric) {
  struct Case {
    QVariant a;
    QVariant b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"abc", 0, false},      {"12", 12, true},
      {" 12.0", 12, true},    {12, 12.0, true},
      {"abc", "abc", true},   {"abc", "ABC", false},
      {QVariant(), 0, false}, {QVariant(), QVariant(), true},
      {true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SidebarListbox::TagsEqual(c.a, c.b), c.equal) << c.a.toString().toStdString();
    // Asked the other way round as well, since the result must not depend on which side the text
    // is.
    EXPECT_EQ(SidebarListbox::TagsEqual(c.b, c.a), c.equal) << c.b.toString().toStdString();
  }
  Fixture f;
  f.list.SetRowTagAt(0, "abc");
  // Row 0 comes first and has the tag "abc". If that text were taken as 0, the search would stop
  // there and not at row 3.
  f.list.SetRowTagAt(3, 0);
  f.list.SetListboxSelection(0, {}, -1);
  EXPECT_EQ(f.list.SelectedRowIndex(), 3);
  f.list.SetRowIsHeader(1, true);
  f.list.SetRowTagAt(1, "x");
  f.list.SetRowTagAt(4, "x");
  f.list.SetListboxSelection("x", 0, 2);  // a header match ends the search
  EXPECT_EQ(f.list.SelectedRowIndex(), 3);
  // No row has the tag, so the row number given as the last argument is selected.
  f.list.SetListboxSelection("none", "none", 2);
  EXPECT_EQ(f.list.SelectedRowIndex(), 2);
}

// The list receives arrow keys as one-character strings holding a control code; in the test below
// 31 moves down and 30 up.
QString Arrow(int code) { return QString(QChar(code)); }

// Rows 0 to 7 with a header at 2, so each step between 1 and 3 has to jump over it in both
// directions.
TEST(SidebarListboxTest, ArrowKeysPassHeaderRowsAndNeverScrollNegative) {
  Fixture f(8);
  f.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
  f.list.SetRowIsHeader(2, true);
  f.list.SetSelectedRowIndex(1);
  EXPECT_TRUE(f.list.Event_KeyDown(Arrow(31)));
  EXPECT_EQ(f.list.SelectedRowIndex(), 3);
  EXPECT_TRUE(f.list.Event_KeyDown(Arrow(30)));
  EXPECT_EQ(f.list.SelectedRowIndex(), 1);
  EXPECT_TRUE(f.list.Event_KeyDown(Arrow(30)));
  EXPECT_EQ(f.list.SelectedRowIndex(), 0);
  EXPECT_TRUE(f.list.Event_KeyDown(Arrow(30)));  // at the top: nothing
  EXPECT_EQ(f.list.SelectedRowIndex(), 0);

  // Shift+Down with five rows in view would put the scroll position at -3.
  f.keys = Qt::ShiftModifier;
  // Extends the selection from row 0 to row 1. Bringing row 1 to the bottom of the page would mean
  // 1 - 5 + 1 = -3, which has to become 0.
  EXPECT_TRUE(f.list.Event_KeyDown(Arrow(31)));
  EXPECT_EQ(f.list.SelectedRowCount(), 2);
  EXPECT_EQ(f.list.ScrollPosition(), 0);
  f.list.SetSelectedRowIndex(5);
  // Shift is still held, so the selection grows from 5 to 7. Keeping row 7 as the last of five in
  // view gives 7 - 5 + 1 = 3.
  for (int i = 0; i < 2; ++i) f.list.Event_KeyDown(Arrow(31));
  EXPECT_EQ(f.list.SelEndIndex(), 7);
  EXPECT_EQ(f.list.ScrollPosition(), 3);

  // An owner that answers true has used up the key, so the list must not move the selection any
  // more.
  f.list.Events.KeyDown = [](const QString&) { return true; };
  f.keys = {};
  f.list.SetSelectedRowIndex(4);
  f.list.Event_KeyDown(Arrow(31));
  EXPECT_EQ(f.list.SelectedRowIndex(), 4);
}

// Typed letters add up to a search text while they follow each other quickly, and a pause of 60
// ticks, one second, starts a new one. The manual clock makes these gaps exact, so the test
// neither waits nor depends on the speed of the machine.
TEST(SidebarListboxTest, TypeToSelectFollowsTheTickClock) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  Fixture f(0);
  f.list.SearchOnKeydown = true;
  for (const char* name : {"alpha", "dial", "diamond", "dim", "Header"})
    f.list.AddRowWithColumnsTQR({name});
  f.list.SetRowIsHeader(4, true);
  clock.Advance(2000);
  // The steps build on each other, since both the typed text and the selection carry over. "dia"
  // still fits "dial" in row 1, and the following m makes "diam", which moves the selection to
  // "diamond" in row 2.
  struct Step {
    qint64 afterMs;
    QString key;
    bool answer;
    int selected;
  };
  const std::vector<Step> steps = {
      {0, "d", true, 1},       // "d"
      {500, "i", true, 1},     // 30 ticks later: "di"
      {500, "a", true, 1},     // "dia"
      {200, "m", true, 2},     // "diam"
      {100, "M", false, 2},    // same letter within 20 ticks: ignored
      {1000, "h", false, -1},  // 60 ticks later: "h" matches only the header row
      {1000, "D", true, 1},    // case does not matter
      {0, "\r", false, 1},     // control keys never search
  };
  for (const Step& s : steps) {
    // The time passes before the key arrives, so each gap is the one between this key and the one
    // before.
    clock.Advance(s.afterMs);
    EXPECT_EQ(f.list.Event_KeyDown(s.key), s.answer) << s.key.toStdString();
    EXPECT_EQ(f.list.SelectedRowIndex(), s.selected) << s.key.toStdString();
  }
  EXPECT_FALSE(f.list.Event_KeyDown("x", Qt::ControlModifier));
  EXPECT_EQ(f.list.SelectedRowIndex(), 1);
  // The clock is shared by the process. The checks above are EXPECT and not ASSERT, so a failing
  // one does not return early and leave the manual clock to later tests.
  Scheduler::UseSystemClock();
}

// The clickable zone is worked out from the size of the check box image. With an image 14 points
// high and wide it runs from x 4 to 22 and from y 4 to 18, both ends included, and the cases probe
// just inside and just outside of these borders.
TEST(SidebarListboxTest, CheckBoxZoneComesFromTheCheckBoxImage) {
  Fixture f;
  f.list.SetCellHasCheckBoxTQR(0, 1, true);
  std::vector<std::pair<int, int>> actions;
  f.list.Events.CellAction = [&](int r, int c) { actions.push_back({r, c}); };
  int pressed = 0;
  // The comma counts the press and then returns true. A press on the box must not arrive here, and
  // one beside it must not reach CellAction.
  f.list.Events.CellPressed = [&](int, int, int, int) { return ++pressed, true; };
  const auto box = f.list.GetCheckboxImage(false);
  const int w = static_cast<int>(box->WidthTQR());
  const int h = static_cast<int>(box->HeightTQR());
  // The image is centred in the 22-point row.
  const int top = (22 - h) / 2;
  ASSERT_GT(w, 0);
  struct Case {
    int x;
    int y;
    bool onBox;
  };
  // The cell indent is 4; the zone runs to 4 + 4 + w.
  for (const Case& c :
       {Case{4, top, true}, Case{8 + w, top + h, true}, Case{3, top, false},
        Case{9 + w, top, false}, Case{5, top - 1, false}, Case{5, top + h + 1, false}}) {
    actions.clear();
    pressed = 0;
    // Read anew for each case because every hit flips the value, so the starting state depends on
    // the cases before.
    const bool before = f.list.CellCheckBoxValueBase(0, 1);
    EXPECT_TRUE(f.list.Event_CellPressed(0, 1, c.x, c.y));
    EXPECT_EQ(actions.size(), c.onBox ? 1u : 0u) << c.x << "," << c.y;
    EXPECT_EQ(pressed, c.onBox ? 0 : 1) << c.x << "," << c.y;
    EXPECT_EQ(f.list.CellCheckBoxValueBase(0, 1), c.onBox ? !before : before);
  }
  EXPECT_EQ(f.list.AbsoluteCellExtrasWidthTQR(0, 1), w + 4);
  // The indent of 4, the image, and a gap of 4 before the text.
  EXPECT_EQ(f.list.AbsoluteCellTextIndentTQR(0, 1), 4 + w + 4);
}

// The border of column 0 is at x 80. A press 1 point away starts resizing and is kept from the
// owner, while 3 points away is too far and goes to the owner as an ordinary press.
TEST(SidebarListboxTest, ResizingFromRowsFollowsThePointer) {
  Fixture f;
  f.list.SetColumnWidths("80,*");
  f.list.SetAllowResizableColumns(true);
  f.list.SetAllowResizableColumnsFromRows(true);
  f.list.SetColumnMinWidthActual(0, 30);
  int ownerDowns = 0;
  f.list.Events.MouseDown = [&](int, int, int, int, int) { return ++ownerDowns, false; };
  EXPECT_FALSE(f.list.Event_MouseDown(77, 30));  // 3 points from the border
  EXPECT_EQ(ownerDowns, 1);
  EXPECT_TRUE(f.list.Event_MouseDown(79, 30));  // 1 point from the border
  EXPECT_EQ(ownerDowns, 1);
  // The pointer grabbed the border 1 point to its left and keeps that distance, so 120 gives a
  // width of 121.
  f.list.Event_MouseDrag(120, 30);
  EXPECT_EQ(f.list.ColumnWidthActual(0), 121);
  f.list.Event_MouseDrag(0, 30);
  EXPECT_EQ(f.list.ColumnWidthActual(0), 30);  // not below the minimum
  f.list.Event_MouseUp(0, 30);
  // Row 70 / 22 = 3 is under the pointer. Without the release just before, this drag would still
  // change the column.
  f.list.Event_MouseDrag(10, 70);  // no longer resizing: selects instead
  EXPECT_EQ(f.list.ColumnWidthActual(0), 30);
  EXPECT_EQ(f.list.SelectedRowIndex(), 3);
}

TEST(SidebarListboxTest, ShiftDragExtendsFromTheSelectionOrFromTheTop) {
  struct Case {
    const char* name;
    int selected;  // -1: nothing
    int targetRow;
    std::vector<int> expected;
  };
  // Row 1 is a header row in every case; rows are 22 points high.
  const std::vector<Case> cases = {
      {"nothing selected: from the top", -1, 3, {0, 2, 3}},
      {"downwards", 2, 4, {2, 3, 4}},
      {"upwards, past the header", 3, 0, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
    f.list.SetRowIsHeader(1, true);
    // Selected before Shift goes down, so this row is the fixed end from which the drag extends.
    f.list.SetSelectedRowIndex(c.selected);
    f.keys = Qt::ShiftModifier;
    // Five points into the target row: row 3 gives y 71. The drag is sent without a press before
    // it, so the start of the range has to come from the selection.
    f.list.Event_MouseDrag(10, c.targetRow * 22 + 5);
    std::vector<int> selected;
    for (int row = 0; row < f.list.RowCount(); ++row)
      if (f.list.RowSelectedAt(row)) selected.push_back(row);
    EXPECT_EQ(selected, c.expected) << c.name;
  }
}

// Twenty rows with five in view stop at 16, one further than 20 - 5, and not at the last row.
// Lists that fit their height or width do not move, and large steps back end at 0.
TEST(SidebarListboxTest, WheelScrollsWithinLimitsAndNeverBelowZero) {
  struct Case {
    int rows;
    int start;
    int deltaY;
    int deltaX;
    int expectedY;
    int expectedX;
  };
  // 5 rows fit (110 / 22); columns are 100 + 100 in a 200-point list.
  const std::vector<Case> cases = {
      {20, 0, 3, 0, 3, 0}, {20, 14, 5, 0, 16, 0}, {20, 3, -10, 0, 0, 0},
      {3, 0, 1, 0, 0, 0},  {3, 0, -2, 0, 0, 0},   {20, 0, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    Fixture f(c.rows);
    f.list.SetScrollPosition(c.start);
    EXPECT_TRUE(f.list.Event_MouseWheel(0, 0, c.deltaX, c.deltaY));
    EXPECT_EQ(f.list.ScrollPosition(), c.expectedY) << c.rows << " " << c.deltaY;
    EXPECT_EQ(f.list.ScrollPositionX(), c.expectedX);
  }
  Fixture wide(3);
  wide.list.SetColumnWidths("300,*");
  wide.list.Event_MouseWheel(0, 0, 3, 0);
  // Three steps sideways of 22 points each. Ten more would pass the end, so the position stops
  // where the last column meets the right edge of the list.
  EXPECT_EQ(wide.list.ScrollPositionX(), 66);
  wide.list.Event_MouseWheel(0, 0, 10, 0);
  EXPECT_EQ(wide.list.ScrollPositionX(), wide.list.GetTotalColumnWidths() - 200);
}

TEST(SidebarListboxTest, VisibleRowCountAndScrollClamp) {
  Fixture f(10);
  EXPECT_EQ(f.list.VisibleRowCountTQR(), 5);
  // Without a usable row height no row counts as visible; zero must be caught before it is divided
  // by.
  for (int height : {0, -4}) {
    f.list.SetDefaultRowHeight(height);
    EXPECT_EQ(f.list.VisibleRowCountTQR(), 0) << height;
  }
  f.list.SetDefaultRowHeight(22);
  int updates = 0;
  f.list.Events.UpdateScrollbar = [&] { ++updates; };
  // Beyond the ten rows. The limit here is the row count itself, which is looser than the limit of
  // the wheel, where ten rows with five in view would stop at 6.
  f.list.SetScrollPosition(12);
  f.list.UpdateScrollbar();
  EXPECT_EQ(f.list.ScrollPosition(), 10);
  f.list.SetScrollPosition(-5);
  EXPECT_EQ(f.list.ScrollPosition(), 0);
  f.list.RemoveAllRows();
  EXPECT_EQ(f.list.ScrollPosition(), 0);
  EXPECT_EQ(f.list.RowCount(), 0);
  // One event from UpdateScrollbar and one from emptying the list; setting the position raises
  // none.
  EXPECT_EQ(updates, 2);
}

// Opening starts the records afresh, so a tag set earlier is gone, and takes over font and size
// for the cells. The owner's Opening handler comes last and therefore finds the list ready.
TEST(SidebarListboxTest, OpeningReplacesRecordsAndRaisesOpeningLast) {
  SidebarListbox list;
  list.AddRowBase("initial");
  list.SetRowTagAt(0, "old");
  list.SetHasHeader(true);
  list.SetFontName("Sans");
  // 12.9 becomes 12 for the cells: the fraction is cut off and not rounded.
  list.SetFontSizeBase(12.9);
  QStringList order;
  list.Events.UpdateScrollbar = [&] { order << "UpdateScrollbar"; };
  list.Events.Opening = [&] { order << "Opening"; };
  list.Event_Opening();
  EXPECT_FALSE(list.RowTagAt(0).isValid());
  EXPECT_EQ(list.ColumnMinWidthActual(0), 20);
  EXPECT_EQ(list.CellTextFont(), "Sans");
  EXPECT_EQ(list.CellFontSize(), 12);
  EXPECT_EQ(order, QStringList({"UpdateScrollbar", "Opening"}));
}

TEST(SidebarListboxTest, RowPictureIsAskedForUntilSupplied) {
  Fixture f;
  int asked = 0;
  auto picture = f.list.GetCheckboxImage(true);
  f.list.Events.RowPictureRequested = [&](int) -> PictureTQRRef {
    // Supplies nothing the first time and a picture from then on. The third read must return the
    // picture without asking again, which leaves the count at two.
    return ++asked > 1 ? picture : nullptr;
  };
  EXPECT_EQ(f.list.RowPictureRetina(0), nullptr);
  EXPECT_EQ(f.list.RowPictureRetina(0), picture);
  EXPECT_EQ(f.list.RowPictureRetina(0), picture);
  EXPECT_EQ(asked, 2);
}

TEST(SidebarListboxTest, RowMovesAcrossHeaderRowsAreRefused) {
  Fixture f;
  int beeps = 0;
  f.list.Beep = [&] { ++beeps; };
  f.list.SetRowIsHeader(3, true);
  f.list.SetSelectedRowIndex(1);
  // Row 1 would have to pass the header at 3 to reach 4, so the move is refused: the call answers
  // true and beeps. Moving to 0 crosses no header, so the answer is false and there is no second
  // beep.
  EXPECT_TRUE(f.list.Event_DragReorderRows(4, -1));
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(f.list.Event_DragReorderRows(0, -1));
  EXPECT_EQ(beeps, 1);

  f.list.SetAllowRowDragging(true);
  SidebarListboxDragItem item;
  EXPECT_TRUE(f.list.Event_DragRow(item, 1));
  // The dragged text is the row's cells joined by tabs.
  EXPECT_EQ(item.Text, "b\t1");
}

}  // namespace

namespace {

// A list in the system font measures its texts in the application's font,
// as it draws them, whatever size the desktop gives that font.
TEST(SidebarListboxTest, AdjustColumnWidthsMeasuresInTheApplicationsFont) {
  // The application font belongs to the whole process and is set back at the end; the checks in
  // between are EXPECT, so a failure does not skip that.
  const QFont saved = QGuiApplication::font();
  for (const int points : {6, 14, 20}) {
    QFont font = saved;
    font.setPointSize(points);
    // Set before the list is created, so everything the list measures belongs to this size.
    QGuiApplication::setFont(font);
    SidebarListbox list;
    list.SetColumnCount(2);
    list.SetHeaderAt(0, QStringLiteral("Refresh rate"));
    list.SetHeaderAt(1, QStringLiteral("x"));
    list.AddRowWithColumnsTQR({QStringLiteral("60 Hz"), QStringLiteral("Automatic selection")});
    list.Event_Opening();
    list.AdjustColumnWidths(true);
    // The header and the cells are drawn 4 points in from each edge.
    const QFontMetricsF metrics(font);
    // Column 0 is decided by its header and column 1 by its cell, so both sources of width are
    // covered.
    EXPECT_GE(list.ColumnWidthActual(0) - 8, metrics.horizontalAdvance("Refresh rate")) << points;
    EXPECT_GE(list.ColumnWidthActual(1) - 8, metrics.horizontalAdvance("Automatic selection"))
        << points;
  }
  QGuiApplication::setFont(saved);
}

// Called with false the columns may grow but not shrink; with true they are fitted to their
// contents in both directions. An owner's width replaces the measured one but stays subject to the
// column's minimum.
TEST(SidebarListboxTest, AdjustColumnWidthsFitsTextsAndAsksTheOwner) {
  Fixture f(0);
  f.list.SetColumnCount(3);
  f.list.SetColumnWidths("100,100,100");
  f.list.AddRowWithColumnsTQR({"a", QString(60, 'W'), "c"});
  f.list.SetColumnMinWidthActual(2, 70);
  f.list.Events.GetCustomCellWidth = [](int, int column, int& width) {
    // False leaves the other columns to the list's own measuring.
    if (column != 2) return false;
    width = 12;
    return true;
  };
  f.list.AdjustColumnWidths(false);
  EXPECT_EQ(f.list.ColumnWidthActual(0), 100);  // never narrowed without fitAll
  EXPECT_GT(f.list.ColumnWidthActual(1), 300);
  EXPECT_EQ(f.list.ColumnWidthActual(2), 100);
  f.list.AdjustColumnWidths(true);
  EXPECT_LT(f.list.ColumnWidthActual(0), 100);
  EXPECT_EQ(f.list.ColumnWidthActual(2), 70);  // the owner's 12, raised to the minimum

  SidebarListbox empty;
  empty.SetColumnWidths("40");
  empty.SetHeaderAt(0, QString(40, 'H'));
  empty.AdjustColumnWidths(false);
  // The long header alone does not widen a column of an empty list; it counts once true asks for a
  // full fit, below.
  EXPECT_EQ(empty.ColumnWidthActual(0), 40);
  empty.AdjustColumnWidths(true);
  EXPECT_GT(empty.ColumnWidthActual(0), 40);
}

// Works with 100000 rows, each with a text of 10000 characters, to show that sorting, scrolling,
// searching and clearing cope with such a list and keep the scroll position within the rows.
TEST(SidebarListboxTest, LargeListsAndLongTextsStayWithinLimits) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  SidebarListbox list;
  list.SetColumnCount(2);
  list.SearchOnKeydown = true;
  const QString longText = QString(10000, 'q');
  for (int i = 0; i < 100000; ++i) list.AddRowWithColumnsTQR({QString::number(i), longText});
  list.SetSortingColumn(0);
  list.SetSortAscending(false);
  list.Sort();
  EXPECT_EQ(list.CellTextAt(0, 0), "99999");
  EXPECT_EQ(list.CellTextAt(99999, 0), "0");
  list.SetScrollPosition(99990);
  // Fifty steps from 99990 would end at 100040, past the last row.
  list.Event_MouseWheel(0, 0, 0, 50);
  EXPECT_LE(list.ScrollPosition(), 100000);
  clock.Advance(5000);
  list.DefaultSearchColumn = 1;
  list.SetSortingColumn(1);
  // Every row matches in column 1, so the first one is chosen, and the capital letter finds the
  // small q.
  EXPECT_TRUE(list.Event_KeyDown("Q"));
  EXPECT_EQ(list.SelectedRowIndex(), 0);
  list.RemoveAllRows();
  EXPECT_EQ(list.ScrollPosition(), 0);
  Scheduler::UseSystemClock();
}

}  // namespace

namespace {

TEST(SidebarListboxTest, SelectAllIsOfferedOnlyToMultipleSelectionListsWithRows) {
  struct Case {
    int rows;
    bool multiple;
    bool offered;
  };
  for (const Case& c : {Case{2, true, true}, Case{0, true, false}, Case{2, false, false}}) {
    Fixture f(c.rows);
    if (c.multiple) f.list.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
    bool offered = false;
    f.list.EnableEditSelectAll = [&] { offered = true; };
    f.list.Event_MenuBarSelected();
    EXPECT_EQ(offered, c.offered) << c.rows << c.multiple;
    // The action answers by the selection type alone: an empty multiple-selection list does not
    // offer the command, yet the call still returns true.
    EXPECT_EQ(f.list.EditSelectAll_Action(), c.multiple);
  }
}

}  // namespace

namespace {

// An exception thrown by the owner's comparison must leave Sort with the rows in their old order
// and not half sorted, and the list must be able to sort again afterwards.
TEST(SidebarListboxTest, AFailingComparisonLeavesTheRowsInPlace) {
  Fixture f;
  f.list.SetSortingColumn(1);
  f.list.SetSortAscending(false);
  int calls = 0;
  f.list.Events.RowComparison = [&](int, int, int, int&) -> bool {
    // Ordering five rows takes at least four comparisons, so the third call is reached. The false
    // returned before it hands the comparison back to the list.
    if (++calls == 3) throw InvalidArgumentException("no order");
    return false;
  };
  EXPECT_THROW(f.list.Sort(), InvalidArgumentException);
  EXPECT_EQ(f.list.CellTextAt(0, 0), "a");
  f.list.Events.RowComparison = nullptr;
  f.list.Sort();  // numbers in column 1, descending
  EXPECT_EQ(f.list.CellTextAt(0, 0), "e");
}

}  // namespace
