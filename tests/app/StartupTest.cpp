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
