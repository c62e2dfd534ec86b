/*
 * Tests how the status menu item is created, how it fails and how it is removed, against a
 * simulated status bar in place of the platform's own. The fixture installs that bar and keeps a
 * raw pointer to it, so a test can set up faults there and read back what was shown or called.
 * StatusMenuItem and the debug log are static state shared by the tests, so the fixture clears the
 * log before each one and removes the menu afterwards.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "app/CoreBasicUI.h"
#include "foundation/QtPrinters.h"
#include "foundation/RuntimeException.h"
#include "platform/statusbar/StatusBar.h"
#include "statusmenu/StatusMenuItem.h"

namespace {

class StatusMenuItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto simulated = std::make_unique<SimulatedStatusBar>();
    // Taken before the move below hands ownership to Platform; tests use this pointer without
    // owning the bar.
    bar = simulated.get();
    Platform::SetStatusBar(std::move(simulated));
    GlobalMethods::ClearDebugLog();
  }
  void TearDown() override {
    StatusMenuItem::RemoveMenu();
    StatusMenuItem::ResetStandIn();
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
  // The list still holds one creation and one configuration after two CreateMenu calls, which
  // proves the second call did not touch the bar.
  EXPECT_EQ(bar->calls, QStringList({"CreateItem", "Configure"}));
}

TEST_F(StatusMenuItemTest, FailuresGiveTheirMessageAndLeaveNothingBehind) {
  struct Case {
    bool available;
    bool refuse;
    std::function<QMenu*()> builder;
    QString message;
    QStringList log;
  };
  const auto noMenu = []() -> QMenu* { return nullptr; };
  const auto failingBuild = []() -> QMenu* { throw RuntimeException("no displays"); };
  // The first two cases also use the builder that returns no menu, yet expect the bar's own
  // message, so bar faults must be reported ahead of a missing menu. A refused item and a throwing
  // builder share one message; only the log line tells them apart.
  const Case cases[] = {
      {false, false, noMenu, "The menu bar is unavailable. Please restart Lumetra.", {}},
      {true,
       true,
       noMenu,
       "Lumetra could not create its menu bar icon. Please restart the app.",
       {}},
      {true, false, noMenu, "Lumetra could not prepare its menu. Please restart the app.", {}},
      {true,
       false,
       failingBuild,
       "Lumetra could not create its menu bar icon. Please restart the app.",
       {"Lumetra menu creation failed: no displays"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    GlobalMethods::ClearDebugLog();
    bar->available = c.available;
    bar->refuseItem = c.refuse;
    StatusMenuItem::MenuBuilder = c.builder;
    EXPECT_EQ(StatusMenuItem::CreateMenu(), c.message);
    EXPECT_FALSE(bar->hasItem);
    EXPECT_FALSE(StatusMenuItem::IsReady());
    EXPECT_TRUE(StatusMenuItem::DefaultIcon.isNull());
    // Compared as a whole list, so the first three cases must log nothing.
    EXPECT_EQ(GlobalMethods::DebugLog(), c.log);
  }
}

TEST_F(StatusMenuItemTest, RemovingLogsAFailedCloseAndStillForgetsTheItem) {
  ASSERT_EQ(StatusMenuItem::CreateMenu(), "");
  // Set only after the item exists, so the fault concerns its removal and not its creation.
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
