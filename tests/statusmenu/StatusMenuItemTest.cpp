#include <gtest/gtest.h>

#include <QMenu>

#include "app/CoreBasicUI.h"
#include "foundation/QtPrinters.h"
#include "platform/statusbar/StatusBar.h"
#include "statusmenu/StatusMenuItem.h"

namespace {

class StatusMenuItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto simulated = std::make_unique<SimulatedStatusBar>();
    bar = simulated.get();
    Platform::SetStatusBar(std::move(simulated));
    GlobalMethods::ClearDebugLog();
  }
  void TearDown() override {
    StatusMenuItem::RemoveMenu();
    Platform::SetStatusBar(std::make_unique<SimulatedStatusBar>());
  }
  SimulatedStatusBar* bar = nullptr;
};

TEST_F(StatusMenuItemTest, TheItemShowsTheProductNameAndAnImageOnce) {
  EXPECT_EQ(StatusMenuItem::CreateMenu(), "");
  EXPECT_TRUE(bar->shown);
  EXPECT_EQ(bar->toolTip, "Lumetra");
  EXPECT_FALSE(bar->image.isNull());
  EXPECT_TRUE(StatusMenuItem::IsReady());
  // Ready already: a second call makes nothing new.
  EXPECT_EQ(StatusMenuItem::CreateMenu(), "");
  EXPECT_EQ(bar->calls, QStringList({"CreateItem", "Configure"}));
}

TEST_F(StatusMenuItemTest, FailuresGiveTheirMessageAndLeaveNothingBehind) {
  struct Case {
    bool available;
    bool refuse;
    QString message;
  };
  const Case cases[] = {
      {false, false, "The menu bar is unavailable. Please restart Lumetra."},
      {true, true, "Lumetra could not create its menu bar icon. Please restart the app."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    bar->available = c.available;
    bar->refuseItem = c.refuse;
    EXPECT_EQ(StatusMenuItem::CreateMenu(), c.message);
    EXPECT_FALSE(bar->hasItem);
    EXPECT_FALSE(StatusMenuItem::IsReady());
    EXPECT_TRUE(StatusMenuItem::DefaultIcon.isNull());
    EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  }
}

TEST_F(StatusMenuItemTest, RemovingLogsAFailedCloseAndStillForgetsTheItem) {
  ASSERT_EQ(StatusMenuItem::CreateMenu(), "");
  bar->failClose = "tray gone";
  StatusMenuItem::RemoveMenu();
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList({"Lumetra menu bar cleanup failed: tray gone"}));
  EXPECT_FALSE(StatusMenuItem::IsReady());
  EXPECT_TRUE(StatusMenuItem::mCurrentMenu.isNull());
  // Safe again with nothing there, and a new item can be made.
  StatusMenuItem::RemoveMenu();
  EXPECT_EQ(StatusMenuItem::CreateMenu(), "");
}

}  // namespace
