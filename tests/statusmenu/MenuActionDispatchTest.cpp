// The queue and dispatch of the status menu's actions, driven through the
// items of the real menu on the laptop with a 4K monitor.
#include <QClipboard>
#include <QGuiApplication>
#include <functional>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "services/LegacyUpdateEngine.h"
#include "services/wndBugReporterInteractive.h"
#include "services/wndVersionHistory.h"
#include "statusmenu/DisplayTools.h"
#include "statusmenu/MenuActionTestSupport.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/wndAbout.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndPreferences.h"
#include "ui/windows/wndResolutionDetails.h"

namespace {

// The simulator's ids for the two displays in laptop-4k-monitor.json. Menu items carry the
// display's UniqueUD instead, so Listed() translates from one to the other.
constexpr DisplayID kLaptop = 1;
constexpr DisplayID kMonitor = 2;
// The monitor's mode index before any action. Tests compare against it to show that a refused or
// undeliverable choice left the mode alone, so it must differ from kSafe1440p.
constexpr int kMonitorStart = 2;
// Used both as an index into the monitor's AvailableModes and as the simulator's own mode index,
// so the two lists have to keep the same order.
constexpr int kSafe1440p = 4;
// Compared in full with what the message box recorded, so a change of wording in the program has
// to be made here too.
const QString kGone =
    "That display is no longer connected. Choose another display from the Lumetra menu in the "
    "system tray.";
const QString kFailed =
    "Lumetra could not complete that action. Please try again. If this continues, contact Tesmer "
    "Support from Help and Support.";

class MenuActionDispatchTest : public MenuActionTest {
 protected:
  // The base class installs the recorders first, then the machine is loaded and the menu built
  // from it. The clipboard belongs to the whole process and could still hold an earlier test's
  // text. Steps are cleared last, so that an empty step list later means that no action touched a
  // display.
  void SetUp() override {
    MenuActionTest::SetUp();
    MachineFile("laptop-4k-monitor.json");
    CreateStatusItem();
    QGuiApplication::clipboard()->clear();
    sim->ClearSteps();
  }

  // Reads the display list as it is at the moment of the call. The display must still be listed,
  // because Listed() gives null otherwise and the result is used unchecked.
  static CGDisplayModeRef Mode(DisplayID id, int index) {
    return Listed(id)->AvailableModes.at(index);
  }

  // Chooses the item and lets its action run.
  void Choose(const CocoaAppMenuItemRef& item) {
    // A missing item fails the test but returns only from this helper; the lines after the call
    // still run.
    ASSERT_TRUE(item);
    // Action() only queues the choice. The clock has to move by the one millisecond of the queue's
    // delay before anything happens.
    item->Action();
    clock->Advance(1);
  }

