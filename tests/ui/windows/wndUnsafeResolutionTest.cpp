// The switch confirmation window on the laptop with a 4K monitor: its
// countdown on the test clock, its keys, its failure texts and the quit.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/App.h"
#include "platform/display/ModeRevertWatcher.h"
#include "platform/display/PendingModeRevert.h"
#include "statusmenu/MenuActionTestSupport.h"
#include "statusmenu/StatusMenuItemModeSwitch.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace {

constexpr DisplayID kMonitor = 2;
constexpr int kMonitorStart = 2;  // 1920 × 1080 at 60 Hz
constexpr int kUnsafe4K30 = 9;    // without the safe flag

// The count brings its own unit, because the last second reads "1 second" and the others
// "seconds".
QString Question(const QString& count) {
  return "Keep this display resolution? The previous resolution will be restored in " + count + ".";
}

class wndUnsafeResolutionTest : public MenuActionTest {
 protected:
  // The record of a pending revert goes to this test's temporary folder, which is also where
  // RecordKept looks. Steps recorded during the setup are dropped, so a test can expect an empty
  // list when the window under test applied nothing.
  void SetUp() override {
    MenuActionTest::SetUp();
    ASSERT_TRUE(support.isValid());
    MachineFile("laptop-4k-monitor.json");
    sim->SetPendingRevertFolder(support.path());
    sim->ClearSteps();
  }

  // The switch from the menu, which opens the confirmation.
  wndUnsafeResolution* Switch() {
    const CGDisplayRef display = CoreEngine::ResolveDisplay(Listed(kMonitor));
    StatusMenuItem::ApplyResolution(display, Listed(kMonitor)->AvailableModes.at(kUnsafe4K30));
    // Exactly one confirmation may be open. With none, value(0) gives null instead of failing on
    // the index, and the caller's ASSERT_TRUE ends the test.
    const QList<wndUnsafeResolution*> open = OpenWindows<wndUnsafeResolution>();
    EXPECT_EQ(open.size(), 1);
    // What the switch itself logged is cleared, so later checks of the log see only what the
    // confirmation did.
    GlobalMethods::ClearDebugLog();
    return open.value(0);
  }
  // Every Configure fails with 1001 from here until ClearFailures, unlike FailStep, which below
  // spoils a single attempt.
  void RevertKeepsFailing() { sim->ScriptStep("Configure", {1001, {}, false, -1}); }
  bool RecordKept() const {
    return QFile::exists(QDir(support.path()).filePath(PendingModeRevert::kRecordFileName));
  }
  // Only the pointer is compared, never followed, so this may be asked about a window that has
  // already closed.
  bool Open(wndUnsafeResolution* window) const {
    return OpenWindows<wndUnsafeResolution>().contains(window);
  }

  QTemporaryDir support;
};

// The shown count is the time left rounded up to whole seconds: at 9600 ms 5.4 s remain and it
// reads 6, at 14800 ms 0.2 s remain and it still reads 1. Zero is never shown, since the revert
// comes at that moment.
TEST_F(wndUnsafeResolutionTest, TheQuestionCountsDownOnceASecondFromFifteen) {
  wndUnsafeResolution* window = Switch();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "Confirm Display Resolution");
  EXPECT_TRUE(window->btnKeepThisResolution()->isEnabled());
  EXPECT_EQ(window->lblSmallInfo()->text(),
            "Your display does not report this resolution as supported. Keep it only if your "
            "display looks correct; otherwise, choose Revert.");
  struct Row {
    qint64 atMs;
    const char* count;
  } rows[] = {{0, "15 seconds"},   {800, "15 seconds"}, {1000, "14 seconds"},
              {9600, "6 seconds"}, {14000, "1 second"}, {14800, "1 second"}};
  qint64 now = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.atMs);
    // Rows hold times since the switch, while Advance takes a step: from 1000 to 9600 the clock
    // moves by 8600.
    clock->Advance(row.atMs - now);
    now = row.atMs;
    EXPECT_EQ(window->lblBigInfo()->text(), Question(row.count));
  }
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
  // The last 200 ms. The mode was still the new one just before, so it is the deadline that
  // reverts it.
  clock->Advance(wndUnsafeResolution::kCountdownMs - now);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_FALSE(Open(window));
}

