// Test entry point: gtest lists tests without a QApplication (discovery runs
// outside the test environment); real runs get one on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "app/StartupHooks.h"
#include "foundation/ServiceUrl.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/WindowScreens.h"

namespace {
// What a page costs to lay out depends on the machine: pages are tried at no
// cost, but by the tests that measure them.
void TryPagesAtNoCost() {
  HTMLViewerTQR::SetLayoutCost([](const QString&, const PageLayoutTrial::Setting&,
                                  const std::atomic<bool>&) { return PageLayoutTrial::Cost(); });
}

// Some tests run without the program's wiring or replace parts of it; the
// next test starts wired as the real program again, whatever ran before it.
class RewireAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    Startup::InstallHooks();
    TryPagesAtNoCost();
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
  // The test program is wired as the real one is.
  Startup::InstallHooks();
  TryPagesAtNoCost();
  ::testing::UnitTest::GetInstance()->listeners().Append(new RewireAfterEachTest);
  // Windows are kept on the displays a test describes: the offscreen
  // platform's one screen is nobody's. Tests of the screens set their own.
  WindowPlacement::ScreenSource() = [] { return QList<WindowPlacement::ShownScreen>(); };
  // As the tests' local service is reached; tests of a build without one
  // clear it.
  ServiceUrl::SetBase(QStringLiteral("https://service.tesmer.invalid"));
  return RUN_ALL_TESTS();
}
