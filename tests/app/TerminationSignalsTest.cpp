#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>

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

}  // namespace