// A Keep handled at the deadline, before the countdown's own tick (a click
// that waited while the program was busy), comes too late: the revert wins,
// as the watcher's would.
TEST_F(wndUnsafeResolutionTest, AKeepAtTheDeadlineRevertsInstead) {
  wndUnsafeResolution* window = nullptr;
  // Scheduled before Switch starts the countdown, so at the shared deadline this click is handled
  // first. The lambda holds window by reference: it is null now and set long before the click
  // runs.
  Scheduler::CallLater(wndUnsafeResolution::kCountdownMs, {this, "keep"},
                       [&] { window->btnKeepThisResolution()->click(); });
  window = Switch();
  ASSERT_TRUE(window);
  // One millisecond short of the deadline nothing has been decided, which shows that neither the
  // click nor the tick came early.
  clock->Advance(wndUnsafeResolution::kCountdownMs - 1);
  ASSERT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
  clock->Advance(1);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_FALSE(Open(window));
  EXPECT_FALSE(RecordKept());
}

// The program was stopped or hung at the deadline, and its watcher set the
// previous mode back meanwhile. However the program comes back, its
// confirmation closes as settled: nothing is applied again, no failure
// shows, and the display list is read anew for the menu.
TEST_F(wndUnsafeResolutionTest, AModeTheWatcherSetBackClosesTheConfirmationAsSettled) {
  int watcherEnd = -1;
  // The test plays the watcher's process: the program gets one end of a socket pair as its
  // connection, and the test keeps the other. The launcher runs anew for each row's switch, so
  // each row closes the end it was given.
  sim->SetRevertWatcherLauncher([&](const QString&) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    watcherEnd = ends[1];
    return ends[0];
  });
  const struct {
    const char* name;
    std::function<void(wndUnsafeResolution*)> comeBack;
  } rows[] = {
      // Up to the deadline: the switch's notice took the first 200 ms.
      {"the countdown's tick",
       [&](auto*) {
         clock->Advance(wndUnsafeResolution::kCountdownMs - CoreEngine::kRefreshDelayMs);
       }},
      {"Keep pressed", [](auto* window) { window->btnKeepThisResolution()->click(); }},
      {"Revert pressed", [](auto* window) { window->btnRevertResolution()->click(); }},
      {"the change noticed", [](auto*) { CoreEngine::RefreshAfterDisplayChange(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    wndUnsafeResolution* window = Switch();
    ASSERT_TRUE(window);
    // The switch's own notice handled.
    clock->Advance(CoreEngine::kRefreshDelayMs);
    // What the watcher was told, up to the deadline.
    ModeRevertWatcher watcher;
    char buffer[4096];
    ssize_t got;
    // MSG_DONTWAIT ends the loop once the socket is drained; a blocking read would hang, as the
    // program's end stays open. A stream keeps no message bounds, so the watcher is handed
    // whatever pieces arrive.
    while ((got = ::recv(watcherEnd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      watcher.Take(QByteArrayView(buffer, got));
    ASSERT_TRUE(watcher.DueIn(0)) << "no deadline was told";
    // The watcher, on its own connection, sets the mode back and says so.
    auto own = SimulatedDisplayServices::FromFixtureFile(
        QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays/laptop-4k-monitor.json"));
    // This second simulation starts from the fixture's own mode, so it is first moved to the
    // unsafe one. Otherwise the check after Restore would pass even if Restore did nothing.
    own->SetCurrentMode(kMonitor, kUnsafe4K30);
    watcher.Restore(*own, support.path());
    ASSERT_EQ(own->CurrentModeIndex(kMonitor), kMonitorStart);
    // The message now waits in the socket, to be found when the program comes back.
    ASSERT_EQ(ModeRevertWatcher::Send(watcherEnd, ModeRevertWatcher::kReverted), 0);
    ::close(watcherEnd);
    // What the program's connection shows, its notice not handled yet.
    sim->SetAutoNotify(false);
    // With notices on, this change would itself tell the program, and the row's own way of coming
    // back would no longer be what is tested.
    sim->SetCurrentMode(kMonitor, kMonitorStart);
    sim->SetAutoNotify(true);
    // Cleared after the mode was set by hand, so any step found below was applied by the program.
    sim->ClearSteps();
    GlobalMethods::ClearDebugLog();

    row.comeBack(window);
    EXPECT_FALSE(Open(window));
    EXPECT_TRUE(sim->Steps().isEmpty()) << sim->Steps().size();
    EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
    EXPECT_FALSE(RecordKept());
    EXPECT_TRUE(box->Shown().isEmpty());
    EXPECT_TRUE(Log().contains(
        "Lumetra: the previous resolution was restored while Lumetra was not responding."))
        << Log().join('\n').toStdString();
    EXPECT_TRUE(CoreEngine::IsRefreshPending());
    // The pending refresh is run off here, so the next row starts without one and its own check of
    // IsRefreshPending means something.
    clock->Advance(CoreEngine::kRefreshDelayMs);
    // The test runs no event loop, so deferred deletes must be delivered by hand. The window
    // pointer is not to be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(wndUnsafeResolutionTest, ReturnEnterAndEscapePressRevert) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(int(key));
    wndUnsafeResolution* window = Switch();
    ASSERT_TRUE(window);
    QTest::keyClick(window, key);
    EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
    EXPECT_FALSE(Open(window));
    EXPECT_FALSE(RecordKept());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Keep has no key: a space on the window itself decides nothing.
  wndUnsafeResolution* window = Switch();
  // The key goes to the window and not to a button, since a focused button would take a space as a
  // click.
  QTest::keyClick(window, Qt::Key_Space);
  EXPECT_TRUE(Open(window));
  // Keeping settles the matter as a revert does: the record goes, so the next start will not undo
  // the choice.
  window->btnKeepThisResolution()->click();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
  EXPECT_FALSE(Open(window));
  EXPECT_FALSE(RecordKept());
}

TEST_F(wndUnsafeResolutionTest, ARevertThatFailsStopsTheCountdownAndRefusesToClose) {
  wndUnsafeResolution* window = Switch();
  RevertKeepsFailing();
  // The revert at the deadline fails. The window then stays as the user's way to try again, with
  // no further automatic attempt.
  clock->Advance(wndUnsafeResolution::kCountdownMs);
  EXPECT_EQ(window->lblBigInfo()->text(), "The previous resolution could not be restored.");
  EXPECT_EQ(window->lblSmallInfo()->text(),
            "Try Revert again, or choose a supported resolution in the desktop's display "
            "settings. Error: 1001");
  EXPECT_TRUE(Log().contains("Lumetra: resolution reversion failed with error 1001"));
  EXPECT_FALSE(window->CountdownRunning());
  EXPECT_TRUE(Open(window));

  // While the previous mode is not back, closing is refused, and so is a second failed Revert.
  // Only the attempt after ClearFailures lets the window go.
  EXPECT_FALSE(window->close());
  window->btnRevertResolution()->click();
  EXPECT_TRUE(Open(window));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);

  sim->ClearFailures();
  window->btnRevertResolution()->click();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_FALSE(Open(window));
}

TEST_F(wndUnsafeResolutionTest, WithoutAPreviousModeThereIsNothingToRevertTo) {
  // Built directly and not through Switch, because a switch from the menu would supply a previous
  // mode. The null passed to Configure stands for the missing one.
  auto* window = new wndUnsafeResolution();
  const CGDisplayRef monitor = Listed(kMonitor);
  window->Configure(monitor->xSourceDisplay, nullptr, monitor->AvailableModes.at(kUnsafe4K30));
  window->PrepareWindow();
  EXPECT_FALSE(window->RevertResolution());
  EXPECT_EQ(window->lblBigInfo()->text(), "The previous resolution is unavailable.");
  EXPECT_EQ(window->lblSmallInfo()->text(),
            "Choose a supported resolution from Lumetra or the desktop's display settings.");
  // The missing mode is noticed before anything is tried, so there is neither a display step nor a
  // logged error.
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_TRUE(sim->Steps().isEmpty());
  // There is nothing to revert to, so the window is let go without a revert before the test
  // deletes it.
  window->DiscardWithoutReverting();
  delete window;
}

TEST_F(wndUnsafeResolutionTest, AKeepThatFailsShowsItsErrorAndTheCountdownGoesOn) {
  wndUnsafeResolution* window = Switch();
  clock->Advance(10000);
  // Only this one Configure fails, so the revert at the deadline succeeds without ClearFailures.
  sim->FailStep("Configure", 1004);
  window->btnKeepThisResolution()->click();
  EXPECT_EQ(window->lblSmallInfo()->text(),
            "This resolution could not be saved. Choose Revert or try Keep Resolution again. "
            "Error: 1004");
  EXPECT_EQ(window->lblBigInfo()->text(), Question("5 seconds"));
  EXPECT_TRUE(window->CountdownRunning());
  EXPECT_TRUE(Log().contains("Lumetra: keeping the resolution failed with error 1004"));
  // The failed Keep does not restart the countdown: 10 s had passed, and 5 s more reach the
  // original deadline of 15 s.
  clock->Advance(5000);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kMonitorStart);
  EXPECT_FALSE(Open(window));
}

// A revert that keeps failing must not keep the program from quitting: the
// quit tries once more and closes; the record puts the mode back at the next
// start.
TEST_F(wndUnsafeResolutionTest, QuittingWhileTheRevertFailsClosesAndKeepsTheRecord) {
  struct Row {
    const char* name;
    // Whether the failure lasts through the final attempt, made as the window closes. Before that,
    // the revert fails in both rows.
    bool fails;
    QString line;
  } rows[] = {
      {"the revert keeps failing", true,
       "Lumetra: the previous resolution could not be restored as the application quit; it will "
       "be restored at the next start."},
      {"the last attempt succeeds", false,
       "Lumetra: the confirmation was settled as the application quit."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wndUnsafeResolution* window = Switch();
    RevertKeepsFailing();
    CoreEngine::Shutdown();
    // The shutdown could not revert, so the confirmation is still undecided and the close below
    // has to settle it.
    EXPECT_FALSE(window->DecisionMade());
    if (!row.fails) sim->ClearFailures();
    GlobalMethods::ClearDebugLog();

    // After the shutdown the close is no longer held back, whether or not the last attempt
    // succeeds.
    EXPECT_FALSE(window->CancelClosing(true));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(Open(window));
    EXPECT_EQ(Log().last(), row.line);
    // The record stays exactly when the mode was not put back, as the next start needs it only
    // then.
    EXPECT_EQ(RecordKept(), row.fails);
    EXPECT_EQ(sim->CurrentModeIndex(kMonitor), row.fails ? kUnsafe4K30 : kMonitorStart);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sim->ClearFailures();
    // The failing row leaves the monitor in the unsafe mode. It is put back before the state is
    // reset and the display list rebuilt, so the next row switches from the same start.
    sim->SetCurrentMode(kMonitor, kMonitorStart);
    CoreEngine::ResetState();
    BuildDisplayList();
  }
}

// The counterpart of the quit: the same failing revert, but without CoreEngine::Shutdown the
// window may not close.
TEST_F(wndUnsafeResolutionTest, ACloseOutsideTheQuitStillRefusesWhileTheRevertFails) {
  wndUnsafeResolution* window = Switch();
  RevertKeepsFailing();
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(Open(window));
  EXPECT_TRUE(RecordKept());
  // Closes the window without another revert, which would fail again and leave it open after the
  // test.
  window->DiscardWithoutReverting();
  EXPECT_FALSE(Open(window));
}

}  // namespace

namespace {

// The application's own quit, up to leaving the event loop.
class QuittingApp : public App {
 protected:
  // Does nothing, so Terminate goes through the rest of the quit and returns to the test.
  void LeaveEventLoop() override {}
};

TEST_F(wndUnsafeResolutionTest, TheApplicationQuitsWhileTheRevertKeepsFailing) {
  wndUnsafeResolution* window = Switch();
  RevertKeepsFailing();
  {
    QuittingApp app;
    app.Terminate();
  }
  EXPECT_FALSE(Open(window));
  // Read from the window itself, so the closed window must still exist here; no deferred deletes
  // may be delivered before this line.
  EXPECT_TRUE(window->ClosedForSureTQR);
  EXPECT_TRUE(RecordKept());
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafe4K30);
  const QStringList log = Log();
  // Exactly two failed attempts: the quit tries again after the first failure, but does not go on
  // retrying.
  EXPECT_EQ(log.count("Lumetra: resolution reversion failed with error 1001"), 2);
  EXPECT_TRUE(log.contains(
      "Lumetra: the previous resolution could not be restored as the application quit; it will be "
      "restored at the next start."));
}

}  // namespace
