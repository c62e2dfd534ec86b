// The mode switch from the menu, step by step, and the details window of a
// mode, on the laptop with a 4K monitor.
#include <QCoreApplication>
#include <QPushButton>

#include "base/RuntimeException.h"
#include "statusmenu/MenuActionTestSupport.h"
#include "statusmenu/StatusMenuItemModeSwitch.h"
#include "ui/windows/wndResolutionDetails.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace {

// The display ids and the positions in a display's AvailableModes make up the expected steps:
// "Configure 2/9" sets display 2, the monitor, to the mode at position 9.
constexpr DisplayID kLaptop = 1;
constexpr DisplayID kMonitor = 2;
constexpr int kMonitorStart = 2;  // 1920 × 1080 at 60 Hz
constexpr int kSafe1440p = 4;     // 2560 × 1440 at 60 Hz
constexpr int kUnsafe4K30 = 9;    // 3840 × 2160 at 30 Hz, without the safe flag
constexpr int kUnsafeCinema = 10;

// Runs mode switches against a simulated laptop and monitor. Tests read the result from the
// recorded transaction steps, the current mode index, the open windows and the scripts handed to
// the file manager, and move time by hand through the clock.
class ModeSwitchTest : public MenuActionTest {
 protected:
  void SetUp() override {
    MenuActionTest::SetUp();
    MachineFile("laptop-4k-monitor.json");
    // Any steps recorded while the machine is loaded are dropped, so that an empty step list in a
    // test speaks of its own switch.
    sim->ClearSteps();
  }

  // The display as the dispatcher hands it over: read afresh.
  CGDisplayRef Fresh(DisplayID id) { return CoreEngine::ResolveDisplay(Listed(id)); }
  // Reads from the current display list, so the display has to be in it and the index in range.
  // Tests that empty the list must fetch their modes first.
  CGDisplayModeRef Mode(DisplayID id, int index) { return Listed(id)->AvailableModes.at(index); }
  void Apply(DisplayID id, int index) {
    StatusMenuItem::ApplyResolution(Fresh(id), Mode(id, index));
  }

  // "Configure <display>/<mode>" and "Complete <option>" of the transactions
  // so far; begins and cancels left out.
  QStringList Changes() const {
    // A permanent switch to the monitor's mode 4 yields two strings, "Configure 2/4" and
    // "Complete" with the option's number. The option tells a trial apart from a lasting change.
    QStringList changes;
    for (const SimulatedStep& step : sim->Steps()) {
      if (step.step == "Configure")
        changes << QStringLiteral("Configure %1/%2").arg(step.display).arg(step.modeIndex);
      if (step.step == "Complete") changes << QStringLiteral("Complete %1").arg(step.option);
    }
    return changes;
  }
  static QString Complete(int option) { return QStringLiteral("Complete %1").arg(option); }

  // Desktop-icon captures so far: capture scripts handed to the file manager.
  int Captures() const {
    int count = 0;
    for (const QString& source : automation->Sources())
      if (source.contains(DesktopLayoutManager::CaptureScript())) ++count;
    return count;
  }
  static bool RestorePending() { return DesktopLayoutManager::IsRestorePending(); }
};

TEST_F(ModeSwitchTest, SafeModeIsAppliedPermanentlyWithoutConfirmation) {
  Apply(kMonitor, kSafe1440p);
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/4", Complete(DisplayTransaction::kPermanently)}));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kSafe1440p);
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
  // Nothing here turned on the remembering of icon positions, so the switch neither captures them
  // nor asks for a restore.
  EXPECT_EQ(Captures(), 0);
  EXPECT_FALSE(RestorePending());
  // The engine refreshes the display list and the menu afterwards.
  EXPECT_TRUE(CoreEngine::IsRefreshPending());
}

