#include <gtest/gtest.h>

#include "app/Startup.h"

// A product that switches nothing off gets every shared service but the
// inventory check.
TEST(StartupTest, OptionsAllowTheSharedServicesByDefault) {
  const StartupOptionsTQR options;
  EXPECT_TRUE(options.HasOnlineHelp);
  EXPECT_TRUE(options.UpdateCheckingAllowed);
  EXPECT_TRUE(options.WebNoticeCheckingAllowed);
  EXPECT_FALSE(options.CheckInventory);
  EXPECT_TRUE(options.AllowAskToRate);

  EXPECT_TRUE(Startup::SingleInstanceRegisterMutex());
}

// A later start hands over to the running copy, which never sees this
// start's arguments: they are named as unused, and only when there are some.
TEST(StartupTest, ALaterStartNamesTheArgumentsItDidNotUse) {
  const QStringList plain = Startup::HandOverLines(true, {});
  ASSERT_EQ(plain.size(), 1);
  EXPECT_TRUE(plain[0].contains("already running")) << plain[0].toStdString();
  EXPECT_TRUE(Startup::HandOverLines(false, {})[0].contains("did not answer"));

  const QStringList given =
      Startup::HandOverLines(true, {"--simulated-platform", "/tmp/machine.json"});
  ASSERT_EQ(given.size(), 2);
  EXPECT_EQ(given[0], plain[0]);
  EXPECT_TRUE(given[1].contains("not used")) << given[1].toStdString();
  EXPECT_TRUE(given[1].contains("--simulated-platform /tmp/machine.json"))
      << given[1].toStdString();
}
