// A mode applied for the running application only must not outlive a run
// that is killed while the confirmation counts down.

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "display/DisplayTestSupport.h"
#include "platform/display/PendingModeRevert.h"
#include "support/ModeRevertMachine.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace {

using ModeRevertMachine::kMonitor;
using ModeRevertMachine::kStartMode;
using ModeRevertMachine::kUnsafeMode;

// The record of the unconfirmed mode lies in a folder on disk, so it survives the death of the
// process that wrote it. Each test runs the application up to the countdown and then ends that run
// differently: killed, timed out, confirmed or quit.
class ModeRevertAfterKillTest : public SimulatedMachineTest {
 protected:
  // Every machine built here uses the same folder, so installing a second one acts as the next
  // start after the first run.
  std::unique_ptr<SimulatedDisplayServices> Machine() {
    auto services = ModeRevertMachine::Machine();
    services->SetPendingRevertFolder(support.path());
    return services;
  }

  // What a run does up to the countdown: the first display list, the switch
  // for the running application only, the confirmation window.
  void RunUntilCountdown() {
    Install(Machine());
    CoreEngine::UpdateInternalDisplayDB(false);
    const CGDisplayRef monitor = CoreEngine::xConnectedDisplays[1];
    // Has to be read before the switch, as the confirmation window needs the mode to go back to.
    const CGDisplayModeRef previous = monitor->CurrentMode();
    const CGDisplayModeRef unsafe = monitor->AvailableModes[kUnsafeMode];
    // Throws instead of using a test assertion, because this also runs in the forked child, which
    // catches the exception and reports the failure through the pipe.
    if (unsafe->Safe) throw std::runtime_error("the fixture's mode has the safe flag");
    if (CoreEngine::ApplyDisplayMode(monitor->xSourceDisplay, unsafe, false) != 0)
      throw std::runtime_error("the switch failed");
    confirmation = std::make_unique<wndUnsafeResolution>(monitor, previous, unsafe);
    confirmation->PrepareWindow();
  }

  QString Record() const {
    return QDir(support.path()).filePath(PendingModeRevert::kRecordFileName);
  }

  // Created before the fork, so parent and child share one path. The child is killed without
  // running destructors and therefore does not remove the folder.
  QTemporaryDir support;
  std::unique_ptr<wndUnsafeResolution> confirmation;
};

TEST_F(ModeRevertAfterKillTest, NextStartRestoresTheModeAKilledRunLeft) {
  ASSERT_TRUE(support.isValid());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // Stays 'F' unless the whole run up to the countdown succeeds, so an exception reaches the
    // parent as a failure.
    char answer = 'F';
    try {
      RunUntilCountdown();
      answer = 'R';
    } catch (...) {
    }
    (void)!write(ready[1], &answer, 1);
    // Counting down until killed.
    for (;;) pause();
  }
  // Without closing its own write end, the parent would wait forever in read if the child died
  // before answering.
  close(ready[1]);
  char answer = 0;
  const ssize_t got = read(ready[0], &answer, 1);
  close(ready[0]);
  // Killed whatever it answered, so that no child outlives the test.
  kill(child, SIGKILL);
  // The child is reaped before its answer is checked, so a failed assertion cannot leave it
  // behind.
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1);
  ASSERT_EQ(answer, 'R');
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(QFile::exists(Record()));

  // The next start: the display still has the unconfirmed mode.
  SimulatedDisplayServices& next = Install(Machine());
  // The child's switch changed the simulated machine in its own memory only, so the parent sets
  // the leftover mode by hand.
  next.SetCurrentMode(kMonitor, kUnsafeMode);
  next.ReplayPendingRevert();
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(next.CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_TRUE(CoreEngine::xConnectedDisplays[1]->CurrentMode()->EqualTo(
      CoreEngine::xConnectedDisplays[1]->AvailableModes[kStartMode]));
  EXPECT_FALSE(QFile::exists(Record()));
  ASSERT_FALSE(next.Steps().isEmpty());
  // The restoring switch is a permanent one, so the old mode does not depend on this run staying
  // alive.
  EXPECT_EQ(next.Steps().last().option, DisplayTransaction::kPermanently);
}

TEST_F(ModeRevertAfterKillTest, CountdownEndRevertsAndEmptiesTheRecord) {
  RunUntilCountdown();
  ASSERT_TRUE(QFile::exists(Record()));
  // One millisecond before the end the mode is still in place; the next one triggers the revert.
  clock->Advance(wndUnsafeResolution::kCountdownMs - 1);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
  clock->Advance(1);
  EXPECT_TRUE(confirmation->DecisionMade());
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_FALSE(QFile::exists(Record()));
}

TEST_F(ModeRevertAfterKillTest, KeepingTheModeEmptiesTheRecord) {
  RunUntilCountdown();
  EXPECT_TRUE(confirmation->KeepResolution());
  clock->Advance(wndUnsafeResolution::kCountdownMs);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
  EXPECT_FALSE(QFile::exists(Record()));
  // A confirmed mode no longer counts as a session mode, so neither the elapsed countdown nor this
  // call takes it back.
  sim->RevertSessionModes();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
}

TEST_F(ModeRevertAfterKillTest, QuitRevertsThroughTheConfirmationWindow) {
  RunUntilCountdown();
  // The clock has not moved, so the revert comes from the shutdown and not from the countdown.
  CoreEngine::Shutdown();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_FALSE(QFile::exists(Record()));
}

}  // namespace
