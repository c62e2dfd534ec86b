#include <gtest/gtest.h>

#include <QMenuBar>
#include <QSet>

#include "app/AppTestBed.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "support/ProgramWindows.h"
#include "ui/windows/wndAbout.h"

namespace {

class ProgramWindowsTest : public AppTestBed {};

// Every window of the program as it shows: a menu bar only where its
// commands act on the window, a maximise button only where it can grow, and
// the menus' keyboard commands everywhere. The list holds every window and
// pane class of the sources.
TEST_F(ProgramWindowsTest, OnlyWindowsTheMenusActOnShowAMenuBarAndFixedOnesCannotBeMaximised) {
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));
  app->Opening();
  QSet<QString> shown;
  for (const ProgramWindows::Window& row : ProgramWindows::All()) {
    SCOPED_TRACE(row.name);
    QPointer<WindowTQR> window = row.open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->findChild<QMenuBar*>() != nullptr, row.menuBar);
    EXPECT_EQ(window->ResizeableTQR(), !row.fixedSize);
    EXPECT_EQ(window->HasMaximizeBoxTQR(), !row.fixedSize);
    EXPECT_TRUE(window->isVisible());
    // Close's shortcut reaches the window with or without a menu bar.
    EXPECT_TRUE(row.menuBar || window->actions().contains(FileClose()));
    shown += ProgramWindows::ClassesShownBy(window);
    for (QWidget* open : QApplication::topLevelWidgets())
      if (open->isVisible()) open->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  const QSet<QString> sources = ProgramWindows::ClassesInSources();
  ASSERT_TRUE(sources.contains(QStringLiteral("ccDebugSettings")));
  QStringList missing;
  for (const QString& name : sources)
    if (!shown.contains(name)) missing << name;
  EXPECT_TRUE(missing.isEmpty()) << "not in the program's window list: "
                                 << missing.join(", ").toStdString();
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
