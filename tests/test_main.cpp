// Test entry point: gtest lists tests without a QApplication (discovery runs
// outside the test environment); real runs get one on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "app/StartupHooks.h"
#include "foundation/ResetRegistry.h"
#include "foundation/ServiceUrl.h"
#include "platform/PlatformServices.h"
#include "platform/instance/InstanceGuard.h"
#include "support/TestRules.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/WindowScreens.h"

namespace {
// What a page costs to lay out depends on the machine: pages are tried at no
// cost, but by the tests that measure them.
void TryPagesAtNoCost() {
  HTMLViewerTQR::SetLayoutCost([](const QString&, const PageLayoutTrial::Setting&,
                                  const std::atomic<bool>&) { return PageLayoutTrial::Cost(); });
}

// The test program as it stands before its first test: wired as the real
// program, with the simulated platform.
void StartAsLaunched() {
  Startup::InstallHooks();
  TryPagesAtNoCost();
  // Windows are kept on the displays a test describes: the offscreen
  // platform's one screen is nobody's. Tests of the screens set their own.
  WindowPlacement::ScreenSource() = [] { return QList<WindowPlacement::ShownScreen>(); };
  // As the tests' local service is reached; tests of a build without one
  // clear it.
  ServiceUrl::SetBase(QStringLiteral("https://service.tesmer.invalid"));
}

// Each test starts where the first one did, whatever ran before it and
// however it ended: the suites run in one process, in any order. The modules
// let go of what they hold first, while the services they used still stand.
class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    ResetRegistry::ResetAll();
    for (const Platform::ServiceEntry& entry : Platform::Services()) entry.installSimulated();
    // Start-up takes the guard before the other services.
    Platform::SetInstanceGuard(std::make_unique<SimulatedInstanceGuard>());
    StartAsLaunched();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return RUN_ALL_TESTS();
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StartAsLaunched();
  TestRules::FailAtQtsWrongThreadWarnings();
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  // Checked once the reset has let go of what the test's code set up.
  listeners.Append(TestRules::SignalsLeftAsFound());
  listeners.Append(new ResetAfterEachTest);
  return RUN_ALL_TESTS();
}
