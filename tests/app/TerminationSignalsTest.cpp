#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "app/TerminationSignals.h"
#include "base/RuntimeException.h"
#include "support/ScopedSignals.h"

namespace {

TEST(TerminationSignalsTest, TermHangUpAndInterruptReachTheMainThreadThroughTheEventLoop) {
  // As a session starts the program, but for Ctrl+C, which a shell's
  // background job ignores: it still quits, and what was there before is
  // what comes back.
  const ScopedSignals session({SIGTERM, SIGHUP});
  const ScopedSignals background({SIGINT}, SIG_IGN);
  QList<int> received;
  {
    TerminationSignals signalsSeen([&received](int number) { received << number; });
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    ::raise(SIGINT);
    // The handler only wrote to the pipe; nothing ran yet.
    EXPECT_TRUE(received.isEmpty());
    for (int i = 0; i < 100 && received.size() < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(received, QList<int>({SIGTERM, SIGHUP, SIGINT}));
    EXPECT_THROW(TerminationSignals([](int) {}), PlatformException);
  }
  // Gone again: the previous disposition is back, and a new one can be made.
  const struct {
    int signalNumber;
    void (*disposition)(int);
  } rows[] = {{SIGTERM, SIG_DFL}, {SIGHUP, SIG_DFL}, {SIGINT, SIG_IGN}};
  for (const auto& row : rows) {
    struct sigaction current {};
    ::sigaction(row.signalNumber, nullptr, &current);
    EXPECT_EQ(current.sa_handler, row.disposition) << row.signalNumber;
  }
  TerminationSignals again([](int) {});
}

// Started under nohup: a hang-up neither quits nor kills the program.
TEST(TerminationSignalsTest, AnIgnoredHangUpStaysIgnored) {
  const ScopedSignals nohup({SIGHUP}, SIG_IGN);
  const ScopedSignals session({SIGTERM});
  QList<int> received;
  {
    TerminationSignals signalsSeen([&received](int number) { received << number; });
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    for (int i = 0; i < 100 && received.isEmpty(); ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QList<int>({SIGTERM}));
  }
  struct sigaction current {};
  ::sigaction(SIGHUP, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
}

// The main thread never comes back to its event loop: the watchdog notes the
// forced end, then ends the program by the signal that asked it to quit, also
// when its note never comes back (a disk that does not answer).
TEST(TerminationSignalsDeathTest, ASignalEndsTheProgramWhileTheMainThreadIsBusy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // As a session starts the program: a hang-up ignored (nohup) would stay
  // ignored, and the child inherits what this process has.
  const ScopedSignals session({SIGTERM, SIGHUP});
  const auto noted = [] {
    static const char kNoted[] = "forced end noted\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNoted, sizeof kNoted - 1);
  };
  const struct {
    int signalNumber;
    std::function<void()> note;
  } rows[] = {
      {SIGTERM, noted},
      {SIGHUP, noted},
      {SIGTERM,
       [noted] {
         noted();
         for (;;) ::pause();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.signalNumber);
    EXPECT_EXIT(
        {
          TerminationSignals busy([](int) {}, nullptr, std::chrono::milliseconds(100), row.note);
          ::raise(row.signalNumber);
          // After a long while it gives up, which the watchdog should have
          // made needless.
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < until) {
          }
          std::_Exit(0);
        },
        testing::KilledBySignal(row.signalNumber),
        "the orderly quit did not end in time; ending now.\nforced end noted");
  }
}

}  // namespace
