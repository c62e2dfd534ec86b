#pragma once
// What every test is held to, checked around each one, since the suites run
// in one process and in any order: a test that breaks a rule fails, whatever
// it asserts itself.
// - It leaves the signal dispositions and the main thread's signal mask as
//   it found them (support/ScopedSignals.h sets and puts back what a test
//   relies on).
// - Nothing uses a Qt object from a thread Qt does not allow (Qt only warns).

#include <gtest/gtest.h>

namespace TestRules {

// The listener that checks the signals; its end of a test runs after the
// listeners appended after it, so they may put back what the test's code
// set up first.
::testing::TestEventListener* SignalsLeftAsFound();

// Fails the running test at Qt's warnings of an object used from a thread
// it may not be used on.
void FailAtQtsWrongThreadWarnings();

}  // namespace TestRules
