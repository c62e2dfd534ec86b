/*
 * Drives a worker thread through pauses, kills, failures and restarts from the test's own thread.
 * A scripted body runs on the worker until it pauses; the test waits for that pause, reads the
 * worker's public state while it stands still, then lets it go on with an owner tick. Time comes
 * from a manual clock that is advanced only while the worker is paused, so the throttling can be
 * checked to the millisecond. The debug log gives a second record of the pauses, so the fixture
 * empties it before each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <functional>

#include "app/App.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "foundation/GlobalMethods.h"
#include "foundation/QtPrinters.h"
#include "foundation/ThreadTQR.h"

namespace {

constexpr int kSafetyMs = 10000;  // only reached when a test is broken

// Runs a given function as the thread's body and hands it the worker, so that a lambda can pause,
// sleep or ask whether a stop was requested.
class ScriptedWorker : public ThreadTQR {
 public:
  explicit ScriptedWorker(std::function<void(ScriptedWorker&)> body) : mBody(std::move(body)) {}
  // The thread has to end before mBody is destroyed and while the object still has its own Run, so
  // the wait belongs in this destructor.
  ~ScriptedWorker() override { StopAndWait(); }
  using ThreadTQR::StopRequested;
  // Set on the worker's thread and read on the test's, hence atomic.
  std::atomic<bool> pastLastPause{false};

 protected:
  void Run() override { mBody(*this); }

 private:
  std::function<void(ScriptedWorker&)> mBody;
};

// Waits for the worker to pause and returns its reason; fails on an end.
qint64 NextPause(ThreadTQR& worker) {
  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(worker.WaitForPauseOrEnd(QDeadlineTimer(kSafetyMs)));
  EXPECT_EQ(worker.ThreadState(), ThreadTQR::ThreadStates::Paused);
  return worker.PauseReason;
}

// An empty handler is enough to release the worker: the tick calls it, marks the pause as handled
// and lets the body go on.
void ResumeAfterHandling(ThreadTQR& worker) {
  EXPECT_EQ(worker.OwnerTick([](qint64) {}), ThreadTQR::OwnerTickResult::Handled);
}

void ExpectEnds(ThreadTQR& worker) {
  // ASSERT leaves only this helper, so the calling test still runs on after a failure here.
  ASSERT_TRUE(worker.WaitForPauseOrEnd(QDeadlineTimer(kSafetyMs)));
  EXPECT_EQ(worker.ThreadState(), ThreadTQR::ThreadStates::NotRunning);
}

QStringList PauseLines() {
  QStringList lines;
  // The log gives its newest line first. Prepending turns the matching lines into the order in
  // which they happened.
  for (const QString& line : GlobalMethods::DebugLog())
    if (line.startsWith("Pause thread") || line.startsWith("ThreadTQR")) lines.prepend(line);
  return lines;
}

class ThreadTQRTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = &Scheduler::UseManualClock();
    GlobalMethods::ClearDebugLog();
  }
  Scheduler::ManualClock* clock = nullptr;
};

// The clock reads 0, 250, 251 and 501 ms in turn. The request at 250 is skipped, so the next pause
// seen is 7. At 251 one unforced and one forced request both pause. At 501 only 250 ms have passed
// since the forced one, so that request is skipped and 8 follows.
TEST_F(ThreadTQRTest, UnforcedUpdatesPauseAtMostOncePerQuarterSecond) {
  ScriptedWorker worker([](ScriptedWorker& w) {
    w.RequestGUIUpdate(false);  // the first always pauses
    w.RequestGUIUpdate(false);  // exactly 250 ms later: too early
    w.PauseForReason(7);
    w.RequestGUIUpdate(false);  // 251 ms later
    w.RequestGUIUpdate(true);   // forced, at once
    w.RequestGUIUpdate(false);  // exactly 250 ms after the forced one
    w.PauseForReason(8);
  });
  EXPECT_TRUE(worker.Fresh);
  worker.Start();

  // Pauses made by RequestGUIUpdate carry the reason -1, which tells them from the numbered ones.
  EXPECT_EQ(NextPause(worker), -1);
  EXPECT_TRUE(worker.GUIUpdatePending);
  clock->Advance(250);
  ResumeAfterHandling(worker);
  EXPECT_EQ(NextPause(worker), 7);
  clock->Advance(1);
  ResumeAfterHandling(worker);
  EXPECT_EQ(NextPause(worker), -1);
  ResumeAfterHandling(worker);
  EXPECT_EQ(NextPause(worker), -1);
  // 250 + 1 ms on the manual clock, in microseconds. The forced update sets the mark too, and the
  // next unforced request is measured from it.
  EXPECT_EQ(worker.GUILastUpdateMicroseconds, 251000.0);
  clock->Advance(250);
  ResumeAfterHandling(worker);
  EXPECT_EQ(NextPause(worker), 8);
  ResumeAfterHandling(worker);
  ExpectEnds(worker);

  EXPECT_FALSE(worker.Fresh);
  EXPECT_TRUE(worker.Finished);
  // Once the body has returned, a tick reports the end and does not call its handler.
  EXPECT_EQ(worker.OwnerTick([](qint64) { ADD_FAILURE() << "nothing to handle"; }),
            ThreadTQR::OwnerTickResult::Ended);
  EXPECT_EQ(PauseLines(), (QStringList{"Pause thread for reason: -1", "Pause thread for reason: 7",
                                       "Pause thread for reason: -1", "Pause thread for reason: -1",
                                       "Pause thread for reason: 8"}));
}

TEST_F(ThreadTQRTest, OwnerHandlesEachPauseOnceAndLeavesAHandledOneAlone) {
  ScriptedWorker worker([](ScriptedWorker& w) {
    w.PauseForReason(42);
    w.pastLastPause = true;
  });
  worker.Start();
  ASSERT_EQ(NextPause(worker), 42);
  EXPECT_FALSE(worker.PauseReasonFinished);

  // Someone else already handled this pause: the tick leaves it alone.
  worker.PauseReasonFinished = true;
  EXPECT_EQ(worker.OwnerTick([](qint64) { ADD_FAILURE() << "handled twice"; }),
            ThreadTQR::OwnerTickResult::Waiting);
  EXPECT_EQ(worker.ThreadState(), ThreadTQR::ThreadStates::Paused);
  EXPECT_FALSE(worker.pastLastPause);

  // Clearing the flag opens the same pause again, so the next tick calls the handler with 42 and
  // releases the worker.
  worker.PauseReasonFinished = false;
  qint64 handled = 0;
  EXPECT_EQ(worker.OwnerTick([&](qint64 reason) { handled = reason; }),
            ThreadTQR::OwnerTickResult::Handled);
  EXPECT_EQ(handled, 42);
  ExpectEnds(worker);
  EXPECT_TRUE(worker.pastLastPause);
  EXPECT_TRUE(worker.PauseReasonFinished);
}

TEST_F(ThreadTQRTest, PausingFromOutsideTheRunningWorkerIsRefusedAndChangesNothing) {
  ScriptedWorker worker([](ScriptedWorker& w) { w.PauseForReason(5); });
  // The refusal for a worker that has not started logs the same "already paused" line as the one
  // for a paused worker, as the log check below shows.
  EXPECT_THROW(worker.PauseForReason(3), UnsupportedOperationException);  // not started
  worker.Start();
  ASSERT_EQ(NextPause(worker), 5);
  EXPECT_THROW(worker.PauseForReason(9), UnsupportedOperationException);  // paused
  EXPECT_EQ(worker.PauseReason, 5);
  EXPECT_FALSE(worker.PauseReasonFinished);
  EXPECT_EQ(worker.ThreadState(), ThreadTQR::ThreadStates::Paused);
  ResumeAfterHandling(worker);
  ExpectEnds(worker);
  EXPECT_EQ(PauseLines(), (QStringList{"ThreadTQR: Tried to pause already paused thread.",
                                       "Pause thread for reason: 5",
                                       "ThreadTQR: Tried to pause already paused thread."}));
}

TEST_F(ThreadTQRTest, KillingAWorkerEndsItWhateverItIsDoing) {
  struct Row {
    const char* what;
    std::function<void(ScriptedWorker&)> body;
    ThreadTQR::ThreadStates reached;
  } rows[] = {
      {"paused", [](ScriptedWorker& w) { w.PauseForReason(1); }, ThreadTQR::ThreadStates::Paused},
      {"sleeping", [](ScriptedWorker& w) { w.Sleep(10 * 60 * 1000); },
       ThreadTQR::ThreadStates::Sleeping},
      {"running",
       [](ScriptedWorker& w) {
         while (!w.StopRequested()) QThread::yieldCurrentThread();
         // The body sees the stop request and leaves its loop, but it is this call that must not
         // return.
         w.PauseForReason(2);  // the stop ends it here
       },
       ThreadTQR::ThreadStates::Running},
  };
  for (Row& row : rows) {
    ScriptedWorker worker([&row](ScriptedWorker& w) {
      row.body(w);
      w.pastLastPause = true;
    });
    worker.Start();
    // The running body neither pauses nor sleeps, so there is nothing to wait for and it is killed
    // straight after the start.
    if (row.reached != ThreadTQR::ThreadStates::Running) {
      ASSERT_TRUE(worker.WaitForPauseOrEnd(QDeadlineTimer(kSafetyMs))) << row.what;
      EXPECT_EQ(worker.ThreadState(), row.reached) << row.what;
    }
    GlobalMethods::KillExternalTQR(&worker);
    ExpectEnds(worker);
    // The flag stays false because the stop leaves the body from within Sleep or PauseForReason;
    // those calls do not return to it.
    EXPECT_FALSE(worker.pastLastPause) << row.what;
    EXPECT_FALSE(worker.Finished) << row.what;
    GlobalMethods::KillExternalTQR(&worker);  // an ended worker is left alone
    EXPECT_EQ(worker.ThreadState(), ThreadTQR::ThreadStates::NotRunning);
  }
}

class RecordingApp : public App {
 public:
  bool UnhandledException(const std::exception_ptr& error) override {
    failures << error;
    return true;
  }
  QList<std::exception_ptr> failures;
};

TEST_F(ThreadTQRTest, AFailingBodyIsNotFinishedAndItsFailureReachesTheApplication) {
  // Declared before the worker so that it is destroyed after it and is there for the whole life of
  // the thread.
  RecordingApp app;
  ScriptedWorker worker([](ScriptedWorker&) { throw IOException("disk gone", 5); });
  worker.Start();
  ExpectEnds(worker);
  EXPECT_FALSE(worker.Finished);
  ASSERT_TRUE(worker.RunFailure());
  // The failure is handed over to this thread, so its events have to run before the application's
  // record is checked.
  QCoreApplication::processEvents();
  ASSERT_EQ(app.failures.size(), 1);
  // An exception_ptr can only be read by throwing it again. An exception of another type would
  // pass the catch and fail the test.
  try {
    std::rethrow_exception(app.failures.first());
  } catch (const IOException& e) {
    EXPECT_EQ(e.Message(), "disk gone");
  }
}

TEST_F(ThreadTQRTest, ARunningWorkerCannotStartTwiceButAnEndedOneRunsAgain) {
  int runs = 0;
  ScriptedWorker worker([&runs](ScriptedWorker& w) {
    ++runs;
    w.PauseForReason(1);
  });
  worker.Start();
  ASSERT_EQ(NextPause(worker), 1);
  // The refused start leaves the first run at its pause, from which it can still be resumed and
  // finished.
  EXPECT_THROW(worker.Start(), UnsupportedOperationException);
  ResumeAfterHandling(worker);
  ExpectEnds(worker);
  EXPECT_TRUE(worker.Finished);

  worker.Start();
  ASSERT_EQ(NextPause(worker), 1);
  ResumeAfterHandling(worker);
  ExpectEnds(worker);
  EXPECT_EQ(runs, 2);
}

}  // namespace
