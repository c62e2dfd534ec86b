#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/Startup.h"
#include "base/DebugLog.h"
#include "platform/instance/InstanceGuard.h"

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

// A running copy that cannot be reached: the later start fails, and says
// why on standard error and in the log.
TEST(StartupTest, AHandOverNobodyAnsweredIsAFailure) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A folder where its socket would be: it listens nowhere.
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/com.tesmer.lumetra-:5.socket"));
  LinuxInstanceGuard running(folder.path(), "com.tesmer.lumetra-:5");
  ASSERT_TRUE(running.Acquire());
  Platform::SetInstanceGuard(
      std::make_unique<LinuxInstanceGuard>(folder.path(), "com.tesmer.lumetra-:5"));
  const int holderEndMs = std::exchange(Startup::HolderEndMs, 100);
  GlobalMethods::ClearDebugLog();

  EXPECT_FALSE(Startup::SingleInstanceRegisterMutex());
  EXPECT_EQ(Startup::HandOverToRunningCopy(), 1);
  const QString logged = GlobalMethods::DebugLog().join('\n');
  EXPECT_TRUE(
      logged.contains("did not answer (it listens nowhere, and it did not end within "
                      "0.1 s). This start ends"))
      << logged.toStdString();

  Startup::HolderEndMs = holderEndMs;
  Startup::mSecondInstance = false;
  Platform::SetInstanceGuard(std::make_unique<SimulatedInstanceGuard>());
}
