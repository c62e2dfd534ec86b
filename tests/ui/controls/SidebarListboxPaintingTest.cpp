/*
 * Checks how a sidebar list paints its cells, in two ways: by painting into a QImage and reading
 * pixels back, and by running the list's painters on a recorder whose text log of drawing
 * operations is compared line by line. The fixture builds one list and puts a simulated colour
 * table in the platform's place, which the tests switch between light and dark while the list
 * stays the same. Because list and table keep their settings within a test, each loop sets style,
 * focus and appearance again before it paints. The last test leaves the list out and checks how
 * the QPainter-backed graphics cuts text.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "platform/colors/SystemColors.h"
#include "support/RecordingListGraphics.h"
#include "ui/controls/ListGraphics.h"
#include "ui/controls/SidebarListbox.h"

namespace {

// QColor::name() gives #rrggbb and drops the alpha, so comparisons made through it say nothing
// about transparency.
QString Name(const QColor& c) { return c.name(); }

// A list of five rows in three 100-point columns, 22 points high, row 1
// selected, row 3 a header row; the colours from the simulated tables.
class ListPainting : public ::testing::Test {
 protected:
  // Runs before each test. The colour table is installed before the list is filled, and the list
  // has the focus, so row 1 starts out in its active selection colour.
  void SetUp() override {
    auto owned = std::make_unique<SimulatedSystemColors>();
    // The plain pointer has to be taken before the move, because afterwards the platform owns the
    // table and the local unique_ptr is null. The tests need the pointer to call UseDark.
    colors = owned.get();
    Platform::SetSystemColors(std::move(owned));
    list.SetColumnCount(3);
    list.SetColumnWidths("100,100,100");
    list.SetSize(300, 200);
    list.SetDefaultRowHeight(22);
    for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon"})
      list.AddRowWithColumnsTQR({name, "b", "c"});
    list.SetRowIsHeader(3, true);
    list.SetSelectedRowIndex(1);
    list.HasFocus = true;
  }
  // Installs a fresh table, so a dark setting made through UseDark does not outlast the test. From
  // here on the pointer in colors must not be used.
  void TearDown() override { Platform::SetSystemColors(std::make_unique<SimulatedSystemColors>()); }

  // Every cell of rows 0 to 6 (the last two below the rows) through the
  // list's own cell painting.
  QImage Render() {
    // Three columns of 100 points across and seven rows of 22 down, 300 x 154, at one pixel to the
    // point.
    QImage image(300, 7 * 22, QImage::Format_ARGB32);
    // No expected colour is magenta, so a cell that is left unpainted shows up as #ff00ff in a
    // failing comparison.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 3; ++column) {
        // Each cell gets its own graphics over its own rectangle. Row 3, column 1 covers the image
        // from 100,66 to 200,88, while the list paints it in coordinates that start at the cell's
        // corner.
        PainterListGraphics g(painter, QRectF(column * 100, row * 22, 100, 22));
        list.Event_CellBackgroundPaint(g, row, column);
      }
    }
    return image;
  }
  // Takes x across the whole image but y within the row: x 150, row 3, y 21 reads the pixel
  // 150,87, which is the bottom line of the header row in column 1.
  QString At(const QImage& image, int x, int row, int y) {
    return QColor(image.pixel(x, row * 22 + y)).name();
  }
  // Asks the table at the time of the call, so the answer follows the last UseDark.
  QString System(SystemColor role) { return colors->Color(role).name(); }

  // Borrowed from the platform, which owns the table; valid from SetUp until TearDown replaces it.
  SimulatedSystemColors* colors = nullptr;
  SidebarListbox list;
};

// Reads single pixels on and beside the expected lines, so a line that moves by one point fails.
// Column 0 ends at x 99, which makes 99 its edge and 98 the inner edge; x 299 is the end of the
// last column and must show the plain row colour.
TEST_F(ListPainting, StripedRowsInLightAndDarkReadAtTheirPixels) {
  list.SetBackgroundStyle(1);
  list.SetShowGridLines(true);
  // One pixel and the colour it must have in each appearance; x runs over the full width of the
  // row, y only within it.
  struct Probe {
    int row, x, y;
    const char* light;
    const char* dark;
  };
  // The simulated tables: even rows #ffffff / #1e1e1e, odd rows #f4f5f5 /
  // #2a2a2a, grid #1a1a1a in dark, selection #0063e1 / #0058d0.
  const Probe probes[] = {
      {0, 50, 11, "#ffffff", "#1e1e1e"},  {0, 50, 0, "#fefefe", "#1a1a1a"},  // top line
      {0, 50, 21, "#e8e9e8", "#1e1e1e"},   // bottom line, light only
      {0, 99, 11, "#fefefe", "#1a1a1a"},   // column edge
      {0, 98, 11, "#e8e9e8", "#1e1e1e"},   // inner column edge, light only
      {0, 299, 11, "#ffffff", "#1e1e1e"},  // the last column has no edge
      {1, 50, 0, "#0063e1", "#0058d0"},    // selected: no grid lines
      {1, 99, 11, "#0063e1", "#0058d0"},  {2, 50, 11, "#ffffff", "#1e1e1e"},
      {3, 50, 11, "#999999", "#444444"},  // header band
      {3, 150, 0, "#666666", "#666666"},  {3, 150, 21, "#666666", "#666666"},
      {3, 99, 11, "#999999", "#444444"},  // no column edge on a header
      {5, 50, 11, "#f4f5f5", "#2a2a2a"},  // below the rows, still striped
      {5, 50, 0, "#f5f7fb", "#1a1a1a"},   {5, 50, 21, "#e2e5e9", "#2a2a2a"},
      {5, 98, 11, "#e2e5e9", "#2a2a2a"},
  };
  // The list is not touched between the two passes, so the dark pass succeeds only if the colours
  // are looked up while painting and not kept from the light pass.
  for (const bool dark : {false, true}) {
    colors->UseDark(dark);
    const QImage image = Render();
    for (const Probe& p : probes)
      EXPECT_EQ(At(image, p.x, p.row, p.y), dark ? p.dark : p.light)
          << (dark ? "dark" : "light") << " row " << p.row << " at " << p.x << "," << p.y;
  }
}

// The selection turns inactive for either of two reasons, a lost focus or disabled enclosing
// controls, and each is tried with the other one in its active state. The second half reads the
// outline of a rounded bar that runs over all three columns.
TEST_F(ListPainting, StripedSelectionFollowsFocusAndRoundedBarsSpanTheRow) {
  list.SetBackgroundStyle(1);
  list.HasFocus = false;
  EXPECT_EQ(At(Render(), 50, 1, 11), System(SystemColor::InactiveSelectionHighlight));
  // The focus is given back first, so the inactive colour below can come only from the disabled
  // enclosing controls.
  list.HasFocus = true;
  list.EnclosingControlsEnabled = [] { return false; };
  EXPECT_EQ(At(Render(), 50, 1, 11), System(SystemColor::InactiveSelectionHighlight));
  // Enabled again before the rounded bar is rendered, since that bar is compared with the active
  // selection colour.
  list.EnclosingControlsEnabled = [] { return true; };

  list.SetRoundedRowCorners(true);
  const QImage image = Render();
  const QString bar = System(SystemColor::SelectionHighlight);
  const QString base = System(SystemColor::TableBackground);
  // Left corners in column 0, square in column 1, right corners in column 2.
  EXPECT_EQ(At(image, 0, 1, 11), base);
  // The point 1,0 lies outside the curve of the top left corner, while 2,11 at mid height is
  // already inside the bar.
  EXPECT_EQ(At(image, 1, 1, 0), base);
  EXPECT_EQ(At(image, 2, 1, 11), bar);
  // Points 100,0 and 199,21 are the top left and bottom right corners of column 1. Both must be
  // filled, otherwise the bar would show notches where the columns meet.
  EXPECT_EQ(At(image, 100, 1, 0), bar);
  EXPECT_EQ(At(image, 199, 1, 21), bar);
  EXPECT_EQ(At(image, 297, 1, 11), bar);
  EXPECT_EQ(At(image, 299, 1, 11), base);
  EXPECT_EQ(At(image, 299, 1, 0), base);
}

// Row 5 is the first one below the five rows of the list. It has to fall back to the stripe colour
// for odd rows, while rows 0 and 1 take the header band whether selected or not.
TEST_F(ListPainting, AllRowsAsHeaderStripesOnlyTheRowsOfTheList) {
  list.SetBackgroundStyle(6);
  const QImage image = Render();
  EXPECT_EQ(At(image, 50, 1, 11), "#999999");  // selected rows too
  EXPECT_EQ(At(image, 50, 0, 11), "#999999");
  EXPECT_EQ(At(image, 50, 5, 11), System(SystemColor::AlternatingRowOdd));
}

// The background painters of the other styles, as recorded operations.
TEST_F(ListPainting, EachStylePaintsItsRowKindsWithItsColours) {
  // Set once for all cases, as is the drag highlight on row 2 below; the loop changes only
  // appearance, focus and style.
  list.SetShowGridLines(true);
  // Row 2 is highlighted but not selected, which lets the cases tell the two apart: in style 2 it
  // is filled with #0076ff and the selected row 1 with #cbd0d9.
  list.SetHighlightRow(2);
  // The ops are the complete log in drawing order, so an extra operation fails as well as a
  // missing one. An empty list means the painter must draw nothing at all.
  struct Case {
    int style;
    int row;
    bool dark;
    bool focused;
    QStringList ops;
  };
  const QString focus = "#0063e1";  // the light table's selection highlight
  // What a selected row gets in the light table without focus; the dark unfocused case further
  // down expects #464646 instead.
  const QString inactive = "#dcdcdc";
  const Case cases[] = {
      {0, 0, false, true, {"rect 0 0 100 22 #ffffff"}},
      {0, 1, false, true, {"rect 0 0 100 22 " + focus}},
      {0, 1, false, false, {"rect 0 0 100 22 " + inactive}},
      {0, 3, false, true, {}},
      {0, 6, false, true, {}},
      {2, 0, false, true, {"rect 0 0 100 22 #ebedf2"}},
      {2, 1, false, true, {"rect 0 0 100 22 #ebedf2", "rect 0 0 100 22 #cbd0d9"}},
      {2, 2, false, true, {"rect 0 0 100 22 #ebedf2", "rect 0 0 100 22 #0076ff"}},
      {2, 1, true, true, {"rect 0 0 100 22 #1e1e1e", "rect 0 0 100 22 #0058d0"}},
      {2, 3, false, true, {"rect 0 0 100 22 #ebedf2"}},
      {7,
       0,
       false,
       true,
       {"rect 0 0 100 22 #efefef", "line -1 0 102 0 #fbfbfb", "line -1 21 102 21 #d3ceca"}},
      {7, 0, true, true, {}},
      {7, 1, true, true, {"round 1 0 98 22 11 11 #0058d0"}},
      {7, 1, true, false, {"round 1 0 98 22 11 11 #464646"}},
      {7,
       6,
       false,
       true,
       {"rect 0 0 100 22 #efefef", "line -1 0 102 0 #fbfbfb", "line -1 21 102 21 #d3ceca"}},
      {8, 0, false, true, {"rect 0 0 100 22 #ffffff"}},
      {8, 4, false, true, {"rect 0 0 100 22 #ffffff", "line 4 0 100 0 #cccccc"}},
      {8,
       2,
       false,
       true,
       {"rect 0 0 100 22 #ffffff", "line 4 0 100 0 #cccccc", "round 1 0 98 22 8 8 #4d73d4",
        "round 3 2 94 18 8 8 #cfdff3"}},
      {8, 3, false, true, {"rect 0 0 100 22 #ffffff", "line 4 0 100 0 #cccccc"}},
      {3,
       0,
       false,
       true,
       {"rect 0 0 100 22 #262626", "line 0 0 100 0 #454545", "line 0 21 100 21 #171717",
        "line 99 0 99 21 #454545", "line 98 0 98 21 #171717"}},
      {3,
       3,
       false,
       true,
       {"rect 0 0 100 22 #383838", "line 0 0 100 0 #545454", "line 0 21 100 21 #282828",
        "line 99 0 99 21 #545454", "line 98 0 98 21 #282828"}},
      {8,
       6,
       true,
       true,
       {"rect 0 0 100 22 #262626", "line 0 0 100 0 #454545", "line 0 21 100 21 #171717",
        "line 99 0 99 21 #454545", "line 98 0 98 21 #171717"}},
      {4, 0, false, true, {"rect 0 0 100 22 #202630"}},
      {4,
       3,
       false,
       true,
       {"rect 0 0 100 22 #202630", "line 0 0 100 0 #0e1014", "line 0 1 100 1 #2e3540"}},
      {4,
       4,
       false,
       true,
       {"rect 0 0 100 22 #202630", "line 0 0 100 0 #0e1014", "line 0 1 100 1 #2e3540"}},
  };
  // The painters are called directly and not through Event_CellBackgroundPaint, so the base fill
  // which that call puts first does not appear in these logs.
  for (const Case& c : cases) {
    colors->UseDark(c.dark);
    list.HasFocus = c.focused;
    list.SetBackgroundStyle(c.style);
    // A new recorder for each case, so its log holds the operations of one painter call and
    // nothing from the case before.
    RecordingListGraphics g(100, 22);
    // The test picks the painter itself from the style number. A case with a style that has no
    // branch here would record nothing and would still pass if its ops were empty, so a new style
    // needs a new branch.
    switch (c.style) {
      case 0:
        list.PaintBackground_Default(g, c.row, 0);
        break;
      case 2:
        list.PaintBackground_SourcesList(g, c.row, 0);
        break;
      case 7:
        list.PaintBackground_MessagesApp(g, c.row, 0);
        break;
      case 8:
        // In dark, style 8 is sent to the dark painter. Its case for row 6 therefore expects the
        // same five operations as style 3 has for row 0.
        if (c.dark)
          list.PaintBackground_Dark(g, c.row, 0);
        else
          list.PaintBackground_Minimal(g, c.row, 0);
        break;
      case 3:
        list.PaintBackground_Dark(g, c.row, 0);
        break;
      case 4:
        // The last argument selects the form: false is the bevelled one used here, true the glossy
        // bar drawn as an image.
        list.PaintBackground_Zizuzoza(g, c.row, 0, false);
        break;
    }
    EXPECT_EQ(g.Log(), c.ops) << "style " << c.style << " row " << c.row
                              << (c.dark ? " dark" : " light")
                              << (c.focused ? " focused" : " unfocused");
  }
}

// Checks gradients by the number of recorded lines and by their first and last colours, which
// catches a gradient that is one line short or ends before its final colour.
TEST_F(ListPainting, GradientSelectionsRunOneLinePerPoint) {
  // Dark style: 23 gradient lines, the line colour on top, then the two
  // gradient column edges.
  list.SetShowGridLines(true);
  RecordingListGraphics dark(100, 22);
  list.PaintBackground_Dark(dark, 1, 0);
  // Entries 0 to 22 are the gradient for y 0 to 22, entry 23 the line colour over y 0, entries 24
  // to 45 the edge at x 98 and 46 to 67 the edge at x 99, one point at a time: 68 in all. ASSERT
  // is used because the reads below index into the log.
  ASSERT_EQ(dark.Log().size(), 23 + 1 + 22 + 22);
  EXPECT_EQ(dark.Log()[0], "line -1 0 101 0 #979797");
  EXPECT_EQ(dark.Log()[22], "line -1 22 101 22 #666666");
  EXPECT_EQ(dark.Log()[23], "line -1 0 101 0 #7e7e7e");
  EXPECT_EQ(dark.Log()[24], "line 98 0 98 0 #747474");
  EXPECT_EQ(dark.Log()[45], "line 98 21 98 21 #424242");
  EXPECT_EQ(dark.Log()[46], "line 99 0 99 0 #c8c8c8");

  // Bevelled Zizuzoza: the gradient spans y 1 to 20 and a point past each side.
  list.SetShowGridLines(false);
  for (const bool active : {true, false}) {
    // The flag is captured by value because the handler stays in the list after this pass of the
    // loop has ended.
    list.WindowActive = [active] { return active; };
    RecordingListGraphics g(100, 22);
    list.PaintBackground_Zizuzoza(g, 1, 0, false);
    // Three operations come before the gradient, the second and third being the top line at y 0
    // and the bottom line at y 21; then follow 20 lines for y 1 to 20.
    ASSERT_EQ(g.Log().size(), 3 + 20);
    EXPECT_EQ(g.Log()[1], active ? "line 0 0 99 0 #6290d9" : "line 0 0 99 0 #9a9a9a");
    EXPECT_EQ(g.Log()[2], active ? "line 0 21 99 21 #142b50" : "line 0 21 99 21 #2e2e2e");
    EXPECT_EQ(g.Log()[3], active ? "line -1 1 100 1 #3167c2" : "line -1 1 100 1 #737373");
  }
  // Back to an active window, which is what the remaining paintings in this test run with.
  list.WindowActive = [] { return true; };

  // The drag-highlight row is painted like a selected one.
  list.SetHighlightRow(2);
  RecordingListGraphics drag(100, 22);
  list.PaintBackground_Zizuzoza(drag, 2, 0, false);
  EXPECT_EQ(drag.Log().size(), 3 + 20);

  // The shared gradient on a 10-point surface: 11 lines, then the line colour.
  RecordingListGraphics ten(50, 10);
  // The first colour is the line colour and the last is the gradient's end: y 10 is fully white,
  // and the red line then covers y 0.
  list.PaintGradient(ten, Qt::red, Qt::black, Qt::white);
  ASSERT_EQ(ten.Log().size(), 12);
  EXPECT_EQ(ten.Log()[10], "line -1 10 51 10 #ffffff");
  EXPECT_EQ(ten.Log()[11], "line -1 0 51 0 #ff0000");
}

TEST_F(ListPainting, RoundedMinimalSelectionHasRoundEndsInsideTheRow) {
  // With a single column the cell is both the first and the last of its row, so it gets both round
  // ends.
  list.SetColumnCount(1);
  // The surface is 30 high but the row 22, and the expected shapes are 22 high: the painter goes
  // by the row height of the list. The ends sit 4 points in, at 4 and at 200 - 4 - 22 = 174, and
  // the middle joins their centres, from 4 + 11 = 15 to 174 + 11 = 185, which is 170 wide.
  RecordingListGraphics g(200, 30);
  list.PaintBackground_MinimalRounded(g, 1, 0);
  EXPECT_EQ(g.Log(), QStringList({"rect 0 0 200 22 #ffffff", "oval 4 0 22 22 #0063e1",
                                  "oval 174 0 22 22 #0063e1", "rect 15 0 170 22 #0063e1"}));
  // Too narrow for the middle: only the two ends.
  RecordingListGraphics narrow(30, 22);
  list.PaintBackground_MinimalRounded(narrow, 1, 0);
  EXPECT_EQ(narrow.Log().size(), 3);
}

TEST_F(ListPainting, GlossyBarIsDrawnAtHalfItsSizeAndNothingInAZeroCell) {
  // The bar is higher than its row: (22 - 28) / 2 puts its top at -3, and it reaches 3 points past
  // the bottom as well. Its width of 96 is 4 less than the cell's.
  RecordingListGraphics g(100, 22);
  list.PaintBackground_Zizuzoza(g, 1, 0, true);
  // Text height 14: a bar 28 high, drawn at half of 192 x 56 pixels.
  EXPECT_EQ(g.Log().last(), "image 192x56 at 0 -3 96 28 #202630");
  // A bar 4 points narrower than its cell has no width left at 0 or 3 points, so the background
  // fill is the single operation.
  for (const double width : {0.0, 3.0}) {
    RecordingListGraphics zero(width, 22);
    list.PaintBackground_Zizuzoza(zero, 1, 0, true);
    EXPECT_EQ(zero.Log().size(), 1) << width;
  }
}

// The layers of one cell, in their order.
TEST_F(ListPainting, ACellPaintsItsLayersInOrderAndRowsBelowGetOnlyTheBackground) {
  list.SetBackgroundStyle(0);
  list.SetHasRightBorder(true);
  // Check box, badge and text all go into column 2, the last one, so one log shows how they share
  // the width.
  list.SetCellHasCheckBoxTQR(0, 2, true);
  list.SetRowShowCount(0, true);
  // The badge text comes out as 7 in the log, so the leading zeros of the stored value are dropped
  // before it is drawn.
  list.SetRowCountBoxValue(0, "007");
  QStringList events;
  // Returning true does not stop the list here: the border, check box, badge and text are still
  // painted after this event.
  list.Events.PaintCellBackground = [&](ListGraphics&, int row, int column) {
    events << QStringLiteral("background %1 %2").arg(row).arg(column);
    return true;
  };
  // Returning false leaves the drawing to the list, which is why the log ends with the text
  // operation.
  list.Events.PaintCellText = [&](ListGraphics&, int row, int column, int x, int y) {
    events << QStringLiteral("text %1 %2 at %3 %4").arg(row).arg(column).arg(x).arg(y);
    return false;
  };
  RecordingListGraphics g(100, 22);
  ASSERT_TRUE(list.Event_CellBackgroundPaint(g, 0, 2));
  // The numbers depend on each other. The badge ends at 75 + 21 = 96, 4 points before the edge;
  // the text starts at 4 + 14 + 4 = 22, after the check box with its gaps; and 75 - 22 = 53 is the
  // room left between them.
  const QStringList expected = {
      "rect 0 0 100 22 #ffffff",                        // base fill
      "rect 0 0 100 22 #ffffff",                        // the style's background
      "line 99 0 99 21 #c3c3c3",                        // right border
      "image 14x14 at 4 4 14 14 #c3c3c3",               // check box
      "round 75 2 21 18 16 16 #1a000000",               // badge box for "7"
      "text '7' 82 15 0 [SmallSystem 0 bold] #555555",  // badge text
      "clip 22 0 53 22",  // the text area: after the check box, before the badge
      "text 'c' 0 15 53 [ 0] #000000",
  };
  EXPECT_EQ(g.Log(), expected);
  EXPECT_EQ(events, QStringList({"background 0 2", "text 0 2 at 0 15"}));

  // Row 9 does not exist in the list of five, so it gets the background event, the fill and the
  // border, but no text event.
  events.clear();
  RecordingListGraphics below(100, 22);
  list.Event_CellBackgroundPaint(below, 9, 2);
  EXPECT_EQ(events, QStringList({"background 9 2"}));
  EXPECT_EQ(below.Log(), QStringList({"rect 0 0 100 22 #ffffff", "line 99 0 99 21 #c3c3c3"}));
}

TEST_F(ListPainting, OnlyTheTopRowsFirstCellRefreshesTheScrollState) {
  int refreshes = 0;
  list.Events.UpdateScrollbar = [&] { ++refreshes; };
  // Makes row 2 the top row, so of the 21 cells painted below only row 2, column 0 may refresh.
  // The handler is already installed, so the expected count of one also covers this call.
  list.SetScrollPosition(2);
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 3; ++column) {
      RecordingListGraphics g(100, 22);
      list.Event_CellBackgroundPaint(g, row, column);
    }
  }
  EXPECT_EQ(refreshes, 1);
}

// The expected positions count 7 points for a character. 'abcd' is 28 wide: aligned right it
// starts at 100 - 28 - 4 = 68, centred at (100 - 28) / 2 = 36, and its room is the rest of the
// cell, 32 or 64. Sixteen characters are 112 wide and start left of the cell, at -16 or -6, with
// the room growing to match.
TEST_F(ListPainting, TextIsPlacedByAlignmentAndDrawnWithItsShadow) {
  // A cell alignment of 0 leaves the choice to the column; the second case sets it the other way
  // round and expects the same result. The drawn text is compared as a prefix, so font and colour
  // are left out.
  struct Case {
    int columnAlignment;
    int cellAlignment;
    const char* text;
    double width;
    QString drawn;  // "" : nothing drawn
  };
  const Case cases[] = {
      {3, 0, "abcd", 100, "text 'abcd' 68 15 32"},
      {0, 3, "abcd", 100, "text 'abcd' 68 15 32"},
      {3, 0, "abcdefghijklmnop", 100, "text 'abcdefghijklmnop' -16 15 116"},
      {2, 0, "abcd", 100, "text 'abcd' 36 15 64"},
      {2, 0, "abcdefghijklmnop", 100, "text 'abcdefghijklmnop' -6 15 106"},
      {1, 0, "abcd", 100, "text 'abcd' 0 15 100"},
      {0, 0, "", 100, "text '' 0 16 100"},
      {1, 0, "abcd", 0.5, ""},
      {4, 0, "abcd", 100, ""},
  };
  for (const Case& c : cases) {
    list.SetColumnAlignment(0, c.columnAlignment);
    list.SetCellAlignmentAt(0, 0, c.cellAlignment);
    list.SetCellTextAt(0, 0, c.text);
    RecordingListGraphics g(c.width, 22);
    list.PaintCellText(g, 0, 0, false);
    // The empty expectation needs its own branch, because every string starts with an empty one
    // and the prefix check would accept any text.
    if (c.drawn.isEmpty())
      EXPECT_TRUE(g.Log().isEmpty()) << c.text << " " << c.columnAlignment;
    else
      EXPECT_TRUE(!g.Log().isEmpty() && g.Log().first().startsWith(c.drawn))
          << g.Log().join('|').toStdString() << " / " << c.drawn.toStdString();
  }

  // A tall font in a low row centres its ascent: whole(11 + (10 - 11) / 2).
  list.SetColumnAlignment(0, 0);
  // The cell still holds 'abcd' from the last case, and 10.5 cut to a whole number gives the
  // baseline 10.
  list.SetDefaultRowHeight(10);
  RecordingListGraphics low(100, 10);
  list.PaintCellText(low, 0, 0, false);
  EXPECT_TRUE(low.Log().first().startsWith("text 'abcd' 0 10 100"))
      << low.Log().first().toStdString();
  list.SetDefaultRowHeight(22);

  // The selected Zizuzoza row: shadow first, one point lower, then the text.
  list.SetBackgroundStyle(5);
  list.SetColumnAlignment(0, 3);
  RecordingListGraphics glossy(100, 22);
  list.PaintCellText(glossy, 1, 0, false);
  ASSERT_EQ(glossy.Log().size(), 2);
  EXPECT_TRUE(glossy.Log()[0].startsWith("text 'beta' 36 16 64")) << glossy.Log()[0].toStdString();
  EXPECT_TRUE(glossy.Log()[0].endsWith("#1c1f24"));
  EXPECT_TRUE(glossy.Log()[1].startsWith("text 'beta' 36 15 64"));
  EXPECT_TRUE(glossy.Log()[1].endsWith("#d6e6ff"));
  // The graphics must be left with the text colour and not the shadow's, although the shadow was
  // set first.
  EXPECT_EQ(glossy.DrawingColor().name(), "#d6e6ff");

  // An owner that draws the text itself, and a suppressed event.
  int asked = 0;
  // The answer true means the owner has drawn the text, so the list adds neither shadow nor text.
  // With true as the last argument of PaintCellText the event is not raised, and the list draws
  // both itself.
  list.Events.PaintCellText = [&](ListGraphics&, int, int, int, int) {
    ++asked;
    return true;
  };
  RecordingListGraphics owner(100, 22);
  list.PaintCellText(owner, 1, 0, false);
  EXPECT_TRUE(owner.Log().isEmpty());
  list.PaintCellText(owner, 1, 0, true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(owner.Log().size(), 2);
}

// SetProperListTextStyle leaves its result in two places, font and colour in the graphics and the
// shadow flag in the list, and the loop checks both.
TEST_F(ListPainting, TextStyleFollowsStyleRowAndAppearance) {
  list.SetCellTextFont("Sans");
  list.SetCellFontSize(0);
  list.SetFontSizeBase(12);
  list.SetHighlightRow(2);
  list.SetCellItalicAt(4, 0, true);
  struct Case {
    int style;
    int row;
    bool dark;
    bool focused;
    const char* font;  // name size and emphasis
    const char* colour;
    // Read from a list member that outlives the call. The cases expecting false after one
    // expecting true check that the flag is cleared again and not merely never set.
    bool shadow;
  };
  const Case cases[] = {
      {1, 0, false, true, "Sans 0", "#000000", false},
      {1, 1, false, true, "Sans 0", "#ffffff", false},
      {1, 1, false, false, "Sans 0", "#000000", false},
      {1, 3, false, true, "Sans 0 bold", "#ffffff", false},
      {1, 4, false, true, "Sans 0 italic", "#000000", false},
      {1, 0, true, true, "Sans 0", "#ffffff", false},
      {2, 3, false, true, "SmallSystem 11 bold", "#646464", false},
      {2, 3, true, true, "Sans 0 bold", "#ffffff", false},
      {2, 2, false, true, "Sans 12", "#ffffff", false},
      {2, 1, false, true, "Sans 12", "#2f3134", false},
      {2, 1, true, true, "Sans 12", "#ffffff", false},
      {2, 6, false, true, "Sans 0", "#000000", false},
      {3, 3, false, true, "Sans 0 bold", "#ffffff", false},
      {4, 1, false, true, "Helvetica Neue 13", "#d6e6ff", true},
      {4, 3, false, true, "Helvetica Neue 13", "#d6e6ff", false},
      {6, 1, false, true, "Sans 0", "#ffffff", false},
      {6, 3, false, true, "Sans 0", "#000000", false},
      {7, 1, false, true, "Helvetica Neue 14 bold", "#000000", true},
      {7, 0, true, true, "Helvetica Neue 14 bold", "#ffffff", false},
      {7, 0, true, false, "Helvetica Neue 14 bold", "#ffffff", false},
      {42, 1, false, true, "Sans 0", "#ffffff", false},
      {42, 1, false, false, "Sans 0", "#000000", false},
  };
  for (const Case& c : cases) {
    colors->UseDark(c.dark);
    list.HasFocus = c.focused;
    list.SetBackgroundStyle(c.style);
    RecordingListGraphics g(100, 22);
    list.SetProperListTextStyle(g, c.row, 0);
    const ListFontState& f = g.Font();
    const QString font = QStringLiteral("%1 %2%3%4")
                             .arg(f.name)
                             .arg(f.size)
                             .arg(f.bold ? " bold" : "")
                             .arg(f.italic ? " italic" : "");
    const QString where = QStringLiteral("style %1 row %2%3%4")
                              .arg(c.style)
                              .arg(c.row)
                              .arg(c.dark ? " dark" : " light")
                              .arg(c.focused ? "" : " unfocused");
    EXPECT_EQ(font, c.font) << where.toStdString();
    EXPECT_EQ(Name(g.DrawingColor()), c.colour) << where.toStdString();
    EXPECT_EQ(list.TextShadowEnabled, c.shadow) << where.toStdString();
  }

  // An unselected row's own text colour wins, header rows included.
  colors->UseDark(false);
  list.SetBackgroundStyle(4);
  // Row 3 is a header and style 4 would give it #d6e6ff, so the expected #123456 can come only
  // from the row's own colour.
  list.SetUseAltRowTextColor(3, true);
  list.SetRowTextColor(3, QColor("#123456"));
  RecordingListGraphics g(100, 22);
  list.SetProperListTextStyle(g, 3, 0);
  EXPECT_EQ(Name(g.DrawingColor()), "#123456");

  // The messages style keeps its light small-text settings in dark.
  list.SetBackgroundStyle(7);
  list.SetProperListTextStyle(g, 1, 0);
  // The list and its small-text members carry over from the light call just above, so the values
  // read below are those standing after a dark call.
  colors->UseDark(true);
  list.SetProperListTextStyle(g, 0, 0);
  EXPECT_EQ(Name(list.SmallTextColor), "#3e424a");
  EXPECT_EQ(Name(list.SmallTextShadowColor), "#e1e7f5");
  EXPECT_TRUE(list.SmallTextShadowEnabled);
}

// Paints every combination of 13 styles, 4 heights, 3 widths, 5 rows and 3 columns. Rows -1 and 9
// and column 3 lie outside the list, and even for them the call must return true.
TEST_F(ListPainting, ZeroAndHugeSizesAndUnknownStylesPaintWithoutFailing) {
  for (const int style : {-3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1000}) {
    list.SetBackgroundStyle(style);
    list.SetRowShowCount(0, true);
    list.SetCellFontSize(0);
    for (const int height : {0, 1, 22, 5000}) {
      list.SetDefaultRowHeight(height);
      for (const double width : {0.0, 1.0, 100.0}) {
        RecordingListGraphics g(width, height);
        for (int row : {-1, 0, 1, 3, 9}) {
          for (int column : {0, 2, 3}) EXPECT_TRUE(list.Event_CellBackgroundPaint(g, row, column));
        }
      }
    }
  }
  // An unknown style paints as the default style.
  list.SetDefaultRowHeight(22);
  list.SetSelectedRowIndex(0);
  list.SetBackgroundStyle(77);
  RecordingListGraphics unknown(100, 22);
  list.PaintBackground_Default(unknown, 0, 0);
  RecordingListGraphics cell(100, 22);
  list.Event_CellBackgroundPaint(cell, 0, 0);
  // Entry 0 of the cell's log is the base fill, so the style's own background is entry 1, compared
  // here with the default painter's first operation.
  EXPECT_EQ(cell.Log()[1], unknown.Log()[0]);
}

TEST_F(ListPainting, CheckBoxesAreDrawnForTheLightAndTheSlateStyles) {
  for (const int style : {1, 4}) {
    list.SetBackgroundStyle(style);
    // Both pictures come in two sizes, 14 points and twice that in pixels for dense screens.
    const PictureTQRRef off = list.GetCheckboxImage(false);
    const PictureTQRRef on = list.GetCheckboxImage(true);
    EXPECT_EQ(off->WidthTQR(), 14);
    EXPECT_EQ(on->Pic2x->width(), 28);
    EXPECT_NE(off->Pic->pixel(3, 11), on->Pic->pixel(3, 11)) << style;
  }
  list.SetBackgroundStyle(1);
  // Kept as a plain colour value before the style changes. Pixel 7,7 is the middle of the empty
  // box, so the comparison is about its fill and not its frame.
  const QRgb flat = list.GetCheckboxImage(false)->Pic->pixel(7, 7);
  list.SetBackgroundStyle(4);
  EXPECT_NE(list.GetCheckboxImage(false)->Pic->pixel(7, 7), flat);
}

// A text drawn in its room is cut as it is without a measure before it,
// whatever was measured last: the same text, another text, or the same text
// in the font it had before it turned bold.
TEST(PainterListGraphicsTest, ATextIsCutAsItIsWhateverWasMeasuredBefore) {
  const QString text = QStringLiteral("Refresh rate of the wide mode");
  // Runs the preparation on the same graphics that then draws, since that is where a remembered
  // measurement could affect the cut. A null preparation is allowed.
  const auto draw = [&](const std::function<void(ListGraphics&)>& before, double room) {
    QImage image(300, 22, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterListGraphics g(painter, QRectF(0, 0, 300, 22));
    if (before) before(g);
    g.DrawText(text, 0, 15, room, true);
    return image;
  };
  QImage probe(1, 1, QImage::Format_ARGB32);
  QPainter probing(&probe);
  PainterListGraphics measure(probing, QRectF(0, 0, 1, 1));
  const double plain = measure.TextWidth(text);
  measure.SetBold(true);
  // The bold case depends on this: bold text is too wide for the room called plain, so a width
  // remembered from before SetBold would wrongly let the text through uncut.
  ASSERT_GT(measure.TextWidth(text), plain);
  const struct Case {
    const char* name;
    std::function<void(ListGraphics&)> before;
    double room;
  } cases[] = {
      {"the same text, fitting", [&](ListGraphics& g) { g.TextWidth(text); }, plain},
      {"the same text, too wide", [&](ListGraphics& g) { g.TextWidth(text); }, plain - 20},
      {"a shorter text", [&](ListGraphics& g) { g.TextWidth(text.left(10)); }, plain - 20},
      {"before it turned bold",
       [&](ListGraphics& g) {
         g.TextWidth(text);
         g.SetBold(true);
       },
       plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage measuredFirst = draw(c.before, c.room);
    // The case's name decides whether the comparison image is drawn in bold, so renaming a case
    // can change what it is compared with.
    const bool bold = QString(c.name).contains("bold");
    // The same drawing without any measuring call before it, in the same weight, as the reference.
    const QImage unmeasured = draw([bold](ListGraphics& g) { g.SetBold(bold); }, c.room);
    EXPECT_TRUE(measuredFirst == unmeasured);
  }
}

}  // namespace
