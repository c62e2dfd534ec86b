/*
 * Checks the placement rules in two layers. The first tests call the WindowPlacement functions
 * with plain rectangles: correcting wanted positions and sizes, choosing a display, and keeping a
 * framed window inside a free area. The ResizeWaitTest cases then drive real windows through the
 * same rules, with a manual clock, a replaced display source and simulated window frames, and
 * watch the wait that ends in PositioningComplete. Clock, debug mode and display source are global
 * state that the fixture puts back; tests that replace window frames or the screen source restore
 * those themselves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "foundation/GlobalMethods.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "platform/windowframes/WindowFrames.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/ScrollingPage.h"
#include "ui/windowing/WindowPlacement.h"
#include "ui/windowing/WindowScreens.h"
#include "ui/windowing/WindowTQR.h"

namespace {
using WindowPlacement::DisplayArea;

// 1440 x 900 (its panel 25 points) and 1920 x 1080 beside it.
const QList<DisplayArea> kTwo{{0, 0, 1440, 900, 25, 875}, {1440, 0, 1920, 1080, 0, 1080}};
// Together 52 points, so 53 is the first top at which a window's content clears both. The two
// displays above sum to 3360 points of width and 1980 of height, the limits used in the tables
// below.
constexpr qint64 kMenuBar = 24;
constexpr qint64 kFrame = 28;

// A position out of reach is not moved to the nearest good one: its field becomes -1, the mark for
// "leave as it is". Top and left are judged separately.
TEST(WindowPlacementTest, TopAndLeftOutOfReachAreLeftUnchanged) {
  struct Row {
    const char* shows;
    qint64 top, left, width;  // wanted top and left, the window's current width
    qint64 top2, left2;       // corrected
  };
  // The far limits are the sums less 20 points: 1980 - 20 = 1960 for the top and 3360 - 20 = 3340
  // for the left. On the near side 20 points must remain visible: -380 + 400 = 20 passes, -381 +
  // 400 = 19 does not.
  const Row rows[] = {
      {"a top under the menu bar and frame", 52, 100, 400, -1, 100},
      {"the first top below them", 53, 100, 400, 53, 100},
      {"20 points of the window right of 0", 100, -380, 400, 100, -380},
      {"19 points of it", 100, -381, 400, 100, -1},
      {"a top 20 points above the summed heights", 1960, 3340, 400, 1960, 3340},
      {"a top and left beyond the sums", 1961, 3341, 400, -1, -1},
      {"fields left unchanged stay so", -1, -1, 400, -1, -1},
  };
  for (const Row& row : rows) {
    // The wanted width of 500 differs from the current 400 on purpose. With 500 a left of -381
    // would still show 119 points, so the rejected row proves that the current width counts.
    WindowDimensionsTQR wanted{row.top, row.left, 500, 500};
    WindowPlacement::FixTopLeft(wanted, kTwo, kMenuBar, kFrame, row.width);
    EXPECT_EQ(wanted.Top, row.top2) << row.shows;
    EXPECT_EQ(wanted.Left, row.left2) << row.shows;
    EXPECT_EQ(wanted.Width, 500) << row.shows;
  }
}

TEST(WindowPlacementTest, SizesStayWithinTheDisplaysAndTheWindowsLimits) {
  struct Row {
    const char* shows;
    qint64 width, height, minW, maxW, minH, maxH;
    qint64 width2, height2;
  };
  // The first row gives 1980 - 24 - 28 - 1 = 1927, yet exactly 1980 passes untouched, so the step
  // down happens just beyond the sum. Where the limits cross, the maximum has the last word: 100
  // rises to 500, then falls to 400. Only -1 means unchanged; -5 is an ordinary size below the
  // minimum.
  const Row rows[] = {
      {"a height beyond the sum loses frame and menu bar", 800, 1981, 0, 99999, 0, 99999, 800,
       1927},
      {"a height up to the sum stays", 800, 1980, 0, 99999, 0, 99999, 800, 1980},
      {"an absurd width becomes the sum", 100000, 500, 0, 99999, 0, 99999, 3360, 500},
      {"below the minimum", 100, 50, 300, 900, 200, 700, 300, 200},
      {"a minimum above the maximum gives the maximum", 100, 50, 500, 400, 300, 250, 400, 250},
      {"a negative size is raised to the minimum", -5, -20, 120, 900, 80, 700, 120, 80},
      {"unchanged fields are not clamped", -1, -1, 300, 900, 200, 700, -1, -1},
  };
  for (const Row& row : rows) {
    WindowDimensionsTQR wanted{10, 10, row.width, row.height};
    WindowPlacement::FixWidthHeight(wanted, kTwo, kMenuBar, kFrame, row.minW, row.maxW, row.minH,
                                    row.maxH);
    EXPECT_EQ(wanted.Width, row.width2) << row.shows;
    EXPECT_EQ(wanted.Height, row.height2) << row.shows;
  }
}

TEST(WindowPlacementTest, CentringUsesTheFirstDisplaysFreeHeight) {
  // The left is (1440 - 481) / 2 = 479.5, cut to 479.
  WindowPlacement::Position position =
      WindowPlacement::CenterOnFirst(kTwo[0], kMenuBar, kFrame, 481, 431);
  EXPECT_EQ(position.top, 190);
  EXPECT_EQ(position.left, 479);
  // 900 points do not fit the free 875, so centring would push the window up under the menu bar;
  // the top stops at 24 + 28 + 1 = 53.
  position = WindowPlacement::CenterOnFirst(kTwo[0], kMenuBar, kFrame, 481, 900);
  EXPECT_EQ(position.top, 53);
}

TEST(WindowPlacementTest, TheScreenIndexIsTheDisplayHoldingTheWindow) {
  struct Row {
    const char* shows;
    qint64 left, top, width, height;
    qint64 index;
  };
  // The larger share decides: from 1140, 300 of the 400 points lie left of 1440, so the first
  // display wins; from 1340 just 100 do, so the second wins. A window of zero width has no area to
  // share but still gets the display its corner lies on.
  const Row rows[] = {
      {"wholly inside the second", 1500, 100, 400, 300, 1},
      {"three quarters on the first", 1140, 100, 400, 300, 0},
      {"a quarter on the first", 1340, 100, 400, 300, 1},
      {"on no display", 5000, 5000, 400, 300, -1},
      {"zero width", 100, 100, 0, 300, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(WindowPlacement::ScreenIndex(kTwo, row.left, row.top, row.width, row.height),
              row.index)
        << row.shows;
  EXPECT_EQ(WindowPlacement::ScreenIndex({}, 0, 0, 100, 100), -1);
}

TEST(WindowPlacementTest, WithoutDisplaysNothingIsPlacedOrResized) {
  // With no display the sums are zero and no value can be judged, so all four fields end as
  // unchanged, even the height of -5 that is otherwise raised to the minimum.
  WindowDimensionsTQR wanted{300, -100, 100000, -5};
  WindowPlacement::FixTopLeft(wanted, {}, kMenuBar, kFrame, 400);
  WindowPlacement::FixWidthHeight(wanted, {}, kMenuBar, kFrame, 0, 99999, 0, 99999);
  EXPECT_EQ(wanted, WindowPlacement::Unchanged());
}

TEST(WindowPlacementTest, TheDisplaysAreTheDisplayServicesMainFirst) {
  // The display services are global to the program, so the default simulated ones are put back at
  // the end for the tests that follow.
  Platform::SetDisplayServices(SimulatedDisplayServices::FromFixtureFile(
      QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays/laptop-4k-monitor.json")));
  const QList<DisplayArea> displays = WindowPlacement::Displays();
  ASSERT_EQ(displays.size(), 2);
  EXPECT_EQ(displays[0].left, 0);
  EXPECT_EQ(displays[0].width, 1920);
  EXPECT_EQ(displays[0].availableHeight, 1080);
  EXPECT_EQ(displays[1].left, -1440);
  EXPECT_EQ(displays[1].top, 360);
  // The second display starts at -1440, so negative coordinates are ordinary positions here: -1000
  // to -700 lies wholly on it.
  EXPECT_EQ(WindowPlacement::ScreenIndex(displays, -1000, 400, 300, 200), 1);
  Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
}

TEST(WindowPlacementTest, AWindowIsKeptInsideTheAvailableAreaOfTheDisplayItOpensOn) {
  // A 1368 x 768 laptop with a 32-point panel at the top, a 1920 x 1080
  // monitor right of it with a 40-point panel at its left.
  const QList<DisplayArea> screens{{0, 0, 1368, 768, 32, 736},
                                   {1368, 0, 1920, 1080, 0, 1080, 1408, 1880}};
  // Left, top, right, bottom. The rectangles in the table are content without frame, so the least
  // content top on the laptop is 32 + 24 = 56 and the greatest content height 768 - 56 - 1 = 711.
  const QMargins frame(1, 24, 1, 1);
  struct Row {
    const char* shows;
    QRect content;
    QSize minimum;
    QRect kept;
  } rows[] = {
      {"inside stays", {100, 100, 400, 300}, {0, 0}, {100, 100, 400, 300}},
      {"the details window past the bottom moves up",
       {304, 124, 760, 650},
       {680, 520},
       {304, 768 - 1 - 650, 760, 650}},
      {"under the panel moves below it", {100, 10, 400, 300}, {0, 0}, {100, 32 + 24, 400, 300}},
      {"past the left edge moves right", {-50, 100, 400, 300}, {0, 0}, {1, 100, 400, 300}},
      {"too tall shrinks to the area", {100, 100, 400, 900}, {0, 200}, {100, 56, 400, 711}},
      {"taller than the area under the panel, its minimum taller still: as tall as the area",
       {132, 120, 799, 739},
       {719, 750},
       {132, 56, 799, 711}},
      {"no smaller than its minimum where the area has room",
       {100, 100, 400, 300},
       {500, 350},
       {100, 100, 500, 350}},
      {"a state saved on the monitor's whole height, on the monitor",
       {1500, 0, 1000, 1080},
       {0, 0},
       {1500, 24, 1000, 1055}},
      {"the monitor's panel counts, not the laptop's",
       {1370, 5, 300, 200},
       {0, 0},
       {1409, 24, 300, 200}},
  };
  // Size comes before position: the height is first raised to the minimum, then cut to the area,
  // which wins over a minimum of 750. Then the window moves just as far as needed, for example
  // from 124 to 768 - 1 - 650 = 117.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    // The display is chosen with the frame included. Content at 1370 has its frame at 1369,
    // already on the monitor, so the monitor's panel ending at 1408 pushes the content to 1409.
    const qint64 index = WindowPlacement::OpeningDisplay(screens, row.content.marginsAdded(frame));
    ASSERT_GE(index, 0);
    EXPECT_EQ(WindowPlacement::KeepInside(row.content, frame, row.minimum,
                                          WindowPlacement::AvailableArea(screens[index])),
              row.kept);
  }
  // Mostly on the monitor: the monitor; on no display: the one sharing most, else the first.
  EXPECT_EQ(WindowPlacement::OpeningDisplay(screens, {1300, 100, 400, 300}), 1);
  // Unlike ScreenIndex, which gives -1 here, an opening window needs some display, so the first is
  // taken. Just an empty list gives -1.
  EXPECT_EQ(WindowPlacement::OpeningDisplay(screens, {9000, 9000, 10, 10}), 0);
  EXPECT_EQ(WindowPlacement::OpeningDisplay({}, {0, 0, 10, 10}), -1);
}

TEST(WindowPlacementTest, AWindowIsKeptInsideTheScreenItIsShownOnWhateverTheDisplays) {
  // The simulated laptop with a 4K monitor: 1920 x 1080 at the origin, the
  // laptop's 1440 x 900 left of it.
  const DisplayArea monitor{0, 0, 1920, 1080, 0, 1080};
  // Lies wholly left of the screens below, so a window on it overlaps none of them.
  const DisplayArea laptop{-1440, 360, 1440, 900, 360, 900};
  // The screens it is shown on: 1280 x 800 with a 32-point panel at the top,
  // a second beside it.
  const WindowPlacement::ShownScreen small{{0, 0, 1280, 800}, {0, 32, 1280, 768}};
  // Each pair is the whole screen, then its free area.
  const WindowPlacement::ShownScreen beside{{1280, 0, 1024, 768}, {1280, 0, 1024, 768}};
  // The real displays of a machine are its screens.
  const WindowPlacement::ShownScreen asMonitor{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}};
  struct Row {
    const char* shows;
    DisplayArea display;
    QList<WindowPlacement::ShownScreen> screens;
    QRect frame;
    QRect area;
  } rows[] = {
      {"a display no screen shows: the screen's free area",
       monitor,
       {small},
       {300, 200, 600, 700},
       {0, 32, 1280, 768}},
      {"a display left of every screen: the screen sharing most",
       laptop,
       {small, beside},
       {-900, 400, 600, 300},
       {0, 32, 1280, 768}},
      {"the screen holding the frame's centre",
       monitor,
       {small, beside},
       {1200, 100, 400, 300},
       {1280, 0, 1024, 768}},
      {"a display a screen shows: the display's own area",
       monitor,
       {small, asMonitor},
       {1200, 100, 400, 300},
       {0, 0, 1920, 1080}},
      {"no screen known: the display's", monitor, {}, {300, 200, 600, 700}, {0, 0, 1920, 1080}},
  };
  // A display whose rectangle equals a screen's keeps its own area, here the full 1080 points and
  // not the screen's free 1040. Otherwise the frame's centre picks the screen: 1200 + 200 = 1400
  // is past 1280, so the second one. With no overlap at all the first screen serves.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    EXPECT_EQ(WindowPlacement::KeptArea(row.display, row.screens, row.frame), row.area);
  }
}

// A window that reports its rectangle with a chosen error.
class WaitingWindow : public WindowTQR {
 public:
  WaitingWindow() { setGeometry(100, 100, 300, 200); }
  // With an error set, the reported width cannot equal the wanted one, so the wait goes on
  // although the widget has its size.
  void GetWindowRect(qint64& top, qint64& left, qint64& width, qint64& height) override {
    WindowTQR::GetWindowRect(top, left, width, height);
    width += widthError;
  }
  // A fixed height makes the expected tops independent of the platform's real frame.
  qint64 GetWindowFrameHeight() const override { return kFrame; }
  qint64 widthError = 0;
  int completed = 0;

 protected:
  void PositioningComplete() override { ++completed; }
};

// The window is a member, so it is built before SetUp and destroyed after TearDown, outside the
// time when the manual clock and the replaced display source are in force.
class ResizeWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = &Scheduler::UseManualClock();
    GlobalMethods::ClearDebugLog();
    savedDebug = GlobalMethods::CachedDebugMode;
    savedSource = WindowPlacement::DisplaySource();
    // Replaces the real displays, so expected positions do not depend on the machine running the
    // tests.
    WindowPlacement::DisplaySource() = [] { return kTwo; };
  }
  void TearDown() override {
    GlobalMethods::CachedDebugMode = savedDebug;
    WindowPlacement::DisplaySource() = savedSource;
    Scheduler::UseSystemClock();
  }
  TimerWindowResizeWait& Wait() { return *window.ResizeWaitTimer(); }
  Scheduler::ManualClock* clock = nullptr;
  bool savedDebug = false;
  std::function<QList<DisplayArea>()> savedSource;
  WaitingWindow window;
};

// A wish with no fields set is met at once, but completion still comes from the timer's tick and
// not from inside BeginWaitForSize. The timer must then switch itself off.
TEST_F(ResizeWaitTest, NothingWantedCompletesAtTheFirstTick) {
  Wait().BeginWaitForSize(window, WindowPlacement::Unchanged());
  EXPECT_EQ(window.geometry(), QRect(100, 100, 300, 200));
  clock->Advance(1);
  EXPECT_EQ(window.completed, 1);
  EXPECT_EQ(Wait().RunMode(), Scheduler::Timer::Mode::Off);
}

TEST_F(ResizeWaitTest, StoredTextsArePlacedCorrectedAndWaitedFor) {
  // The texts are top, left, width and height. An empty text leaves its value alone, and a
  // fraction is cut, not rounded: "640.9" gives 640.
  window.PositionWindowStrTQR("", "", "640.9", "500");
  clock->Advance(1);
  EXPECT_EQ(window.geometry(), QRect(100, 100, 640, 500));
  EXPECT_EQ(window.completed, 1);
}

TEST_F(ResizeWaitTest, AStateSavedOnALargerDisplayIsKeptInsideTheOneItOpensOn) {
  // The frame's other edges are the platform's.
  const QMargins frame = window.FrameMarginsTQR();
  struct Row {
    const char* shows;
    const char *top, *left, *width, *height;
    QRect placed;
  } rows[] = {
      // Within the summed heights, but taller than the first display's free 875.
      {"too tall for the first display",
       "",
       "",
       "640",
       "1900",
       {100, 25 + kFrame, 640, 875 - kFrame - frame.bottom()}},
      {"past the first display's bottom",
       "800",
       "200",
       "",
       "",
       {200, 900 - 200 - frame.bottom(), 300, 200}},
      {"on the second display, past its right edge",
       "100",
       "3200",
       "",
       "",
       {3360 - 300 - frame.right(), 100, 300, 200}},
  };
  // The stored values pass the checks against the summed displays, so the correction comes from
  // the one display the window opens on. A top of 800 is below the limit of 1960, but 800 + 200
  // passes the first display's bottom at 900.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    // Blank texts keep the current value, so every row must start from the same geometry.
    window.setGeometry(100, 100, 300, 200);
    window.PositionWindowStrTQR(row.top, row.left, row.width, row.height);
    clock->Advance(1);
    EXPECT_EQ(window.geometry(), row.placed);
  }
}

TEST_F(ResizeWaitTest, AShownWindowIsKeptOnTheDisplayUnlessTheWindowManagerPlacesIt) {
  window.setGeometry(1000, 800, 300, 200);  // past the first display's bottom
  window.show();
  const QMargins frame = window.FrameMarginsTQR();
  EXPECT_EQ(window.geometry(), QRect(1000, 900 - 200 - frame.bottom(), 300, 200));
  window.hide();
  WaitingWindow unplaced;
  // The constructor's setGeometry marks the window as moved by the program. Clearing the mark
  // hands the position to the window manager; resize does not set it again.
  unplaced.setAttribute(Qt::WA_Moved, false);
  unplaced.resize(300, 1200);
  unplaced.show();
  // As high as the display's free height; where is the window manager's.
  EXPECT_EQ(unplaced.height(), 875 - frame.top() - frame.bottom());
}

// After the show every change of size puts the window back inside the free
// area, whoever placed it first; the frame is the one the window manager
// announces until it framed the window.
TEST_F(ResizeWaitTest, AShownWindowThatGrowsIsPutBackInsideTheFreeArea) {
  // Installed before the windows are shown, because the frame margins are needed at a time when no
  // real frame exists yet.
  auto announced = std::make_unique<SimulatedWindowFrames>();
  announced->frame = QMargins(1, 24, 1, 4);
  Platform::SetWindowFrames(std::move(announced));
  for (const bool placedByTheProgram : {true, false}) {
    SCOPED_TRACE(placedByTheProgram ? "placed by the program" : "placed by the window manager");
    WaitingWindow window;
    window.setAttribute(Qt::WA_Moved, placedByTheProgram);
    window.setGeometry(200, 500, 300, 200);
    window.show();
    const QMargins frame = window.FrameMarginsTQR();
    window.resize(300, 600);  // as a pane taller than the last one shows
    // From 500 a height of 600 would end at 1100, past the bottom at 900, so the window moves up
    // and keeps its size.
    EXPECT_EQ(window.geometry(), QRect(200, 900 - 600 - frame.bottom(), 300, 600));
    window.resize(300, 2000);  // taller than the screen: as tall as it can be
    EXPECT_EQ(window.geometry().marginsAdded(frame),
              QRect(200 - frame.left(), 25, 300 + frame.left() + frame.right(), 875));
  }
  Platform::SetWindowFrames(std::make_unique<SimulatedWindowFrames>());
}

// A window whose page holds a list and, locked to the lower edge, a button,
// designed taller than the free area of a small screen, its minimum as tall
// as the design and its page's where its controls would meet: the window,
// its frame and its page are as tall as the area allows, the list shorter,
// the button shown below it, and nothing scrolls.
TEST_F(ResizeWaitTest, AWindowTallerThanTheFreeAreaShortensItsListAndKeepsItsButton) {
  auto announced = std::make_unique<SimulatedWindowFrames>();
  announced->frame = QMargins(1, 24, 1, 4);
  Platform::SetWindowFrames(std::move(announced));
  const DisplayArea small{0, 0, 1024, 600, 32, 568};
  // Captures the area by value, because the source stays installed until TearDown, after this
  // test's locals are gone.
  WindowPlacement::DisplaySource() = [small] { return QList<DisplayArea>{small}; };
  WindowTQR tall;
  auto* layout = new QVBoxLayout(&tall);
  // Without margins the page can be compared directly with the window's height below.
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new LockedPage(QSize(400, 700));
  page->resize(400, 700);
  auto* scrolling = new ScrollingPage(page, &tall);
  layout->addWidget(scrolling);
  auto* list = new QPlainTextEdit();
  // Locked to all four edges, the list takes up the whole loss of height, while the button keeps
  // its distance from the lower edge.
  page->Place(list, QRect(10, 10, 380, 600),
              EdgeLocks::L | EdgeLocks::T | EdgeLocks::R | EdgeLocks::B);
  auto* button = new QPushButton(QStringLiteral("Close"));
  page->Place(button, QRect(300, 660, 90, 24), EdgeLocks::R | EdgeLocks::B);
  page->HoldControlsApart();
  // Taller than the free 568 points, so the minimum has to give way for the window to fit.
  tall.setMinimumSize(400, 700);
  tall.setGeometry(100, 60, 400, 700);
  tall.show();
  // Lets the posted layout and resize events run, so the measurements below see the final sizes.
  QCoreApplication::processEvents();
  const QRect outer = tall.geometry().marginsAdded(tall.FrameMarginsTQR());
  EXPECT_TRUE(WindowPlacement::AvailableArea(small).contains(outer)) << outer.bottom();
  EXPECT_EQ(outer.height(), 568);
  EXPECT_EQ(page->height(), tall.height());
  const QRect shown(button->mapTo(&tall, QPoint()), button->size());
  EXPECT_TRUE(tall.rect().contains(shown)) << shown.y();
  // The button's design leaves 700 - 660 - 24 = 16 points below it. The extra 1 is there because
  // QRect::bottom() is y + height - 1.
  EXPECT_EQ(tall.height() - shown.bottom(), 700 - 660 - 24 + 1);
  EXPECT_LT(list->y() + list->height(), button->y());
  // A page left at its design height would also need a scroll bar, so this shows that the page
  // itself shrank.
  EXPECT_FALSE(scrolling->verticalScrollBar()->isVisible());
  Platform::SetWindowFrames(std::make_unique<SimulatedWindowFrames>());
}

// On a simulated machine whose displays are larger than the screen the
// window is shown on, it is kept inside that screen; where the screens are
// the displays, nothing changes.
TEST_F(ResizeWaitTest, AShownWindowIsKeptInsideTheScreenItIsShownOn) {
  auto announced = std::make_unique<SimulatedWindowFrames>();
  announced->frame = QMargins(1, 24, 1, 4);
  Platform::SetWindowFrames(std::move(announced));
  // The fixture restores just the display source, so the screen source is saved and put back here.
  const auto savedScreens = WindowPlacement::ScreenSource();
  struct Row {
    const char* shows;
    QList<WindowPlacement::ShownScreen> screens;
    int bottom;  // of the frame
  } rows[] = {
      {"a smaller screen", {{{0, 0, 1024, 768}, {0, 32, 1024, 736}}}, 768},
      {"the displays' own screens",
       {{{0, 0, 1440, 900}, {0, 25, 1440, 875}}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}},
       900},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    WindowPlacement::ScreenSource() = [&row] { return row.screens; };
    WaitingWindow window;
    window.setGeometry(200, 100, 300, 200);
    window.show();
    const QMargins frame = window.FrameMarginsTQR();
    window.resize(300, 850);  // as a pane taller than the last one shows
    // From 100 a height of 850 would end at 950, past both bottoms, 768 and 900. The 1 turns
    // QRect's last row into the edge.
    EXPECT_EQ(window.geometry().marginsAdded(frame).bottom() + 1, row.bottom);
  }
  WindowPlacement::ScreenSource() = savedScreens;
  Platform::SetWindowFrames(std::make_unique<SimulatedWindowFrames>());
}

TEST_F(ResizeWaitTest, AWindowThatNeverSettlesIsGivenUpAfterFiveSecondsWithTheLog) {
  for (bool debugging : {true, false}) {
    GlobalMethods::ClearDebugLog();
    GlobalMethods::CachedDebugMode = debugging;
    window.completed = 0;
    // The window reports one point more than it has, so neither wish can be met and just the time
    // limit can end the wait.
    window.widthError = 1;
    Wait().BeginWaitForSize(window, WindowDimensionsTQR{-1, -1, 320, 210});
    clock->Advance(3000);
    // A new wish restarts the limit; one completion follows, not two.
    Wait().BeginWaitForSize(window, WindowDimensionsTQR{-1, 150, 330, -1});
    // 3000 + 4999 = 7999 ms after the first wish, well past its own five seconds, and still
    // nothing: the limit counts from the second wish.
    clock->Advance(4999);
    EXPECT_EQ(window.completed, 0);
    window.widthError = 0;  // reached just as the limit falls due: the limit wins
    clock->Advance(1);
    EXPECT_EQ(window.completed, 1);
    // A timer left running from the first wish would show up here as a second completion.
    clock->Advance(100);
    EXPECT_EQ(window.completed, 1);
    if (!debugging) {
      EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
      continue;
    }
    QStringList lines = GlobalMethods::DebugLog();
    // The log returns its newest line first; reversed, it reads in the order written. The current
    // height of 210 comes from the first wish, since the second left the height unchanged.
    std::reverse(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              QStringList({"Window did not get to desired position. Showing by default.",
                           "Desired/Current Top: -1/100", "Desired/Current Left: 150/150",
                           "Desired/Current Width: 330/330", "Desired/Current Height: -1/210"}));
  }
}

// The error keeps the wait open until the teardown, and 6000 ms is past the limit, so a timer
// still running would have completed by then.
TEST_F(ResizeWaitTest, TeardownDuringAWaitStopsItSilently) {
  Wait().BeginWaitForSize(window, WindowDimensionsTQR{-1, -1, 999, -1});
  window.widthError = 5;
  window.TeardownWindow();
  clock->Advance(6000);
  EXPECT_EQ(window.completed, 0);
}

TEST_F(ResizeWaitTest, CentringAndTheScreenIndexReadTheDisplaySource) {
  window.SetWindowCenterTQR();
  // The window reads the live menu bar height when centring, so the expected value uses the same
  // source and not kMenuBar.
  const qint64 menuBar = GlobalMethods::GetMenuBarHeight();
  const WindowPlacement::Position expected =
      WindowPlacement::CenterOnFirst(kTwo[0], menuBar, kFrame, 300, 200);
  EXPECT_EQ(window.Top(), expected.top);
  EXPECT_EQ(window.Left(), expected.left);
  EXPECT_EQ(window.ScreenIndexTQR(), 0);
  // The source is asked again on each call, so an empty list takes effect at once: no screen
  // index, and no menu bar to allow for.
  WindowPlacement::DisplaySource() = [] { return QList<DisplayArea>(); };
  EXPECT_EQ(window.ScreenIndexTQR(), -1);
  EXPECT_EQ(window.GetWindowMenuBarHeightTQR(), 0);
}

}  // namespace
