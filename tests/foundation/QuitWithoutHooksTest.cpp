// The foundation on its own: with none of the start-up's hooks installed, the
// quit path, a failing worker and the preference store run to their end and
// reach nothing above them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/CoreBasicUI.h"
#include "app/CoreWhiteLabel.h"
#include "app/StartupHooks.h"
#include "base/RuntimeException.h"
#include "foundation/GlobalMethods.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/ThreadTQR.h"
#include "platform/SimulatedPlatform.h"
#include "statusmenu/StatusMenuItemModeSwitch.h"
#include "ui/windowing/WindowTQR.h"

namespace {

class FailingWorker : public ThreadTQR {
 protected:
  void Run() override { throw IOException("disk gone", 5); }
};

// Puts every group of hooks back to its default before a test, so that what runs is the lower
// layer by itself.
class QuitWithoutHooksTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    GlobalMethods::InstallQuitHooks(GlobalMethods::DefaultQuitHooks());
    GlobalMethods::ResetApplicationHooks();
    ResetUnhandledThreadFailure();
    CorePreferences::ResetProductHooks();
    CoreBasicUI::ResetWindowOpeners();
    StatusMenuItem::ResetDisplayWindowOpeners();
  }
  void TearDown() override {
    // The hooks are shared by the whole process, so the start-up's are installed again for the
    // tests that follow.
    Startup::InstallHooks();
    PreferencesFixture::TearDown();
  }
  SimulatedPlatform platform;
};

TEST_F(QuitWithoutHooksTest, TheQuitPathSavesThePreferencesAndLeavesWindowsAlone) {
  CorePreferences::Load();
  WindowTQR window;
  window.show();

  GlobalMethods::ForceQuit();
  // No App exists in this test, so both steps have to get by with the defaults.
  GlobalMethods::PerformAlmostQuit();

  EXPECT_TRUE(Stored("LastVersion"));
  // The window is a WindowTQR, a kind that an app's quit asks to close, yet it stays open because
  // nothing connects the quit path to windows here.
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.ClosedForSureTQR);
}

TEST_F(QuitWithoutHooksTest, AFailingWorkerKeepsItsFailureAndNothingElseHappens) {
  FailingWorker worker;
  worker.Start();
  ASSERT_TRUE(worker.WaitForPauseOrEnd(QDeadlineTimer(10000)));
  QCoreApplication::processEvents();  // the failure's way to the main thread
  ASSERT_TRUE(worker.RunFailure());
  // The failure is held as an exception pointer; throwing it again on this thread shows that its
  // type survived the way from the worker.
  EXPECT_THROW(std::rethrow_exception(worker.RunFailure()), IOException);
}

TEST_F(QuitWithoutHooksTest, TheShellOpensNoWindow) {
  // Compared with a count taken beforehand rather than with zero, so windows already listed do not
  // matter.
  const qsizetype before = WindowList::WindowCount();
  CoreBasicUI::ShowAboutWindow();
  CoreWhiteLabel::ShowPreferencesWindow();
  CoreBasicUI::DebugLogShow();
  EXPECT_EQ(WindowList::WindowCount(), before);
}

}  // namespace
