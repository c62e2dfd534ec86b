#include <gtest/gtest.h>

#include <QMenuBar>
#include <functional>

#include "app/AppTestBed.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "services/debuglog/wndDebugLog.h"
#include "services/wndBugReporterInteractive.h"
#include "services/wndCrashPrompt.h"
#include "services/wndRate.h"
#include "services/wndWebNotice.h"
#include "ui/windows/wndAbout.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndFirstLaunch.h"
#include "ui/windows/wndMsgBox.h"
#include "ui/windows/wndPreferences.h"
#include "ui/windows/wndResolutionDetails.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace {

class ProgramWindowsTest : public AppTestBed {};

// Every window of the program as it shows: a menu bar only where its
// commands act on the window, a maximise button only where it can grow, and
// the menus' keyboard commands everywhere.
TEST_F(ProgramWindowsTest, OnlyWindowsTheMenusActOnShowAMenuBarAndFixedOnesCannotBeMaximised) {
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));
  app->Opening();
  struct Row {
    const char* window;
    std::function<WindowTQR*()> make;
    bool menuBar;
    bool fixedSize;
  };
  const Row rows[] = {
      {"information", [] { return new wndDetailedInformation(); }, true, false},
      {"details", [] { return new wndResolutionDetails(); }, true, false},
      {"debug log", [] { return new wndDebugLog(); }, true, false},
      {"settings", [] { return new wndPreferences(); }, true, true},
      {"bug report", [] { return new wndBugReporterInteractive(); }, true, false},
      {"welcome",
       [] {
         auto* welcome = new wndFirstLaunch();
         welcome->ConfigureControls();
         return welcome;
       },
       false, true},
      {"About", [] { return new wndAbout(); }, false, true},
      {"confirmation", [] { return new wndUnsafeResolution(); }, false, true},
      {"crash prompt",
       [] {
         auto* prompt = new wndCrashPrompt();
         prompt->ConfigureControls();
         return prompt;
       },
       false, false},
      {"rating", [] { return new wndRate(); }, false, true},
      {"notice", [] { return new wndWebNotice(); }, false, false},
      {"modal message box", [] { return new wndMsgBoxModal(); }, false, true},
      {"message box", [] { return new wndMsgBox(); }, false, true},
      {"message sheet", [] { return new wndMsgBoxSheet(); }, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.window);
    QPointer<WindowTQR> window = row.make();
    window->Show(QString(), true);
    EXPECT_EQ(window->findChild<QMenuBar*>() != nullptr, row.menuBar);
    EXPECT_EQ(window->ResizeableTQR(), !row.fixedSize);
    EXPECT_EQ(window->HasMaximizeBoxTQR(), !row.fixedSize);
    EXPECT_TRUE(window->isVisible());
    // Close's shortcut reaches the window with or without a menu bar.
    EXPECT_TRUE(row.menuBar || window->actions().contains(FileClose()));
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
  }
}

// With a dialog in front, a menu's command without a target there is off.
TEST_F(ProgramWindowsTest, ADialogInFrontOffersNoEditOrToolbarCommand) {
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));
  app->Opening();
  auto* about = new wndAbout();
  about->Show(QString(), false);
  QApplication::setActiveWindow(about);
  app->MenuBar().Prepare();
  for (const char* off : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear",
                          "EditSelectAll", "ViewToolbarView", "ViewHideShowToolbar",
                          "ViewCustomizeToolbar", "WindowZoom", "WindowMinimize"})
    EXPECT_FALSE(app->MenuBar().FindItem(off)->Enabled()) << off;
  EXPECT_TRUE(FileClose()->Enabled());
  about->close();
}

}  // namespace
