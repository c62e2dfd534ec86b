/*
 * Starts the application on a test bed with the first-launch flag stored as false, which makes the
 * welcome window open, and checks that window as a user meets it. The fixture keeps the window in
 * welcome, and the tests read its texts and icon, press keys, click Settings and measure its
 * position. Closing is judged by counting open windows after pending deletions have been
 * delivered.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

#include "app/AppTestBed.h"
#include "app/CoreWhiteLabel.h"
#include "display/FinderPermissionTestSupport.h"
#include "support/ApplicationFonts.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/windows/wndFirstLaunch.h"
#include "ui/windows/wndPreferences.h"

namespace {

class wndFirstLaunchTest : public AppTestBed {
 protected:
  void SetUp() override {
    AppTestBed::SetUp();
    // Stored before Opening, which shows the window on the strength of it; the assertion below
    // fails every test early if it did not.
    Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(false));
    app->Opening();
    welcome = Windowing::FirstOpenWindow<wndFirstLaunch>();
    ASSERT_NE(welcome, nullptr);
  }
  void TearDown() override {
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }
  // Delivers pending deleteLater calls for all objects at once, as no event loop runs between a
  // test's steps to do it.
  void Gone() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  wndFirstLaunch* welcome = nullptr;
};

TEST_F(wndFirstLaunchTest, ItNamesThisSystemsHotKeyAndShowsTheIconInBothResolutions) {
  EXPECT_EQ(welcome->windowTitle(), "Welcome to Lumetra");
  EXPECT_EQ(welcome->lblBigInfo->text(), "Welcome to Lumetra");
  EXPECT_EQ(
      welcome->lblHelp->text(),
      "Choose a display and resolution from the display icon in your system tray. Resolutions "
      "needing confirmation automatically revert if you don\u2019t keep them.\n\nOpen "
      "Settings to customize your menu and login options. Press Ctrl+Alt+Shift+K if the "
      "system tray is crowded.");
  EXPECT_EQ(welcome->btnSettings->text(), "Settings\u2026");
  const PictureTQRRef icon = welcome->cvsAppIcon->BackdropTQR();
  ASSERT_TRUE(icon && icon->Pic && icon->Pic2x);
  EXPECT_EQ(icon->Pic->size(), QSize(128, 128));
  EXPECT_EQ(icon->Pic2x->size(), QSize(256, 256));
}

TEST_F(wndFirstLaunchTest, ReturnGetsStartedAndEscapePressesNeitherButton) {
  QTest::keyClick(welcome, Qt::Key_Escape);
  Gone();
  ASSERT_EQ(OpenWindows<wndFirstLaunch>(), 1);
  QTest::keyClick(welcome, Qt::Key_Return);
  Gone();
  EXPECT_EQ(OpenWindows<wndFirstLaunch>(), 0);
  EXPECT_EQ(OpenWindows<wndPreferences>(), 0);
}

TEST_F(wndFirstLaunchTest, SettingsClosesItAndBringsTheOneSettingsWindow) {
  CoreWhiteLabel::ShowPreferencesWindow();
  wndPreferences* settings = Windowing::FirstOpenWindow<wndPreferences>();
  // Page 1 is chosen first so that the last check can tell this window, brought forward as it was,
  // from one reset to General.
  settings->ChangeTitle(1, false);
  welcome->btnSettings->click();
  Gone();
  EXPECT_EQ(OpenWindows<wndFirstLaunch>(), 0);
  EXPECT_EQ(OpenWindows<wndPreferences>(), 1);
  EXPECT_EQ(settings->panMain->currentIndex(), 1);
}

// Centred on the main screen's free area as the opener shows it, also at a
// font that grows it to its text as it shows; not left where nothing placed it.
TEST_F(wndFirstLaunchTest, ItOpensCentredOnTheMainScreenAsItsTextSizedIt) {
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  const auto expectCentred = [&](const wndFirstLaunch* window) {
    const QPoint shown = window->geometry().center();
    // QRect::center rounds down, so a width of 480 at x 0 gives 239, not 239.5. One pixel over
    // both axes together is allowed for that.
    EXPECT_LE((shown - centre).manhattanLength(), 1)
        << "at " << shown.x() << ", " << shown.y() << " for " << window->width() << " x "
        << window->height();
  };
  expectCentred(welcome);
  welcome->close();
  AtEachApplicationFont({11, 14, 20}, [&](const QFont&) {
    // A new window for each font, taken through filling and then showing, so that its size and
    // place come from the font then in force.
    auto* window = new wndFirstLaunch();
    window->ConfigureControls();
    window->Show(QString(), false);
    expectCentred(window);
    window->close();
  });
}

}  // namespace
