/*
 * Checks delayed calls, timers and coalesced calls against a clock that stands still until a test
 * advances it, so due times can be asserted to the millisecond without waiting. A call is filed
 * under a key of owner and name, and advancing the clock runs what falls due on the way. The
 * fixture installs a manual clock before each test; the calls read the time through the same
 * pointer the test advances.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "base/Scheduler.h"

using namespace Scheduler;

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { clock = &UseManualClock(); }
  ManualClock* clock = nullptr;
};

TEST_F(SchedulerTest, CancelledCallNeverRunsAndReschedulingCoalesces) {
  int runs = 0;
  const CallKey key{this, "refresh"};
  // A burst: each request cancels the pending one, so one run 200 ms after the last.
  for (int i = 0; i < 5; ++i) {
    CancelCallLater(key);
    CallLater(200, key, [&] { ++runs; });
    clock->Advance(50);
  }
  // The last request came at 200 ms and the clock stands at 250, so the run is due at 400: 149 ms
  // more must stop one short of it.
  EXPECT_EQ(runs, 0);
  clock->Advance(149);
  EXPECT_EQ(runs, 0);
  clock->Advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(IsCallPending(key));
}

TEST_F(SchedulerTest, EntriesRunInDueOrderWithTheClockAtTheirTime) {
  QStringList seen;
  CallLater(30, {this, "b"}, [&] { seen << QString("b@%1").arg(clock->NowMs()); });
  CallLater(10, {this, "a"}, [&] { seen << QString("a@%1").arg(clock->NowMs()); });
  CallLater(10, {this, "a2"}, [&] {
    seen << QString("a2@%1").arg(clock->NowMs());
    CallLater(5, {this, "c"}, [&] { seen << QString("c@%1").arg(clock->NowMs()); });
  });
  // While an entry runs, the clock shows that entry's due time, not the end of the advance. So c,
  // asked for 5 ms ahead from within a2 at 10, runs at 15 in this same advance, before b. Entries
  // due together, a and a2, run in the order they were filed.
  clock->Advance(100);
  EXPECT_EQ(seen, (QStringList{"a@10", "a2@10", "c@15", "b@30"}));
}

TEST_F(SchedulerTest, CancelByOwnerLeavesOthers) {
  int mine = 0, theirs = 0;
  int other = 0;
  CallLater(1, {this, "x"}, [&] { ++mine; });
  CallLater(1, {this, "y"}, [&] { ++mine; });
  // Shares the name x with a call of the fixture, so only the owner tells them apart.
  CallLater(1, {&other, "x"}, [&] { ++theirs; });
  CancelCallsFor(this);
  clock->Advance(5);
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(theirs, 1);
}

TEST_F(SchedulerTest, TimerModesAndReset) {
  Timer timer;
  int fired = 0;
  timer.SetAction([&] { ++fired; });
  timer.SetPeriod(100);
  timer.SetRunMode(Timer::Mode::Single);
  clock->Advance(60);
  timer.Reset();  // the countdown starts again from the full period
  clock->Advance(60);
  // 120 ms have gone by, past the first deadline of 100, but the reset at 60 moved it to 160.
  EXPECT_EQ(fired, 0);
  clock->Advance(40);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(timer.RunMode(), Timer::Mode::Off);
  clock->Advance(500);
  EXPECT_EQ(fired, 1);

  timer.Reset();  // an Off timer stays off
  clock->Advance(500);
  EXPECT_EQ(fired, 1);

  timer.SetRunMode(Timer::Mode::Multiple);
  clock->Advance(350);
  // Firings at 100, 200 and 300 ms after the start add three to the one before.
  EXPECT_EQ(fired, 4);
  timer.SetRunMode(Timer::Mode::Off);
  clock->Advance(500);
  EXPECT_EQ(fired, 4);
}

TEST_F(SchedulerTest, DestroyedTimerNeverFires) {
  int fired = 0;
  {
    Timer timer;
    timer.SetAction([&] { ++fired; });
    timer.SetPeriod(10);
    timer.SetRunMode(Timer::Mode::Multiple);
  }
  clock->Advance(100);
  EXPECT_EQ(fired, 0);
}

TEST_F(SchedulerTest, ManualClockMovesTheWallClockToo) {
  QDateTime start = clock->CurrentDateTime();
  clock->Advance(12LL * 3600 * 1000);
  EXPECT_EQ(start.secsTo(clock->CurrentDateTime()), 12 * 3600);
}

// The times a coalesced call runs at, for requests at the given times, the
// clock left running to 5 s.
TEST_F(SchedulerTest, CoalescedCallRunsAfterTheQuietAtTheLongestAndNotWithinTheGap) {
  struct Case {
    const char* name;
    CoalescedCall::Timing timing;
    QList<qint64> requests;
    QList<qint64> runs;
  };
  QList<qint64> storm;  // every 50 ms for 2.5 s
  for (qint64 t = 0; t < 2500; t += 50) storm.append(t);
  // The timings are quiet, longest wait and gap, in ms. The storm under {200, 1000, 0} is never
  // quiet for 200 ms, so the longest wait forces runs at 1000 and 2000; the last comes at 2650,
  // 200 after the final request at 2450.
  const Case cases[] = {
      {"a burst within the quiet", {200, 1000, 0}, {0, 50, 100, 150}, {350}},
      {"a request after the run", {200, 1000, 0}, {0, 50, 400}, {250, 600}},
      {"a storm", {200, 1000, 0}, storm, {1000, 2000, 2650}},
      {"the first at once, then once a gap", {0, 0, 200}, {0, 10, 20, 150, 390}, {0, 200, 400}},
      {"a storm within gaps",
       {0, 0, 200},
       storm,
       {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400, 2600}},
  };
  for (const Case& c : cases) {
    clock = &UseManualClock();
    QList<qint64> runs;
    CoalescedCall call({this, "coalesced"}, c.timing, [&] { runs.append(clock->NowMs()); });
    for (qint64 at : c.requests) {
      // What is due up to this moment runs before the request is made: the storm's request at 1000
      // follows the run at 1000 and opens the next wait.
      clock->Advance(at - clock->NowMs());
      call.Request();
    }
    clock->Advance(5000 - clock->NowMs());
    EXPECT_EQ(runs, c.runs) << c.name;
    EXPECT_FALSE(call.IsPending()) << c.name;
  }
}

// A request made by the action itself is answered by a later run; a
// cancelled call does not run and forgets its last run.
TEST_F(SchedulerTest, CoalescedCallAnswersARequestFromItsOwnRunAndCancels) {
  QList<qint64> runs;
  std::function<void()> action;
  CoalescedCall call({this, "coalesced"}, {0, 0, 200}, [&] { action(); });
  action = [&] {
    runs.append(clock->NowMs());
    if (runs.size() == 1) call.Request();
  };
  call.Request();
  clock->Advance(1000);
  EXPECT_EQ(runs, (QList<qint64>{0, 200}));

  // Cancelled between its request and its run, and its run at 1000 forgotten.
  call.Request();
  // Advancing by 0 runs what is due now without moving the time; the gap since the run at 200 is
  // over, so this one runs at 1000.
  clock->Advance(0);
  clock->Advance(50);
  // At 1050 the gap holds this request back until 1200, which leaves time to cancel it.
  call.Request();
  EXPECT_TRUE(call.IsPending());
  call.Cancel();
  clock->Advance(500);
  EXPECT_EQ(runs, (QList<qint64>{0, 200, 1000}));
  call.Request();
  clock->Advance(0);
  EXPECT_EQ(runs, (QList<qint64>{0, 200, 1000, 1550}));
}
