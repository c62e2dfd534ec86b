/*
 * Checks how windows open, activate, close, hide floaters, fit the screen and appear in the window
 * menu, by driving real Qt widgets and comparing what they report. A test window writes its events
 * into one shared trace, while a simulated activation service records the calls made to it, so a
 * test can compare both as ordered lists. The fixture sets up both before a test and deletes
 * leftover windows after it. Tests about time install a manual clock and advance it by hand. The
 * menu tests add a menu bar to the same fixture and read the window entries back out of it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmapCache>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

#include "app/ExtensionRectControl.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "foundation/HeapTrim.h"
#include "platform/activation/ApplicationActivation.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/ScrollingPage.h"
#include "ui/windowing/WindowMenu.h"
#include "ui/windowing/WindowPlacement.h"
#include "ui/windowing/WindowScreens.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// Shared by all recording windows, so the order of events between two windows shows as well. SetUp
// empties it, and a test that cares only about its last step clears it again just before that
// step.
QStringList gTrace;

// Writes each event the base raises into the trace, with its name.
class RecordingWindow : public WindowTQR {
 public:
  // The name becomes the window title too, which is how the registry and menu tests tell windows
  // apart.
  explicit RecordingWindow(QString name, int type = WindowType::kDocument)
      : WindowTQR(nullptr, type), mName(std::move(name)) {
    setWindowTitle(mName);
    // Created after the base: Opening must still find it.
    button = new QPushButton(QStringLiteral("OK"), this);
    resize(200, 100);
  }
  using WindowTQR::HandleActivation;

  // The hooks start empty, and the overrides test them before calling, because calling an empty
  // std::function throws. A hook may throw on purpose to see how the base deals with a failing
  // event.
  std::function<void()> onClosing;
  std::function<void()> onRefresh;
  std::function<void()> onMenuBar;
  QPushButton* button = nullptr;
  // Turns true only if Opening runs after the subclass constructor has made its button. An Opening
  // raised from the base constructor would not reach the override at all, since virtual calls
  // there stop at the base, and this would stay false.
  bool controlsAtOpening = false;

  // The hook runs for the window itself and not for its controls, and before the base, so a hook
  // that throws also skips the base refresh.
  void RefreshControl(QObject* target) override {
    if (target == this && onRefresh) onRefresh();
    WindowTQR::RefreshControl(target);
  }

 protected:
  void Opening() override {
    controlsAtOpening = button != nullptr;
    gTrace << mName + " Opening";
  }
  void Activated() override { gTrace << mName + " Activated"; }
  void Deactivated() override { gTrace << mName + " Deactivated"; }
  // The trace line is written before the hook, so it is there even if the hook throws, and events
  // the hook causes come after it.
  void Closing() override {
    gTrace << mName + " Closing";
    if (onClosing) onClosing();
  }
  void MenuBarSelected() override {
    gTrace << mName + " MenuBarSelected";
    if (onMenuBar) onMenuBar();
  }

 private:
  QString mName;
};

// Gives a test an empty trace, an empty debug log and a fresh simulated activation service.
// Windows a test makes on the stack are gone before TearDown, which then deletes those left on the
// heap.
class WindowTQRTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTrace.clear();
    GlobalMethods::ClearDebugLog();
    auto activation = std::make_unique<SimulatedApplicationActivation>();
    // The raw pointer is taken before ownership moves to the platform. It stays valid until
    // TearDown installs another service.
    sim = activation.get();
    Platform::SetActivation(std::move(activation));
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own clean-up lines, so the clock is put back here
    // as well.
    Scheduler::UseSystemClock();
    // topLevelWidgets returns a list of its own, so deleting widgets does not disturb the loop.
    // Windows that are closed but still wait for their deferred delete are removed here too.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<WindowTQR*>(widget)) delete widget;
    // The next test finds an activation service, as every run has one.
    Platform::SetActivation(std::make_unique<SimulatedApplicationActivation>());
  }
  static QStringList Log() {
    QStringList lines = GlobalMethods::DebugLog();
    std::reverse(lines.begin(), lines.end());
    return lines;
  }
  SimulatedApplicationActivation* sim = nullptr;
};

// One pass through the life of a window. The trace must hold a single Opening for two shows, and
// no Activated after Closing although the closing hook asks for one.
TEST_F(WindowTQRTest, EventsRunInOrderAndStopOnceClosingForSure) {
  QPointer<RecordingWindow> window = new RecordingWindow("A");
  // The second argument tells Show not to activate the application, which keeps activation calls
  // out of tests that are not about them.
  window->Show(QString(), true);
  window->hide();
  window->show();  // a second show opens nothing
  // Without a native window the activations below would be ignored and the test would fail for
  // another reason.
  ASSERT_NE(window->Handle(), 0u);
  window->HandleActivation(true);
  EXPECT_TRUE(window->IsActive);
  window->HandleActivation(false);
  EXPECT_FALSE(window->IsActive);
  window->onClosing = [&] {
    // The flag is already set when Closing runs, which is what makes the window ignore the
    // activation that follows.
    EXPECT_TRUE(window->ClosedForSureTQR);
    window->HandleActivation(true);  // ignored from now on
  };
  window->close();
  EXPECT_EQ(gTrace, QStringList({"A Opening", "A Activated", "A Deactivated", "A Closing"}));
}

TEST_F(WindowTQRTest, OpeningSeesTheSubclassControls) {
  RecordingWindow window("A");
  window.Show(QString(), true);
  EXPECT_TRUE(window.controlsAtOpening);
}

// The window is never shown, so its handle stays 0. Activation must then change neither the flag
// nor the trace.
TEST_F(WindowTQRTest, AWindowWithoutNativeWindowIgnoresActivation) {
  RecordingWindow window("A");
  ASSERT_EQ(window.Handle(), 0u);
  window.HandleActivation(true);
  EXPECT_FALSE(window.IsActive);
  EXPECT_TRUE(gTrace.isEmpty());
}

// The exception must not escape from close(). It ends up in the log behind the name of the event,
// and closing carries on to the delete.
TEST_F(WindowTQRTest, AClosingThatThrowsIsLoggedAndTheWindowStillCloses) {
  QPointer<RecordingWindow> window = new RecordingWindow("A");
  window->Show(QString(), true);
  window->onClosing = [] { throw std::runtime_error("boom"); };
  window->close();
  // Deferred deletes otherwise wait for an event loop, which does not run here. Sending them by
  // hand lets the QPointer show whether the window was deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Log(), QStringList({"Closing: boom"}));
}

// The timers exist as soon as the window is constructed, before any show, and the full screen one
// is made switched off. Teardown drops both for good.
TEST_F(WindowTQRTest, TimersLiveWithTheWindowOnTheInjectableClock) {
  Scheduler::UseManualClock();
  RecordingWindow window("A");
  ASSERT_TRUE(window.HasInitialized());
  ASSERT_TRUE(window.ResizeWaitTimer());
  TimerWindowWaitNotFullScreen* wait = window.WaitNotFullScreenTimer();
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->Period(), 1);
  EXPECT_EQ(wait->RunMode(), Scheduler::Timer::Mode::Off);
  // The timer holds the window through its interface, so the window is cast to that base before
  // the addresses are compared.
  EXPECT_EQ(wait->xInterface(), static_cast<TimerWindowWaitNotFullScreenInterface*>(&window));
  window.TeardownWindow();
  EXPECT_FALSE(window.ResizeWaitTimer());
  EXPECT_FALSE(window.WaitNotFullScreenTimer());
  window.SetupWindowBasics();  // once torn down, nothing is made again
  EXPECT_FALSE(window.ResizeWaitTimer());
  Scheduler::UseSystemClock();
}

// The timer is declared outside the inner block so that it outlives the window it was given. When
// it fires it must find the window gone and switch itself off instead of calling into a destroyed
// object.
TEST_F(WindowTQRTest, ATimerWhoseWindowIsGoneStopsSilently) {
  Scheduler::UseManualClock().Advance(0);
  TimerWindowResizeWait timer;
  {
    RecordingWindow window("A");
    timer.SetInterface(&window);
  }
  timer.SetPeriod(10);
  timer.SetRunMode(Scheduler::Timer::Mode::Multiple);
  // The cast holds because the manual clock was installed above. Advancing by the full period of
  // 10 makes the timer due exactly once.
  static_cast<Scheduler::ManualClock&>(Scheduler::CurrentClock()).Advance(10);
  EXPECT_EQ(timer.RunMode(), Scheduler::Timer::Mode::Off);
  Scheduler::UseSystemClock();
}

// The style's pictures of a window's controls are kept by the palette they
// were drawn in, which the next window shares, so they stay; what the window
// freed goes back to the system once all is quiet.
TEST_F(WindowTQRTest, AWindowThatGoesLeavesTheStylePicturesAndTrimsTheHeapOnceQuiet) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  const std::function<void()> trimmer = HeapTrim::Trimmer();
  int trims = 0;
  // Counts the trims instead of doing them. The trimmer saved above is put back at the end,
  // because this one refers to a local counter.
  HeapTrim::Trimmer() = [&trims] { ++trims; };
  auto* window = new RecordingWindow("A");
  window->Show(QString(), true);
  QPixmap drawn(32, 32);
  drawn.fill(Qt::gray);
  // Stands for a picture the style would have cached while drawing a control. It must still be
  // found after the window is deleted.
  ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("button picture"), drawn));
  delete window;
  QPixmap kept;
  EXPECT_TRUE(QPixmapCache::find(QStringLiteral("button picture"), &kept));
  QPixmapCache::remove(QStringLiteral("button picture"));
  // The trim is due 1000 after the window goes: at 999 nothing has happened yet, and one more step
  // brings exactly one trim.
  clock.Advance(999);
  EXPECT_EQ(trims, 0);
  clock.Advance(1);
  EXPECT_EQ(trims, 1);
  HeapTrim::Trimmer() = trimmer;
  Scheduler::UseSystemClock();
}

// A screen whose free area changes has the open windows fitted into it at
// once, and while the changes go on once a gap, into the area as it is
// then.
TEST_F(WindowTQRTest, AFreeAreaThatChangesRefitsTheWindowsAtOnceThenOnceAGap) {
  // Put back however the test ends: the sources name its locals.
  const auto restore = qScopeGuard([savedDisplays = WindowPlacement::DisplaySource(),
                                    savedScreens = WindowPlacement::ScreenSource()] {
    WindowPlacement::DisplaySource() = savedDisplays;
    WindowPlacement::ScreenSource() = savedScreens;
  });
  // Both sources below capture this by reference, so changing it changes the screen they describe
  // without installing them again.
  int panel = 0;  // a panel along the screen's top
  WindowPlacement::DisplaySource() = [&panel] {
    return QList<WindowPlacement::DisplayArea>{{0, 0, 1024, 768, panel, 768 - panel}};
  };
  // The two sources must describe the same screen. With a panel of 200, the free area starts at
  // 200 and is 768 - 200 = 568 high.
  WindowPlacement::ScreenSource() = [&panel] {
    return QList<WindowPlacement::ShownScreen>{
        {QRect(0, 0, 1024, 768), QRect(0, panel, 1024, 768 - panel)}};
  };
  RecordingWindow window(QStringLiteral("Refitted"));
  // Places the window so that its top lies above the first panel height of 200, which forces the
  // first refit to move it. The assertion below makes sure of that.
  window.move(100, 10);
  window.show();
  QApplication::processEvents();
  // Measures the frame and not the client area: geometry() leaves the title bar and borders out,
  // so the margins are added back.
  const auto top = [&] { return window.geometry().marginsAdded(window.FrameMarginsTQR()).top(); };
  ASSERT_LT(top(), 200);
  // Installed only after the window has been shown and its events processed, so the steps below
  // count from here.
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  QScreen* screen = QGuiApplication::primaryScreen();
  // The panel grows, so the free area shrinks. The height is stored before the signal goes out,
  // because a refit reads the area from the sources and must find the new one there.
  const auto grow = [&](int height) {
    panel = height;
    emit screen->availableGeometryChanged(QRect(0, panel, 1024, 768 - panel));
  };

  // The first change is handled at time 0 without waiting. The changes to 300 at time 50 and to
  // 400 at time 100 both fall inside the gap that follows.
  grow(200);
  clock.Advance(0);
  EXPECT_EQ(top(), 200);
  clock.Advance(50);
  grow(300);
  clock.Advance(50);
  grow(400);
  // 100 of the gap have passed, so this stops one short of its end and the window still sits at
  // 200. The next step completes the gap and takes the window straight to 400, so the 300 in
  // between is never applied.
  clock.Advance(Windowing::kRefitGapMs - 101);
  EXPECT_EQ(top(), 200);
  clock.Advance(1);
  EXPECT_EQ(top(), 400);
}

// A free area that shrinks below a window's minimum lowers the minimum as
// far as it must; once the area grows back, the window has the minimum its
// design gives it again and grows to it, its page whole and unscrolled.
TEST_F(WindowTQRTest, AFreeAreaThatGrowsBackGivesTheWindowItsDesignedMinimum) {
  const auto restore = qScopeGuard([savedDisplays = WindowPlacement::DisplaySource(),
                                    savedScreens = WindowPlacement::ScreenSource()] {
    WindowPlacement::DisplaySource() = savedDisplays;
    WindowPlacement::ScreenSource() = savedScreens;
  });
  int panel = 32;  // a panel along the screen's top
  WindowPlacement::DisplaySource() = [&panel] {
    return QList<WindowPlacement::DisplayArea>{{0, 0, 1024, 768, panel, 768 - panel}};
  };
  WindowPlacement::ScreenSource() = [&panel] {
    return QList<WindowPlacement::ShownScreen>{
        {QRect(0, 0, 1024, 768), QRect(0, panel, 1024, 768 - panel)}};
  };
  // Without margins the content fills the window exactly, so the minimum of a page is also the
  // minimum of its window.
  const auto withLayout = [](WindowTQR& window) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
  };
  // Each row builds a window whose minimum comes from a different place. The minimum must be the
  // same before the area shrinks and after it has grown back, and fixed tells whether the maximum
  // has to equal it.
  const struct {
    const char* name;
    std::function<void(WindowTQR&)> build;
    QSize minimum;
    bool fixed;
  } rows[] = {
      {"a minimum of its own",
       [&](WindowTQR& window) {
         window.setMinimumSize(420, 500);
         withLayout(window)->addWidget(new QPushButton(QStringLiteral("OK")));
       },
       {420, 500},
       false},
      {"a fixed size", [](WindowTQR& window) { window.setFixedSize(420, 500); }, {420, 500}, true},
      {"a scrolling page its locks hold",
       [&](WindowTQR& window) {
         // The button keeps 20 points to the right, none below: 408 x 500.
         auto* page = new LockedPage(QSize(420, 500));
         // The button ends at 20 + 380 = 400 across and 480 + 20 = 500 down. The expected minimum
         // of 408 therefore leaves 8 points beside it and gives up 12 of the 20 in the design,
         // while the height cannot give up anything.
         page->Place(new QPushButton(QStringLiteral("OK")), {20, 480, 380, 20},
                     EdgeLocks::L | EdgeLocks::T);
         page->HoldControlsApart();
         page->resize(420, 500);
         withLayout(window)->addWidget(new ScrollingPage(page, &window));
       },
       {408, 500},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    panel = 32;
    auto* window = new RecordingWindow(QStringLiteral("Designed"));
    // The button from the constructor belongs to no layout and is not part of the design under
    // test. The exchange clears the member first, so it never points to a deleted button.
    delete std::exchange(window->button, nullptr);
    row.build(*window);
    window->resize(row.minimum);
    window->move(100, 50);
    window->show();
    QApplication::processEvents();
    // The shrinking below proves nothing unless the window starts out with its designed minimum.
    ASSERT_EQ(window->minimumSize(), row.minimum);
    // A panel of 500 leaves 268 points, far less than the 500 the window wants, so the minimum has
    // to give way. A panel of 200 leaves 568, and 32 leaves 736, where the full minimum has to be
    // back.
    for (const int height : {500, 200, 32}) {
      panel = height;
      // Called directly instead of through the screen's signal, so no gap has to pass. The events
      // are processed afterwards so that layouts settle before the frame is measured.
      Windowing::KeepWindowsOnScreen();
      QApplication::processEvents();
      const QRect frame = window->geometry().marginsAdded(window->FrameMarginsTQR());
      EXPECT_TRUE(QRect(0, panel, 1024, 768 - panel).contains(frame))
          << "under a " << panel << " point panel the frame is at " << frame.y() << ", "
          << frame.height() << " high";
    }
    EXPECT_EQ(window->minimumSize(), row.minimum);
    // As tall as that minimum; a page that scrolled widened it by its bar.
    EXPECT_EQ(window->height(), row.minimum.height());
    EXPECT_GE(window->width(), row.minimum.width());
    // Compares in both directions: a fixed window must be fixed again, and a resizable one must
    // not be left fixed by the refit.
    EXPECT_EQ(window->maximumSize() == window->minimumSize(), row.fixed);
    // Only the scrolling row has such a page; for the others the loop has nothing to check.
    for (const ScrollingPage* page : window->findChildren<ScrollingPage*>())
      EXPECT_FALSE(page->verticalScrollBar()->isVisible() ||
                   page->horizontalScrollBar()->isVisible());
    // Deleted within the row, so that the next row's refits do not deal with this window as well.
    delete window;
  }
}

// windowType() gives only the type part of the flags, so the hint to stay on top is looked up
// separately. Types 3 and 7 are both tool windows and differ in that hint.
TEST_F(WindowTQRTest, FloatingTypesAreToolWindowsAndSevenStaysOnTop) {
  RecordingWindow document("D"), floating("F", 3), global("G", 7);
  EXPECT_EQ(document.windowType(), Qt::Window);
  EXPECT_EQ(floating.windowType(), Qt::Tool);
  EXPECT_FALSE(floating.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(global.windowType(), Qt::Tool);
  EXPECT_TRUE(global.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// A sheet shown over a parent hides the floaters and remembers them. When it closes, it closes
// those that are still hidden and leaves alone the one that was shown again meanwhile.
TEST_F(WindowTQRTest, ShowOverAParentHidesFloatersAndClosingClosesThoseStillHidden) {
  QPointer<RecordingWindow> stillHidden = new RecordingWindow("F", 3);
  QPointer<RecordingWindow> shownAgain = new RecordingWindow("G", 7);
  stillHidden->Show(QString(), true);
  shownAgain->Show(QString(), true);
  const quintptr hiddenHandle = stillHidden->Handle();
  const quintptr againHandle = shownAgain->Handle();
  QPointer<RecordingWindow> sheet = new RecordingWindow("S");
  sim->calls.clear();
  sheet->Show(nullptr);
  sheet->Show(nullptr);  // shown twice: recorded twice, closed once
  EXPECT_FALSE(stillHidden->isVisible());
  EXPECT_FALSE(shownAgain->isVisible());
  EXPECT_TRUE(sheet->HasHiddenFloaters);
  EXPECT_EQ(sheet->HiddenWindowHandles().count(hiddenHandle), 2);
  EXPECT_EQ(sheet->HiddenWindowHandles().count(againHandle), 2);
  EXPECT_TRUE(sim->calls.isEmpty()) << "a parent show never activates";
  // Shown behind the sheet's back, so the sheet still has its handle on record and must look at
  // whether the window is visible now.
  shownAgain->show();
  gTrace.clear();
  sheet->close();
  // F was recorded twice but closes once, and G does not appear at all.
  EXPECT_EQ(gTrace, QStringList({"S Closing", "F Closing"}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(stillHidden.isNull());
  ASSERT_FALSE(shownAgain.isNull());
  EXPECT_TRUE(shownAgain->isVisible());
}

TEST_F(WindowTQRTest, AFloaterReplacedUnderItsHandleIsNotClosed) {
  // The guard, not the handle, decides: a recycled handle names another window.
  QPointer<RecordingWindow> floater = new RecordingWindow("F", 3);
  floater->Show(QString(), true);
  RecordingWindow sheet("S");
  sheet.Show(nullptr);
  // Goes while the sheet is still open, after it was hidden by it. The new window below may be
  // given the same handle by the system, and closing the sheet must not take it for the old one.
  delete floater.data();
  QPointer<RecordingWindow> other = new RecordingWindow("O", 3);
  gTrace.clear();
  sheet.close();
  EXPECT_EQ(gTrace, QStringList({"S Closing"}));
  EXPECT_FALSE(other.isNull());
}

TEST_F(WindowTQRTest, HideFloatersOffLeavesFloatersAlone) {
  RecordingWindow floater("F", 3);
  floater.Show(QString(), true);
  RecordingWindow sheet("S");
  // Set before Show, because the floaters are hidden during the show. With it off, nothing is
  // recorded either, so closing the sheet has nothing to close.
  sheet.HideFloatersWhenShow = false;
  sheet.Show(nullptr);
  EXPECT_TRUE(floater.isVisible());
  EXPECT_TRUE(sheet.HiddenWindowHandles().isEmpty());
  EXPECT_FALSE(sheet.HasHiddenFloaters);
}

TEST_F(WindowTQRTest, ShowAsksOnlyTheQuestionsItNeedsBeforeActivating) {
  // The first three values are what the simulated service answers, the fourth goes to Show, and
  // calls is the exact list of calls expected in return.
  struct Case {
    int policy;
    bool frontmost;
    bool uiElement;
    bool noActivate;
    QStringList calls;
  };
  // A regular application asks whether it is frontmost. If it is not, it activates without a
  // second question; if it is, it asks about the UI element and activates only on a yes. The other
  // policies activate without asking, and a show told not to activate makes no call at all.
  const Case cases[] = {
      {ActivationPolicy::kRegular, true, false, false, {"IsFrontmost", "DeclaresUIElement"}},
      {ActivationPolicy::kRegular,
       true,
       true,
       false,
       {"IsFrontmost", "DeclaresUIElement", "ActivateIgnoringOtherApps"}},
      {ActivationPolicy::kRegular,
       false,
       true,
       false,
       {"IsFrontmost", "ActivateIgnoringOtherApps"}},
      {ActivationPolicy::kAccessory, false, true, false, {"ActivateIgnoringOtherApps"}},
      {ActivationPolicy::kProhibited, true, false, false, {"ActivateIgnoringOtherApps"}},
      {ActivationPolicy::kAccessory, true, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls.join(",").toStdString());
    sim->policy = c.policy;
    sim->frontmost = c.frontmost;
    sim->uiElement = c.uiElement;
    sim->calls.clear();
    RecordingWindow window("A");
    window.Show(QString(), c.noActivate);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(sim->calls, c.calls);
  }
}

// A show puts a window at the front of the list, and so does an activation. A window that was
// never shown is listed too, behind the others.
TEST_F(WindowTQRTest, TheRegistryListsWindowsFrontMostFirst) {
  RecordingWindow first("A"), second("B"), never("C");
  first.Show(QString(), true);
  second.Show(QString(), true);
  const auto names = [] {
    QStringList out;
    for (QWidget* window : Windowing::ApplicationWindows()) out << window->windowTitle();
    return out;
  };
  EXPECT_EQ(names(), QStringList({"B", "A", "C"}));
  first.HandleActivation(true);
  EXPECT_EQ(names(), QStringList({"A", "B", "C"}));
  // The window object lives on until the end of the test, so leaving the list is the work of the
  // close and not of the destructor.
  first.close();
  EXPECT_EQ(names(), QStringList({"B", "C"}));
}

TEST_F(WindowTQRTest, ActivationRefreshRedrawsAndLogsItsOwnFailure) {
  RecordingWindow window("A");
  window.Show(QString(), true);
  // Set after the show, so that only the refresh caused by the activation can throw. The failure
  // is logged under its own label, and Activated still runs afterwards.
  window.onRefresh = [] { throw std::runtime_error("no paint"); };
  window.HandleActivation(true);
  EXPECT_EQ(Log(), QStringList({"ActivateDeactivate_Safe exception: no paint"}));
  EXPECT_EQ(gTrace.last(), "A Activated");
}

TEST_F(WindowTQRTest, AHandPlacedLabelOfTheWrongHeightIsLoggedOnce) {
  RecordingWindow window("A");
  // The fitting as the window shows leaves a label taller than its text.
  auto* label = new QLabel(QStringLiteral("Hello"), &window);
  label->setFont(QFont(label->font().family(), 9));  // not the default size
  label->setGeometry(0, 0, 100, 40);
  auto* multiple = new QLabel(QStringLiteral("Lines"), &window);
  multiple->setGeometry(0, 50, 100, 34);  // default font: whole lines pass
  window.Show(QString(), true);
  const QStringList log = Log();
  // Only one of the two labels may be reported. Checking the size first also keeps log[0] from
  // reading an empty list.
  ASSERT_EQ(log.size(), 1);
  // The 40 shows that the label kept its height during the show. The height it should have depends
  // on the font, so the test leaves that number out.
  EXPECT_TRUE(log[0].startsWith("Invalid Control Height (is: 40; should be: "))
      << log[0].toStdString();
  EXPECT_TRUE(log[0].endsWith("; Contents: Hello")) << log[0].toStdString();
}

TEST_F(WindowTQRTest, ControlsPlacedByALayoutAreCheckedToo) {
  // Every window gets a layout for its menu bar.
  RecordingWindow window("A");
  window.FitsTextWhenShown = false;  // the check alone
  auto* layout = new QVBoxLayout(&window);
  auto* stretched = new QLabel(QStringLiteral("Stretched"), &window);
  stretched->setObjectName(QStringLiteral("lblStretched"));
  stretched->setFont(QFont(stretched->font().family(), 9));
  layout->addWidget(stretched);
  auto* fitting = new QLabel(QStringLiteral("Fitting"), &window);
  fitting->setFont(stretched->font());
  // Fixed at its best height, this label cannot take any of the spare room, so the layout gives
  // that to the other one. It must not be reported.
  fitting->setFixedHeight(ExtensionRectControl::GetBestHeightTQR(fitting));
  layout->addWidget(fitting);
  window.resize(200, 300);
  window.Show(QString(), true);
  // Makes sure the layout really did stretch the label, since otherwise there would be nothing to
  // log.
  ASSERT_GT(stretched->height(), ExtensionRectControl::GetBestHeightTQR(stretched));
  const QStringList log = Log();
  ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
  EXPECT_TRUE(log[0].contains("lblStretched; Contents: Stretched")) << log[0].toStdString();
}

// The path is empty until set, and afterwards the same path comes back from each accessor, Qt's
// own included.
TEST_F(WindowTQRTest, TheWindowFileIsReadBackFromTheWindow) {
  RecordingWindow window("A");
  EXPECT_TRUE(window.GetWindowFileTQR().NativePath().isEmpty());
  window.SetWindowFileTQR(FolderItem("/tmp/report.txt"));
  EXPECT_EQ(window.GetWindowFileTQR().NativePath(), "/tmp/report.txt");
  EXPECT_EQ(window.windowFilePath(), "/tmp/report.txt");
  EXPECT_EQ(window.xAssociatedFileWin32().NativePath(), "/tmp/report.txt");
}

// Qt reports a child of a disabled widget as disabled too, so isEnabled() would be false as soon
// as the window is. The function must look at the flag set on each control itself, up through its
// parents.
TEST_F(WindowTQRTest, ParentsEnabledReadsEachControlsOwnFlag) {
  RecordingWindow window("A");
  auto* outer = new QGroupBox(&window);
  auto* inner = new QGroupBox(outer);
  auto* control = new QPushButton(inner);
  EXPECT_TRUE(CoreBasicUI::ParentsEnabledTQR(control));
  window.setEnabled(false);  // the window is not a control
  EXPECT_TRUE(CoreBasicUI::ParentsEnabledTQR(control));
  window.setEnabled(true);
  // The outer box is two levels above the button, so the walk has to go beyond the direct parent.
  outer->setEnabled(false);
  EXPECT_FALSE(CoreBasicUI::ParentsEnabledTQR(control));
  outer->setEnabled(true);
  control->setEnabled(false);
  EXPECT_FALSE(CoreBasicUI::ParentsEnabledTQR(control));
  // An embedded pane is not a control either.
  auto* pane = new ContainerTQR(outer);
  auto* onPane = new QPushButton(pane);
  // Both the pane and the box around it are disabled, yet the answer stays true: the walk stops at
  // the pane and never reaches the box.
  outer->setEnabled(false);
  pane->setEnabled(false);
  EXPECT_TRUE(CoreBasicUI::ParentsEnabledTQR(onPane));
}

// Adds an application menu bar to the window fixture. A test shows windows, prepares the menu as
// if it were about to open, and reads the entries.
class WindowMenuTest : public WindowTQRTest {
 protected:
  void SetUp() override {
    WindowTQRTest::SetUp();
    SetApplicationMenuBar(&bar);
  }
  void TearDown() override {
    // The windows go first, while the bar is still installed, because a closing window rebuilds
    // the menu. The bar is taken out of use afterwards, before the fixture destroys it.
    WindowTQRTest::TearDown();
    SetApplicationMenuBar(nullptr);
  }
  // The window menu holds fixed commands next to one entry for each listed window, and the cast
  // picks out the latter. Closing a window rebuilds the menu, so fetch the list again after a
  // close.
  QList<MenuItem_Window*> Entries() {
    QList<MenuItem_Window*> entries;
    for (MenuItemTQR* item : WindowMenu()->Children())
      if (auto* entry = qobject_cast<MenuItem_Window*>(item)) entries << entry;
    return entries;
  }
  // Shows both, the second in front and active.
  static void ShowBackThenFront(RecordingWindow& back, RecordingWindow& front) {
    back.Show(QString(), true);
    front.Show(QString(), true);
    front.HandleActivation(true);
  }
  // The order matters: preparing the bar switches off items such as FileClose, so the enabling has
  // to come second.
  void Prepare() {
    bar.Prepare();
    CoreBasicUI::WindowMenuEnable();
  }
  MenuBarMain bar;
};

TEST_F(WindowMenuTest, ListsDocumentWindowsFrontMostFirstAndChecksTheFrontOne) {
  // Taken before any window is shown, so that the later count can tell added entries from the
  // fixed commands.
  const qsizetype fixed = WindowMenu()->Count();
  // Only the first two may be listed: the others are a floating type, a window never shown and one
  // that opts out. The titles are chosen because menus treat an ampersand as a shortcut mark and a
  // lone dash as a separator; both must come through as plain text.
  RecordingWindow back("Back & forth"), front("-"), floating("F", 3), hidden("H"), excluded("X");
  excluded.IncludeInWindowMenu = false;
  back.Show(QString(), true);
  floating.Show(QString(), true);
  excluded.Show(QString(), true);
  front.Show(QString(), true);
  front.HandleActivation(true);
  Prepare();
  const QList<MenuItem_Window*> entries = Entries();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(WindowMenu()->Count(), fixed + 2);
  EXPECT_EQ(entries[0]->Title(), "-");
  EXPECT_FALSE(entries[0]->isSeparator());
  EXPECT_TRUE(entries[0]->isChecked());
  EXPECT_TRUE(entries[0]->Enabled());
  EXPECT_EQ(entries[1]->Title(), "Back & forth");
  EXPECT_FALSE(entries[1]->isChecked());
  EXPECT_TRUE(WindowBringAlltoFront()->Enabled());
  // An empty title keeps its entry, and preparing again picks up the new text.
  front.setWindowTitle("");
  Prepare();
  EXPECT_EQ(Entries()[0]->Title(), "");
}

TEST_F(WindowMenuTest, AMinimisedFrontWindowLeavesEveryEntryUnchecked) {
  RecordingWindow back("B"), front("A");
  ShowBackThenFront(back, front);
  // The window behind must not get the check mark in its place.
  front.showMinimized();
  Prepare();
  for (MenuItem_Window* entry : Entries()) EXPECT_FALSE(entry->isChecked());
}

// Only Device is ever listed. It is checked when it is itself in front, and not merely for being
// the first listed window behind an unlisted one.
TEST_F(WindowMenuTest, OnlyAListedFrontWindowIsChecked) {
  RecordingWindow device("Device"), settings("Settings"), floating("Floating", 3);
  settings.IncludeInWindowMenu = false;
  struct Case {
    const char* name;
    RecordingWindow* front;
    bool checked;
  };
  for (const Case& c : {Case{"an unlisted window in front", &settings, false},
                        Case{"a floating window in front", &floating, false},
                        Case{"the listed window in front", &device, true}}) {
    SCOPED_TRACE(c.name);
    // Showing all three again in the same order undoes the stacking of the previous round before
    // the row's own window is brought forward.
    device.Show(QString(), true);
    settings.Show(QString(), true);
    floating.Show(QString(), true);
    c.front->Show(QString(), true);
    c.front->HandleActivation(true);
    Prepare();
    const QList<MenuItem_Window*> entries = Entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->Title(), "Device");
    EXPECT_EQ(entries[0]->isChecked(), c.checked);
  }
}

TEST_F(WindowMenuTest, RaiseAllWindowsIsOnWhileAnyWindowShows) {
  // With no window open there is nothing to raise, while the items that need no window are still
  // on.
  Prepare();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_FALSE(WindowBringAlltoFront()->Enabled());
  EXPECT_TRUE(HelpDebugLog()->Enabled());
  EXPECT_TRUE(EditPreferences()->Enabled());
  // The settings window is not listed, yet raising brings it up.
  RecordingWindow settings("Settings");
  settings.IncludeInWindowMenu = false;
  settings.Show(QString(), true);
  Prepare();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(WindowBringAlltoFront()->Enabled());
}

TEST_F(WindowMenuTest, ChoosingAnEntryShowsItsWindowAndAGoneWindowDoesNothing) {
  QPointer<RecordingWindow> first = new RecordingWindow("A");
  RecordingWindow second("B");
  ShowBackThenFront(*first, second);
  // Read without preparing the menu, so showing the windows alone must already have filled it. The
  // window at the back is the second entry.
  QList<MenuItem_Window*> entries = Entries();
  ASSERT_EQ(entries.size(), 2);
  MenuItem_Window* entryOfFirst = entries[1];
  sim->calls.clear();
  // Under this policy no question comes before the activation, so exactly one call is expected.
  sim->policy = ActivationPolicy::kAccessory;
  EXPECT_TRUE(entryOfFirst->MenuItemSelected());
  EXPECT_EQ(sim->calls, QStringList({"ActivateIgnoringOtherApps"}));
  EXPECT_EQ(Windowing::ApplicationWindows().first(), first.data());
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  sim->calls.clear();
  // If the close took the entry away, nothing is left to check. If one with that title remains,
  // choosing it must do nothing and report false.
  for (MenuItem_Window* entry : Entries()) {
    if (entry->Title() != "A") continue;
    EXPECT_FALSE(entry->MenuItemSelected());
  }
  EXPECT_TRUE(sim->calls.isEmpty());
}

TEST_F(WindowMenuTest, UpkeepEnablesTheFrontWindowsItemsUnlessItIsClosing) {
  RecordingWindow window("A");
  window.Show(QString(), true);
  // Puts the items off first, so that the checks after the event show what the event switched on.
  bar.Prepare();
  for (auto* item : {WindowMinimize(), WindowZoom(), FileClose()}) EXPECT_FALSE(item->Enabled());
  window.Event_MenuBarSelected();
  for (auto* item : {WindowMinimize(), WindowZoom(), FileClose()}) EXPECT_TRUE(item->Enabled());
  EXPECT_EQ(WindowZoom()->Text(), "Maximize");
  EXPECT_EQ(gTrace.last(), "A MenuBarSelected");

  RecordingWindow noZoom("N");
  // The customize hint drops the default title bar buttons, so only the close button named here
  // remains. The flags are set before the show because changing them hides a window.
  noZoom.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  noZoom.Show(QString(), true);
  bar.Prepare();
  noZoom.Event_MenuBarSelected();
  EXPECT_FALSE(WindowZoom()->Enabled());
  EXPECT_FALSE(WindowMinimize()->Enabled());
  EXPECT_TRUE(FileClose()->Enabled());

  gTrace.clear();
  bar.Prepare();
  RecordingWindow unshown("U");  // no native window
  // Without a native window the event does nothing: FileClose stays off after the preparation and
  // the subclass is never told.
  unshown.Event_MenuBarSelected();
  EXPECT_FALSE(FileClose()->Enabled());
  EXPECT_TRUE(gTrace.isEmpty());
}

TEST_F(WindowMenuTest, AWindowClosedDuringTheUpkeepLeavesItsEntryOff) {
  QPointer<RecordingWindow> other = new RecordingWindow("B");
  RecordingWindow front("A");
  ShowBackThenFront(*other, front);
  // Closes the other window in the middle of the front window's upkeep, which rebuilds the menu
  // while it is being worked on.
  front.onMenuBar = [&] { other->close(); };
  bar.Prepare();
  front.Event_MenuBarSelected();
  // The other window is closed here but not yet deleted, as its deferred delete is only sent on
  // the next line.
  CoreBasicUI::WindowMenuEnable();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(other.isNull());
  const QList<MenuItem_Window*> entries = Entries();
  ASSERT_EQ(entries.size(), 1);  // the close rebuilt the menu
  EXPECT_EQ(entries[0]->Title(), "A");
  EXPECT_TRUE(entries[0]->isChecked());
}

TEST_F(WindowMenuTest, HundredsOfWindowsAreListedFrontMostFirst) {
  QList<RecordingWindow*> windows;
  // A window goes to the front as it is shown, so number 199 ends up first and number 0 last.
  // TearDown deletes them.
  for (int i = 0; i < 200; ++i) {
    windows << new RecordingWindow(QString::number(i));
    windows.last()->Show(QString(), true);
  }
  windows.last()->HandleActivation(true);
  Prepare();
  const QList<MenuItem_Window*> entries = Entries();
  ASSERT_EQ(entries.size(), 200);
  EXPECT_EQ(entries.first()->Title(), "199");
  EXPECT_TRUE(entries.first()->isChecked());
  EXPECT_EQ(entries.last()->Title(), "0");
}

// The return value says whether the command is known to the window, not whether it changed
// anything. An unknown name such as EditCopy gives false.
TEST_F(WindowMenuTest, WindowCommandsAreHandledByName) {
  QPointer<RecordingWindow> window = new RecordingWindow("A");
  for (const char* name : {"ViewHideShowToolbar", "ViewCustomizeToolbar", "ToolbarViewIcons",
                           "ToolbarViewText", "ToolbarViewIconsText", "ToolbarViewSmall"})
    EXPECT_TRUE(window->HandleMenuItem(QString::fromLatin1(name))) << name;
  EXPECT_FALSE(window->HandleMenuItem("EditCopy"));
  // Without a native window Close closes nothing and is still handled.
  EXPECT_TRUE(window->HandleMenuItem("FileClose"));
  EXPECT_FALSE(window->ClosedForSureTQR);
  window->Show(QString(), true);
  // The same command switches both ways: the first call maximizes the window, the second restores
  // it.
  EXPECT_TRUE(window->HandleMenuItem("WindowZoom"));
  EXPECT_TRUE(window->IsMaximizedTQR);
  EXPECT_TRUE(window->HandleMenuItem("WindowZoom"));
  EXPECT_FALSE(window->IsMaximizedTQR);
  EXPECT_TRUE(window->HandleMenuItem("FileClose"));
  EXPECT_TRUE(window->ClosedForSureTQR);
}

}  // namespace