TEST_F(ModeSwitchTest, TheCurrentModeIsNotAppliedAgain) {
  // Turned on so that the missing capture has a meaning: choosing the mode already in use has to
  // stop before the icons are looked at.
  SetRememberDesktopIconPositions(true);
  Apply(kMonitor, kMonitorStart);
  EXPECT_TRUE(sim->Steps().isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(Captures(), 0);
  EXPECT_EQ(Activations(), 0);
}

// The first round gets a usable capture, the second an empty answer. An empty answer stores no
// layout and is logged, but it must not hold up the switch, and a restore is requested either way.
TEST_F(ModeSwitchTest, DesktopIconsAreCapturedBeforeAndRestoredAfterASafeSwitch) {
  SetRememberDesktopIconPositions(true);
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    // Drops the layouts and the pending restore of the round before, which could otherwise satisfy
    // the checks of this one.
    DesktopLayoutManager::ResetState();
    DesktopLayoutManager::SetFinderPermissionStatus(0);
    automation->ClearSources();
    // Has to be read before the switch, since the key describes the current arrangement and is a
    // different one afterwards.
    const QString before = DesktopLayoutManager::CurrentResolutionKey();
    sim->ClearSteps();
    GlobalMethods::ClearDebugLog();
    automation->QueueScriptRun(
        {0, 0, stored ? QStringLiteral("/home/a/Desktop/notes.txt||40,60\n") : QString()});
    // After the first round the monitor is already at kSafe1440p. The second round therefore needs
    // another mode, or the switch would be skipped as no change.
    Apply(kMonitor, stored ? kSafe1440p : kMonitorStart + 1);
    EXPECT_EQ(Captures(), 1);
    // Captured under the arrangement the switch left; the restore waits for
    // the new one.
    EXPECT_EQ(DesktopLayoutManager::layouts && DesktopLayoutManager::layouts->HasKey(before),
              stored);
    EXPECT_TRUE(RestorePending());
    EXPECT_NE(DesktopLayoutManager::mRestoreExpectedKey, before);
    const QStringList skipped{
        "Lumetra: optional Finder icon-layout capture was skipped; continuing the resolution "
        "change."};
    EXPECT_EQ(Log(), stored ? QStringList() : skipped);
  }
}

// A mode without the safe flag is first completed for the app only, so that it is not yet
// permanent, and a window asks for confirmation. Without an answer the previous mode is set
// permanently, and only then is the icon restore requested.
TEST_F(ModeSwitchTest, ModeThatNeedsConfirmationIsRevertedAfterFifteenSeconds) {
  SetRememberDesktopIconPositions(true);
  Apply(kMonitor, kUnsafe4K30);
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/9", Complete(DisplayTransaction::kForAppOnly)}));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
  const QList<wndUnsafeResolution*> open = OpenWindows<wndUnsafeResolution>();
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open[0]->ShowCount(), 1);
  EXPECT_EQ(Activations(), 1);
  // The restore waits for the decision.
  EXPECT_FALSE(RestorePending());

  sim->ClearSteps();
  // The clock stops one millisecond short of the deadline and then takes the last one, so a revert
  // that comes early fails just as one that comes late.
  clock->Advance(wndUnsafeResolution::kCountdownMs - 1);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
  clock->Advance(1);
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/2", Complete(DisplayTransaction::kPermanently)}));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
  EXPECT_TRUE(RestorePending());

  // With the confirmation over, the next switch goes through.
  sim->ClearSteps();
  Apply(kMonitor, kSafe1440p);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kSafe1440p);
}

// A program that installed no window openers cannot ask: the new mode does
// not stay.
TEST_F(ModeSwitchTest, WithoutAConfirmationWindowTheModeIsSetBackAtOnce) {
  // A copy, since displayWindowOpeners gives access to the shared openers themselves. They are put
  // back right after the switch, before the checks, so that later tests have their windows again.
  const StatusMenuItem::DisplayWindowOpeners installed = StatusMenuItem::displayWindowOpeners();
  StatusMenuItem::ResetDisplayWindowOpeners();
  Apply(kMonitor, kUnsafe4K30);
  StatusMenuItem::displayWindowOpeners() = installed;
  // The trial does take place, and the way back to mode 2 follows within the same call. No time
  // has to pass for it.
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/9", Complete(DisplayTransaction::kForAppOnly),
                                    "Configure 2/2", Complete(DisplayTransaction::kPermanently)}));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
}

