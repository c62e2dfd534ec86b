// The program started as a launcher may leave the signals, which passes
// through exec: each case runs in a child started again so (see
// support/StartedAsLaunched.h), from the test program's own start on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "app/InheritedSignals.h"
#include "app/StartupHooks.h"
#include "app/TerminationSignals.h"
#include "platform/launcher/AppLauncher.h"
#include "support/EventLoopWait.h"
#include "support/StartedAsLaunched.h"

namespace {

// With SIGCHLD ignored the kernel reaps every child as it ends, before the
// program learns how: a tool's output is kept all the same, and an opener
// that took the page is told as such, not as ended abnormally.
TEST(InheritedSignalsDeathTest, ChildrenAreHeardEndingThoughTheLauncherIgnoredThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartedAsLaunched({SIGCHLD}, {});
        InheritedSignals::Reset();
        const std::optional<QByteArray> output =
            Startup::RunPlatformTool("/bin/echo", {"the tool's output"}, 10000);
        std::fprintf(stderr, "tool: %s\n", output ? output->trimmed().constData() : "failed");
        LinuxAppLauncher launcher({}, {});
        launcher.urlOpener = "/bin/true";
        std::optional<QString> told;
        launcher.OpenWebPage(
            "https://example.com/help", [&](const QString& why) { told = why; },
            [&] { told = "opened"; });
        WaitUntil([&] { return told.has_value(); });
        std::fprintf(stderr, "opener: %s\n", qUtf8Printable(told.value_or("told nothing")));
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "tool: the tool's output\nopener: opened\n");
}

// With the termination signals blocked, each still quits in order; a
// hang-up ignored as well (nohup under such a launcher) stays ignored.
TEST(InheritedSignalsDeathTest, EachTerminationSignalQuitsThoughTheLauncherBlockedThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    bool hangUpIgnored;
    std::vector<int> sent;
    const char* told;
  } rows[] = {
      {false, {SIGTERM}, "quit by SIGTERM"},
      {false, {SIGINT}, "quit by SIGINT"},
      {false, {SIGHUP}, "quit by SIGHUP"},
      {true, {SIGHUP, SIGTERM}, "quit by SIGTERM"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.told);
    EXPECT_EXIT(
        {
          if (row.hangUpIgnored)
            StartedAsLaunched({SIGHUP}, {SIGTERM, SIGINT, SIGHUP});
          else
            StartedAsLaunched({}, {SIGTERM, SIGINT, SIGHUP});
          InheritedSignals::Reset();
          TerminationSignals quit([](int signalNumber) {
            std::fprintf(stderr, "quit by SIG%s\n", ::sigabbrev_np(signalNumber));
            std::_Exit(0);
          });
          for (const int signalNumber : row.sent) ::kill(::getpid(), signalNumber);
          WaitUntil([] { return false; });
          std::fprintf(stderr, "still running\n");
          std::_Exit(1);
        },
        testing::ExitedWithCode(0), row.told);
  }
}

}  // namespace
