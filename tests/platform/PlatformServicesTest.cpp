#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "platform/PlatformServices.h"
#include "platform/SimulatedPlatform.h"
#include "platform/hotkey/HotKeyService.h"
#include "platform/menus/SimulatedMenuServices.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/xdg/XdgFolders.h"

namespace {

// Every service once, each with both backends; at the end of a run those
// holding Qt objects are simulated again.
TEST(PlatformServicesTest, EachServiceIsListedOnceAndTheQtBackedOnesAreReleased) {
  SimulatedPlatform platform;
  QTemporaryDir config;
  XdgFolders::SetConfigHome(config.path());
  QSet<Platform::Service> seen;
  for (const Platform::ServiceEntry& entry : Platform::Services()) {
    EXPECT_FALSE(seen.contains(entry.service)) << entry.name;
    seen.insert(entry.service);
    ASSERT_TRUE(entry.installReal) << entry.name;
    ASSERT_TRUE(entry.installSimulated) << entry.name;
  }

  // The real displays would be this machine's own: left out here.
  for (const Platform::ServiceEntry& entry : Platform::Services())
    if (entry.holdsQtObjects && entry.service != Platform::Service::DisplayServices)
      entry.installReal();
  Platform::ReleaseQtBackedServices();
  EXPECT_NE(dynamic_cast<SimulatedStatusBar*>(&Platform::statusBar()), nullptr);
  EXPECT_NE(dynamic_cast<SimulatedMenuServices*>(&Platform::menuServices()), nullptr);
  EXPECT_NE(dynamic_cast<SimulatedHotKeyService*>(&Platform::hotKeys()), nullptr);
  XdgFolders::ResetRoots();
}

}  // namespace