TEST_F(ModeSwitchTest, KeptModeStaysAndIsMadePermanent) {
  Apply(kMonitor, kUnsafe4K30);
  ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
  sim->ClearSteps();
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>()[0]->KeepResolution());
  // Keeping configures mode 9 a second time, because the trial was completed for the app only and
  // has to be repeated with the permanent option.
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/9", Complete(DisplayTransaction::kPermanently)}));
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
  // The whole countdown passes after the decision, to show that its deadline no longer reverts the
  // mode.
  clock->Advance(wndUnsafeResolution::kCountdownMs);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
}

// Ctrl+W and the quit close it through the window: undecided, that reverts.
TEST_F(ModeSwitchTest, ClosingTheConfirmationWindowRevertsTheUndecidedMode) {
  Apply(kMonitor, kUnsafe4K30);
  ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
  sim->ClearSteps();
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>()[0]->close());
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/2", Complete(DisplayTransaction::kPermanently)}));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
}

TEST_F(ModeSwitchTest, WhileAConfirmationIsOpenEverySwitchOnlyBringsItForward) {
  Apply(kMonitor, kUnsafe4K30);
  sim->ClearSteps();
  // Taken after the first switch, which has already activated the app once, so that only the three
  // further attempts are counted.
  const int activations = Activations();
  struct Row {
    DisplayID display;
    // Another mode that needs confirmation, a safe mode and a mode of the other display: none of
    // them may get past the open confirmation.
    int mode;
  } rows[] = {{kMonitor, kUnsafeCinema}, {kMonitor, kSafe1440p}, {kLaptop, 1}};
  for (const Row& row : rows) Apply(row.display, row.mode);
  EXPECT_TRUE(sim->Steps().isEmpty());
  ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
  EXPECT_EQ(OpenWindows<wndUnsafeResolution>()[0]->ShowCount(), 1 + 3);
  EXPECT_EQ(Activations(), activations + 3);
  EXPECT_TRUE(Messages().isEmpty());
  // The first switch is still decided on its own clock.
  clock->Advance(wndUnsafeResolution::kCountdownMs);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  // The laptop is still in its first mode. The choice made for it was dropped and not put off
  // until the confirmation ended.
  EXPECT_EQ(sim->CurrentModeIndex(kLaptop), 0);
}

TEST_F(ModeSwitchTest, ARevertThatFailsWaitsOnScreenForTheUserToTryAgain) {
  Apply(kMonitor, kUnsafe4K30);
  // Set after the switch, which would otherwise use the failure up itself. It hits one Configure,
  // the one of the revert at the deadline, so the button pressed later goes through.
  sim->FailStep("Configure", 1001);
  clock->Advance(wndUnsafeResolution::kCountdownMs);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
  EXPECT_TRUE(Log().contains("Lumetra: resolution reversion failed with error 1001"));
  ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);

  // The next choice from the menu only brings the confirmation forward.
  sim->ClearSteps();
  Apply(kMonitor, kSafe1440p);
  EXPECT_TRUE(sim->Steps().isEmpty());
  ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
  // One for opening the window and one for bringing it forward. The failed revert itself does not
  // show it again.
  EXPECT_EQ(OpenWindows<wndUnsafeResolution>()[0]->ShowCount(), 2);

  // Revert pressed again sets the previous mode back.
  OpenWindows<wndUnsafeResolution>()[0]->btnRevertResolution()->click();
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/2", Complete(DisplayTransaction::kPermanently)}));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
}