  // Clears the records only. The clipboard, the simulated displays and their settings stay as the
  // previous row left them.
  void Forget() {
    launcher->calls.clear();
    activation->calls.clear();
    box->Clear();
    GlobalMethods::ClearDebugLog();
    sim->ClearSteps();
  }

  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(MenuActionDispatchTest, GlobalActionsDoWhatTheirTagsSay) {
  // One global item: arrange runs after the item has been found in the menu, check after its
  // action has run, and activates tells whether the application must come to the front.
  struct Row {
    qint64 tag;
    std::function<void()> arrange;
    std::function<void()> check;
    bool activates;
  };
  // The expected list is copied into the returned function, because the argument is a temporary
  // that is gone by the time the row is checked.
  auto calls = [&](const QStringList& expected) {
    return [&, expected] { EXPECT_EQ(launcher->calls, expected); };
  };
  // One window of this class opened, then closed again.
  auto opens = [](auto* window) {
    using Window = std::remove_pointer_t<decltype(window)>;
    // The pointer handed in serves only to name the window class and is never followed, which is
    // why the rows can pass null.
    return [] {
      const QList<Window*> found = OpenWindows<Window>();
      EXPECT_EQ(found.size(), 1);
      qDeleteAll(found);
    };
  };
  // The rows share one machine, so their order matters: -8 unplugs the laptop and nothing plugs it
  // in again, leaving -9 and later rows with the monitor alone. A row that needs the laptop
  // belongs before -8.
  const Row rows[] = {
      {-1, nullptr,
       [&] {
         // Looked up among the application's windows, not through WindowList as the rows using
         // opens are. The windows are collected first and deleted after the loop.
         QList<wndAbout*> about;
         for (QWidget* window : Windowing::ApplicationWindows())
           if (auto found = qobject_cast<wndAbout*>(window)) about << found;
         EXPECT_EQ(about.size(), 1);
         qDeleteAll(about);
       },
       true},
      {-2, [] { CoreBasicUI::xUpdateChecker = std::make_shared<LegacyUpdateEngine>(); },
       [&] {
         // Exactly one check, and not the silent kind, since the user chose it from the menu.
         EXPECT_EQ(CoreBasicUI::xUpdateChecker->iChecksStarted, 1);
         EXPECT_FALSE(CoreBasicUI::xUpdateChecker->mLastCheckSilent);
         // The empty reply of the simulated service, answered to the user who asked.
         EXPECT_EQ(Messages(), QStringList{"Software Update check has been run.\n\n"
                                           "Software Update XML could not be parsed."});
         // The loop below expects no message and no log line from any row, so the ones this row
         // provokes are taken away once they are checked.
         box->Clear();
         GlobalMethods::ClearDebugLog();
         CoreBasicUI::xUpdateChecker.reset();
       },
       true},
      {-3, nullptr, calls({"OpenURL https://service.tesmer.invalid/products/lumetra/manual.php"}),
       false},
      {-7, nullptr, opens(static_cast<wndPreferences*>(nullptr)), true},
      {-8, [&] { sim->SetAutoNotify(false), sim->Unplug(kLaptop); },
       [&] {
         // The unplugging was not announced, so the list still held both displays until this
         // action read it anew.
         ASSERT_EQ(CoreEngine::xConnectedDisplays.size(), 1);
         EXPECT_EQ(CoreEngine::xConnectedDisplays[0]->Handle, kMonitor);
       },
       false},
      {-9, [&] { sim->Display(kMonitor).gammaAdjusted = true; },
       [&] { EXPECT_FALSE(sim->Display(kMonitor).gammaAdjusted); }, false},
      {-11, nullptr, opens(static_cast<wndBugReporterInteractive*>(nullptr)), true},
      {-12, nullptr, [] {}, true},
      {-13, [&] { VersionHistoryIn(temporaryFolder.path()); },
       opens(static_cast<wndVersionHistory*>(nullptr)), true},
      {-14, nullptr,
       calls({"OpenURL x-apple.systempreferences:com.apple.Displays-Settings.extension"}), false},
      {-15, nullptr, calls({"Launch com.apple.ColorSyncUtility"}), false},
      {-16, nullptr, calls({"Launch com.apple.SystemProfiler"}), false},
      {-17, nullptr, [&] { EXPECT_EQ(Clipboard(), DisplayTools::AllDisplayReport()); }, false},
      {-18, nullptr, [&] { EXPECT_EQ(panels->lastSave->title, "Export All Display Information"); },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    Forget();
    CreateStatusItem();
    // Found before arrange runs, so a row can change the machine under a menu that is already
    // built.
    const CocoaAppMenuItemRef item = GlobalItem(row.tag);
    ASSERT_TRUE(item);
    if (row.arrange) row.arrange();
    Choose(item);
    row.check();
    // Compares only whether the application was activated, not how often.
    EXPECT_EQ(Activations() > 0, row.activates);
    EXPECT_TRUE(Messages().isEmpty());
    // Nothing may be logged but what the control-height check reports of
    // the designed geometry of the windows opened.
    QStringList logged = Log();
    logged.removeIf([](const QString& line) { return line.startsWith("Invalid Control Height"); });
    EXPECT_EQ(logged, QStringList{});
  }
}

TEST_F(MenuActionDispatchTest, TagsWithoutAnActionDoNothing) {
  // The gaps between the tags in use (-5, -6, -10) and two values past the last one, -18. They are
  // queued directly, without going through a menu item.
  for (qint64 tag : {-5, -6, -10, -19, -100}) {
    StatusMenuItem::QueueAction(tag, 0, -1, nullptr);
    clock->Advance(1);
  }
  EXPECT_TRUE(launcher->calls.isEmpty());
  EXPECT_TRUE(activation->calls.isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_EQ(WindowList::WindowCount(), 0);
}

// The quit path as the application object runs it, without leaving a loop.
class RecordingApp : public App {
 public:
  // False means that nobody objects to closing, so the quit path carries on to Closing().
  bool CancelClosing() override {
    steps << "CancelClosing";
    return false;
  }
  void Closing() override { steps << "Closing"; }
  void LeaveEventLoop() override { steps << "LeaveEventLoop"; }
  QStringList steps;
};

TEST_F(MenuActionDispatchTest, QuitGoesThroughTheApplicationsQuitPath) {
  RecordingApp app;
  // The menu's quit action can reach the recorder only if constructing it made it the current
  // application.
  ASSERT_EQ(&App::Current(), &app);
  Choose(GlobalItem(-4));
  EXPECT_EQ(app.steps, (QStringList{"CancelClosing", "Closing", "LeaveEventLoop"}));
}

TEST_F(MenuActionDispatchTest, EveryChoiceWaitsOneMillisecondAndRunsOnItsOwn) {
  GlobalItem(-15)->Action();
  GlobalItem(-16)->Action();
  // The first item once more: the queue must keep a repeated choice and not merge it with the
  // waiting one.
  GlobalItem(-15)->Action();
  EXPECT_TRUE(launcher->calls.isEmpty());
  clock->Advance(1);
  // One millisecond is enough for all three, and they run in the order they were chosen.
  EXPECT_EQ(launcher->calls,
            (QStringList{"Launch com.apple.ColorSyncUtility", "Launch com.apple.SystemProfiler",
                         "Launch com.apple.ColorSyncUtility"}));
}

TEST_F(MenuActionDispatchTest, WhileTheMenuTracksAnActionIsRetriedEveryTwentyMilliseconds) {
  StatusMenuItem::eStatusItem->IsTracking = true;
  GlobalItem(-15)->Action();
  // Open for a second: tried at 1 ms, then every 20 ms up to 1001 ms.
  clock->Advance(1001);
  EXPECT_TRUE(launcher->calls.isEmpty());
  StatusMenuItem::eStatusItem->IsTracking = false;
  // The last try was at 1001 ms and the next is due at 1021 ms. Advancing 19 ms reaches 1020,
  // where nothing may run yet, although tracking has already ended; one more millisecond runs the
  // action.
  clock->Advance(19);
  EXPECT_TRUE(launcher->calls.isEmpty());
  clock->Advance(1);
  EXPECT_EQ(launcher->calls, QStringList{"Launch com.apple.ColorSyncUtility"});
  // Once the action has run, no retry may be left behind.
  EXPECT_FALSE(Scheduler::IsCallPending(StatusMenuItem::DispatchActionKey()));
}

TEST_F(MenuActionDispatchTest, CopyDisplayInformationDescribesTheDisplay) {
  struct Row {
    const char* name;
    DisplayID display;
    std::function<void()> arrange;
    QString text;
  } rows[] = {
      {"monitor", kMonitor, nullptr,
       "DELL U2720Q\n1920 × 1080 (HiDPI) · Millions (24 bit) · 60 Hz\nMain display"},
      {"laptop", kLaptop, nullptr,
       "Built-in Display\n1440 × 900 (HiDPI) · Millions (24 bit) · 60 Hz\nBuilt-in "
       "display"},
      {"monitor in an additional mode", kMonitor, [&] { sim->SetCurrentMode(kMonitor, 9); },
       "DELL U2720Q\n3840 × 2160 · Millions (24 bit) · 30 Hz · Additional mode\nMain display"},
      {"laptop without a current mode", kLaptop, [&] { sim->Display(kLaptop).currentMode = -1; },
       "Built-in Display\nBuilt-in display"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The item is taken before the mode changes, so the copied text has to describe the display at
    // the time of the choice, not when the menu was built. Without a current mode the middle line
    // is left out altogether.
    const CocoaAppMenuItemRef item = DisplayItem(row.display, -3);
    if (row.arrange) row.arrange();
    Choose(item);
    EXPECT_EQ(Clipboard(), row.text);
  }
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(MenuActionDispatchTest, DetailedInformationIsOneWindowPerDisplay) {
  Choose(DisplayItem(kMonitor, -2));
  Choose(DisplayItem(kMonitor, -2));
  QList<wndDetailedInformation*> open = OpenWindows<wndDetailedInformation>();
  ASSERT_EQ(open.size(), 1);
  const qint64 monitor = Listed(kMonitor)->UniqueUD;
  EXPECT_EQ(open[0]->myDisplay->UniqueUD, monitor);
  // One preparation and one refresh for two choices: the second choice only shows the existing
  // window again, hence the show count of 2 below.
  EXPECT_EQ(open[0]->mCalls,
            (QStringList{"PrepareWindow 1", QStringLiteral("RefreshDisplay %1").arg(monitor)}));
  EXPECT_EQ(open[0]->mShowCount, 2);
  EXPECT_EQ(Activations(), 2);

  Choose(DisplayItem(kLaptop, -2));
  open = OpenWindows<wndDetailedInformation>();
  ASSERT_EQ(open.size(), 2);
  // The laptop's window is added behind the monitor's, which stays open.
  EXPECT_EQ(open[1]->myDisplay->Handle, kLaptop);
}

TEST_F(MenuActionDispatchTest, ModeActionsActOnTheChosenMode) {
  const CGDisplayModeRef wide = Mode(kMonitor, kSafe1440p);
  Choose(DisplayItem(kMonitor, -4, wide));
  EXPECT_TRUE(DisplayFavorites::IsFavorite(Listed(kMonitor), wide));
  // The menu is built anew after every change.
  clock->Advance(CoreEngine::kRefreshDelayMs);
  // The item that clears favourites is offered only while the display has some, so it can be found
  // only in the rebuilt menu.
  Choose(DisplayItem(kMonitor, -5));
  EXPECT_FALSE(DisplayFavorites::HasFavorites(Listed(kMonitor)));

  Choose(DisplayItem(kMonitor, -6, wide));
  ASSERT_EQ(OpenWindows<wndResolutionDetails>().size(), 1);
  // Compared by value, since the menu and its modes may have been made anew since wide was taken.
  EXPECT_TRUE(OpenWindows<wndResolutionDetails>()[0]->Mode()->EqualTo(wide));

  Choose(DisplayItem(kMonitor, -7, wide));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kSafe1440p);
}

TEST_F(MenuActionDispatchTest, ModeActionsWithoutAModeAndUnknownCodesDoNothing) {
  const qint64 uid = Listed(kMonitor)->UniqueUD;
  // Three kinds of code: -4, -6 and -7 need a mode and get none, -1, -8 and -100 name no action,
  // and 0 and 5 would apply a mode if there were one.
  for (qint64 code : {-4, -6, -7, -1, -8, -100, 0, 5}) {
    StatusMenuItem::QueueAction(1, uid, code, nullptr);
    clock->Advance(1);
  }
  EXPECT_TRUE(sim->Steps().isEmpty());
  EXPECT_EQ(WindowList::WindowCount(), 0);
  EXPECT_FALSE(DisplayFavorites::HasFavorites(Listed(kMonitor)));
  EXPECT_TRUE(Messages().isEmpty());

  // A code of 0 or more with a mode applies it.
  StatusMenuItem::QueueAction(1, uid, 3, Mode(kMonitor, kSafe1440p));
  clock->Advance(1);
  // Mode 4 is set although the code was 3: the mode passed along decides, not the value of the
  // code.
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kSafe1440p);
}

TEST_F(MenuActionDispatchTest, ADisplayUnpluggedSinceTheMenuWasBuiltIsNotTouched) {
  // Both items are taken while the monitor is still connected, as they would be in a menu left
  // open.
  const CocoaAppMenuItemRef apply = DisplayItem(kMonitor, -7, Mode(kMonitor, kSafe1440p));
  const CocoaAppMenuItemRef copy = DisplayItem(kMonitor, -3);
  // Gone from the system, still in the list until the next rebuild.
  sim->SetAutoNotify(false);
  sim->Unplug(kMonitor);
  Choose(apply);
  Choose(copy);
  // Gone from the list as well.
  BuildDisplayList();
  Choose(apply);
  // Covers both ways a display can be missing: from the system only, for the first two choices,
  // and from the list too, for the third. Each gives its own message and none reaches the display.
  EXPECT_TRUE(sim->Steps().isEmpty());
  EXPECT_EQ(Clipboard(), "");
  EXPECT_EQ(Messages(), (QStringList{kGone, kGone, kGone}));
  EXPECT_EQ(Activations(), 3);
  // Plugged in again, the monitor still has its starting mode, so no choice was kept back and
  // applied later.
  sim->Plug(kMonitor);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
}

TEST_F(MenuActionDispatchTest, AFailingActionIsReportedOnceAndTheQueueGoesOn) {
  sim->FailServiceCall("RestoreColorSync", {1001, "the gamma ramp was refused", true, 1});
  Choose(GlobalItem(-9));
  // The log gets the actual reason, while the user sees only the general text.
  EXPECT_EQ(Log(), QStringList{"Lumetra menu action failed: the gamma ramp was refused"});
  EXPECT_EQ(Messages(), QStringList{kFailed});
  // Restoring the colours does not activate the application when it succeeds, so this one
  // activation comes with the message.
  EXPECT_EQ(Activations(), 1);

  Choose(GlobalItem(-15));
  EXPECT_EQ(launcher->calls, QStringList{"Launch com.apple.ColorSyncUtility"});
  EXPECT_EQ(Messages().size(), 1);
}

TEST_F(MenuActionDispatchTest, AModeTheSystemRefusesThroughTheMenu) {
  sim->FailStep("Configure", 1001);
  Choose(DisplayItem(kMonitor, -7, Mode(kMonitor, kSafe1440p)));
  // A refused mode has a message of its own, with the system's error code, instead of the general
  // kFailed; the same code goes to the log.
  EXPECT_EQ(Messages(),
            QStringList{"The display could not use that resolution. Please choose another mode.\n\n"
                        "Error code: 1001"});
  EXPECT_EQ(Log(), QStringList{"Lumetra: display mode request failed with error 1001"});
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
}

TEST_F(MenuActionDispatchTest, NothingIsQueuedWithoutAStatusItem) {
  // Held from before the menu is removed, so that it can still be chosen afterwards.
  const CocoaAppMenuItemRef item = GlobalItem(-15);
  StatusMenuItem::RemoveMenu();
  item->Action();
  EXPECT_FALSE(Scheduler::IsCallPending(StatusMenuItem::DispatchActionKey()));
  clock->Advance(1);
  EXPECT_TRUE(launcher->calls.isEmpty());
}

}  // namespace
