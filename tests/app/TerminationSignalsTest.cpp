#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>

#include "app/TerminationSignals.h"
#include "base/RuntimeException.h"

namespace {

TEST(TerminationSignalsTest, TermAndInterruptReachTheMainThreadThroughTheEventLoop) {
  QList<int> received;
  {
    TerminationSignals signalsSeen([&received](int number) { received << number; });
    ::raise(SIGTERM);
    ::raise(SIGINT);
    // The handler only wrote to the pipe; nothing ran yet.
    EXPECT_TRUE(received.isEmpty());
    for (int i = 0; i < 100 && received.size() < 2; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(received, QList<int>({SIGTERM, SIGINT}));
    EXPECT_THROW(TerminationSignals([](int) {}), PlatformException);
  }
  // Gone again: the previous disposition is back, and a new one can be made.
  struct sigaction current {};
  ::sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  TerminationSignals again([](int) {});
}

TEST(TerminationSignalsDeathTest, ATermEndsTheProgramWhileTheMainThreadIsBusy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TerminationSignals busy([](int) {}, nullptr, std::chrono::milliseconds(100));
        ::raise(SIGTERM);
        // The main thread never comes back to its event loop; after a long
        // while it gives up, which the watchdog should have made needless.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "the orderly quit did not end in time");
}

}  // namespace