// A keep that fails must not leave the trial mode standing. If the countdown is still running, the
// revert comes at its usual end. If the deadline has already passed with a failed revert, the
// failed keep reverts at once.
TEST_F(ModeSwitchTest, AKeepThatFailsStillEndsInARevertOnTime) {
  struct Row {
    const char* name;
    bool revertFailsFirst;
    qint64 keepAtMs;
    qint64 revertedAtMs;
  } rows[] = {
      {"keep fails during the countdown", false, 10000, wndUnsafeResolution::kCountdownMs},
      {"keep fails after a failed revert", true, 16000, 16000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The clock runs on from row to row, so the times in the table are measured from here.
    const qint64 start = clock->NowMs();
    Apply(kMonitor, kUnsafe4K30);
    ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
    wndUnsafeResolution* confirmation = OpenWindows<wndUnsafeResolution>()[0];
    if (row.revertFailsFirst) sim->FailStep("Configure", 1001);
    clock->Advance(row.keepAtMs);
    EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);

    GlobalMethods::ClearDebugLog();
    sim->FailStep("Configure", 1004);
    EXPECT_FALSE(confirmation->KeepResolution());
    EXPECT_TRUE(Log().contains("Lumetra: keeping the resolution failed with error 1004"));
    // In the first row 10000 ms have passed: 15000 - 10000 - 1 moves the clock by 4999, where the
    // mode must still stand, and one more millisecond reverts it. In the second row 16000 is not
    // below 16000, so the revert must already have happened inside the failed keep.
    if (clock->NowMs() - start < row.revertedAtMs) {
      clock->Advance(row.revertedAtMs - (clock->NowMs() - start) - 1);
      EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30) << "reverted too early";
      clock->Advance(1);
    }
    EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
    EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
    // No event loop runs here, so windows marked for deferred deletion stay until these events are
    // sent. The next row should not begin with the old one still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// With the display gone there is nothing to keep and nothing to revert. Either way of deciding
// ends the confirmation without a transaction, asks for a refresh of the display list and leaves
// the icons alone.
TEST_F(ModeSwitchTest, AConfirmationWhoseDisplayWasUnpluggedEndsWithoutAMode) {
  struct Row {
    const char* name;
    std::function<void(wndUnsafeResolution*)> decide;
  } rows[] = {
      {"the deadline",
       [&](wndUnsafeResolution*) {
         // The refresh delay has already been taken off the countdown by the time this runs. Only
         // the rest is advanced, which lands exactly on the deadline.
         clock->Advance(wndUnsafeResolution::kCountdownMs - CoreEngine::kRefreshDelayMs);
       }},
      {"keep",
       [](wndUnsafeResolution* confirmation) { EXPECT_TRUE(confirmation->KeepResolution()); }},
  };
  SetRememberDesktopIconPositions(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Apply(kMonitor, kUnsafe4K30);
    ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
    sim->Unplug(kMonitor);
    // Lets the refresh after the unplugging run, before the records are cleared. What is seen
    // below then comes from the decision alone.
    clock->Advance(CoreEngine::kRefreshDelayMs);
    sim->ClearSteps();
    GlobalMethods::ClearDebugLog();
    DesktopLayoutManager::ResetState();

    row.decide(OpenWindows<wndUnsafeResolution>()[0]);
    EXPECT_TRUE(sim->Steps().isEmpty());
    EXPECT_EQ(
        Log(),
        QStringList{"Lumetra: confirmation ended because its display is no longer connected."});
    EXPECT_TRUE(CoreEngine::IsRefreshPending());
    EXPECT_FALSE(RestorePending());
    EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
    // In the row that decides by keeping, the countdown has not run out yet. Its deadline must
    // find nothing left to do.
    clock->Advance(wndUnsafeResolution::kCountdownMs);
    EXPECT_TRUE(sim->Steps().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sim->Plug(kMonitor);
    // Puts the monitor back to where the first row started. Left in the mode under trial, it would
    // already have the one the next row applies, and that switch would be skipped.
    sim->SetCurrentMode(kMonitor, kMonitorStart);
    BuildDisplayList();
  }
}

// A confirmation that never had a display differs from one whose display went away: keeping
// returns false, no decision is recorded and nothing is logged.
TEST_F(ModeSwitchTest, AConfirmationWithoutADisplayHasNothingToKeep) {
  wndUnsafeResolution confirmation;
  confirmation.Configure(nullptr, Mode(kMonitor, kMonitorStart), Mode(kMonitor, kUnsafe4K30));
  EXPECT_FALSE(confirmation.KeepResolution());
  EXPECT_FALSE(confirmation.DecisionMade());
  EXPECT_TRUE(sim->Steps().isEmpty());
  EXPECT_TRUE(Log().isEmpty());
}

// The current mode is what a revert would go back to. Without it a trial could not be undone, so
// it is refused before any step, while a safe mode needs no way back and is applied.
TEST_F(ModeSwitchTest, UnreadableCurrentModeRefusesOnlyModesThatNeedConfirmation) {
  sim->FailRead(kMonitor, "CurrentMode");
  Apply(kMonitor, kUnsafe4K30);
  EXPECT_TRUE(sim->Steps().isEmpty());
  EXPECT_EQ(
      Messages(),
      (QStringList{"Lumetra could not read the current display mode, so it cannot safely test this "
                   "additional mode. Rescan Displays and try again."}));
  EXPECT_EQ(Activations(), 1);

  Apply(kMonitor, kSafe1440p);
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/4", Complete(DisplayTransaction::kPermanently)}));
  // Still the one message from the refused trial; the safe switch added none.
  EXPECT_EQ(Messages().size(), 1);
}

// Wherever the transaction fails, the user gets one message ending in the error code, no
// confirmation opens and the old mode stays. A failure at Begin and a missing display write no log
// line, and the latter is reported as -1.
TEST_F(ModeSwitchTest, AModeTheSystemRefusesIsReportedWithItsErrorCode) {
  const QString refused =
      "The display could not use that resolution. Please choose another mode.\n\nError code: ";
  struct Row {
    const char* name;
    std::function<void()> arrange;
    int mode;
    QString message;
    QStringList log;
  } rows[] = {
      {"configure step",
       [&] { sim->FailStep("Configure", 1001); },
       kSafe1440p,
       refused + "1001",
       {"Lumetra: display mode request failed with error 1001"}},
      {"complete step",
       [&] { sim->FailStep("Complete", 1004); },
       kUnsafe4K30,
       refused + "1004",
       {"Lumetra: display configuration failed with error 1004"}},
      {"begin step", [&] { sim->FailStep("Begin", 1000); }, kSafe1440p, refused + "1000", {}},
      {"display gone", [&] { sim->Unplug(kMonitor); }, kSafe1440p, refused + "-1", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Fetched before the row's arrangement, as the last row unplugs the monitor and the switch has
    // to start with a display that was there when it was chosen.
    const CGDisplayRef display = Fresh(kMonitor);
    ASSERT_TRUE(display);
    row.arrange();
    box->Clear();
    GlobalMethods::ClearDebugLog();
    StatusMenuItem::ApplyResolution(display, Mode(kMonitor, row.mode));
    EXPECT_EQ(Messages(), (QStringList{row.message}));
    EXPECT_EQ(Log(), row.log);
    // This matters for the row that fails at Complete: its mode needs confirmation, but there is
    // nothing to confirm when it was not applied.
    EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
    sim->Plug(kMonitor);
    sim->ClearFailures();
    // Checked after the monitor is plugged in again. In the row failing at Complete the Configure
    // step had already been accepted, and it must have had no effect.
    EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  }
}

TEST_F(ModeSwitchTest, AConfirmationThatCannotOpenPutsThePreviousModeBack) {
  // The confirmation looks the display up in the list; when it is not there
  // it reads it anew, and that read fails.
  const CGDisplayRef display = Fresh(kMonitor);
  const CGDisplayModeRef unsafe = Mode(kMonitor, kUnsafe4K30);
  CoreEngine::xConnectedDisplays.clear();
  sim->FailRead(kMonitor, "Stereo", {1001, "the display stopped answering"});
  // The exception still reaches the caller, but only after the mode has been set back. The four
  // steps below show the trial and its revert.
  EXPECT_THROW(StatusMenuItem::ApplyResolution(display, unsafe), PlatformException);
  EXPECT_EQ(Changes(), (QStringList{"Configure 2/9", Complete(DisplayTransaction::kForAppOnly),
                                    "Configure 2/2", Complete(DisplayTransaction::kPermanently)}));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_TRUE(OpenWindows<wndUnsafeResolution>().isEmpty());
  // No second revert later.
  sim->ClearSteps();
  clock->Advance(wndUnsafeResolution::kCountdownMs);
  EXPECT_TRUE(sim->Steps().isEmpty());
}

// Either argument may be null, for the switch as well as for the details. The call then ends
// without a step, a window or an activation.
TEST_F(ModeSwitchTest, NothingToSwitchWithoutADisplayOrMode) {
  StatusMenuItem::ApplyResolution(nullptr, Mode(kMonitor, kSafe1440p));
  StatusMenuItem::ApplyResolution(Fresh(kMonitor), nullptr);
  StatusMenuItem::ShowResolutionDetails(nullptr, Mode(kMonitor, kSafe1440p));
  StatusMenuItem::ShowResolutionDetails(Fresh(kMonitor), nullptr);
  EXPECT_TRUE(sim->Steps().isEmpty());
  EXPECT_EQ(WindowList::WindowCount(), 0);
  EXPECT_EQ(Activations(), 0);
}

TEST_F(ModeSwitchTest, DetailsWindowIsOnePerModeOfADisplay) {
  StatusMenuItem::ShowResolutionDetails(Fresh(kMonitor), Mode(kMonitor, kSafe1440p));
  // Fresh reads the display anew, so the open window has to be found by which display and mode it
  // shows and not by the same display object. It is shown a second time and no new one is made.
  StatusMenuItem::ShowResolutionDetails(Fresh(kMonitor), Mode(kMonitor, kSafe1440p));
  QList<wndResolutionDetails*> open = OpenWindows<wndResolutionDetails>();
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open[0]->mShowCount, 2);
  EXPECT_TRUE(open[0]->Mode()->EqualTo(Mode(kMonitor, kSafe1440p)));
  EXPECT_EQ(Activations(), 2);

  StatusMenuItem::ShowResolutionDetails(Fresh(kMonitor), Mode(kMonitor, kUnsafe4K30));
  StatusMenuItem::ShowResolutionDetails(Fresh(kLaptop), Mode(kLaptop, 0));
  open = OpenWindows<wndResolutionDetails>();
  // Another mode of the same display and a mode of another display each get a window of their own,
  // listed in the order they were opened.
  ASSERT_EQ(open.size(), 3);
  EXPECT_TRUE(open[1]->Mode()->EqualTo(Mode(kMonitor, kUnsafe4K30)));
  EXPECT_EQ(open[2]->myDisplay->Handle, kLaptop);
}

}  // namespace

namespace {

// Quitting while a mode waits for confirmation: the engine reverts it, which
// asks for a restore, and the desktop layouts perform it at once before the
// program ends; a capture was taken before the switch.
TEST_F(ModeSwitchTest, QuittingWithAnUnconfirmedModeRestoresTheIconsOfThePreviousArrangement) {
  SetRememberDesktopIconPositions(true);
  DesktopLayoutManager::SetFinderPermissionStatus(0);
  const QString before = DesktopLayoutManager::CurrentResolutionKey();
  // The answer for the capture that Apply starts. The path and the position 40,60 in it should
  // come back in the restore script at the end.
  automation->QueueScriptRun({0, 0, QStringLiteral("/home/a/Desktop/notes.txt||40,60\n")});
  Apply(kMonitor, kUnsafe4K30);
  ASSERT_EQ(Captures(), 1);
  ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
  // Removes the capture from the record, so that the one source expected after the shutdown can
  // only be the restore.
  automation->ClearSources();
  automation->QueueScriptRun({0, 0, QStringLiteral("1")});

  // The order of the two shutdowns matters: this one reverts the mode and thereby requests the
  // restore, and the one of the desktop layouts then carries it out. The other way round there
  // would be no restore to carry out yet.
  CoreEngine::Shutdown();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  // The restore is meant for the arrangement before the switch, the same key under which the icons
  // were captured.
  EXPECT_EQ(DesktopLayoutManager::mRestoreExpectedKey, before);
  DesktopLayoutManager::Shutdown();
  ASSERT_EQ(automation->Sources().size(), 1);
  EXPECT_TRUE(automation->Sources()[0].contains(
      QStringLiteral("copy {\"/home/a/Desktop/notes.txt\",40,60} to end of entries")));
  EXPECT_FALSE(RestorePending());
}

}  // namespace
