#include <gtest/gtest.h>

#include "base/Scheduler.h"
#include "foundation/ResetRegistry.h"

namespace {

// A new process has the system clock and nothing pending on it.
TEST(ResetRegistryTest, TheSchedulerGoesBackToTheSystemClockWithNothingPending) {
  Scheduler::UseManualClock();
  static const char owner = 0;
  bool ran = false;
  Scheduler::CallLater(10, {&owner, "Pending"}, [&ran] { ran = true; });
  ResetRegistry::ResetAll();
  EXPECT_FALSE(Scheduler::IsCallPending({&owner, "Pending"}));
  EXPECT_EQ(dynamic_cast<Scheduler::ManualClock*>(&Scheduler::CurrentClock()), nullptr);
  EXPECT_FALSE(ran);
}

}  // namespace
