/*
 * Drives trim requests on a manual clock, with a counter installed as the trimmer: each new
 * request restarts the one-second wait, so a burst ends in one trim.
 */
#include <gtest/gtest.h>

#include "base/Scheduler.h"
#include "foundation/HeapTrim.h"

namespace {

class HeapTrimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = &Scheduler::UseManualClock();
    HeapTrim::Trimmer() = [this] { ++trims; };
  }
  Scheduler::ManualClock* clock = nullptr;
  int trims = 0;
};

TEST_F(HeapTrimTest, ABurstOfRequestsTrimsOnceASecondAfterTheLast) {
  HeapTrim::RequestSoon();
  clock->Advance(600);
  HeapTrim::RequestSoon();
  // By now 1599 ms have passed since the first request but only 999 since the second.
  clock->Advance(999);
  EXPECT_EQ(trims, 0);
  clock->Advance(1);
  EXPECT_EQ(trims, 1);
  clock->Advance(60000);
  EXPECT_EQ(trims, 1);

  HeapTrim::RequestSoon();
  clock->Advance(1000);
  EXPECT_EQ(trims, 2);
}

}  // namespace
