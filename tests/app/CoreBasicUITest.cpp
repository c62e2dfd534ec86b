/*
 * Exercises the helpers of CoreBasicUI from outside and judges them by return values, by the state
 * of real Qt objects, or by what the platform was asked to do. Tests that reach the platform build
 * a SimulatedPlatform first, make the call, then read the requests it recorded. The registered
 * window openers and the application palette are shared by the whole process, so the tests that
 * change them also put them back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include "app/CoreBasicUI.h"
#include "app/ExtensionGraphics.h"
#include "base/RuntimeException.h"
#include "foundation/QtPrinters.h"
#include "io/FolderItemExtension.h"
#include "platform/SimulatedPlatform.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/wndAbout.h"

namespace {

TEST(CoreBasicUITest, MsgDialogTurnsThePressedButtonIntoANumber) {
  SimulatedPlatform platform;
  // Cancel and None both give 0, so a caller cannot tell a cancelled dialog from one that ended
  // without a button.
  const std::pair<DialogButton, int> rows[] = {{DialogButton::Action, 1},
                                               {DialogButton::Alternate, -1},
                                               {DialogButton::Cancel, 0},
                                               {DialogButton::None, 0}};
  for (const auto& [pressed, expected] : rows) {
    // The list is replaced, not extended, so each round starts with one answer and cannot take one
    // left over from the round before.
    platform.dialogs->dialogAnswers = {pressed};
    EXPECT_EQ(CoreBasicUI::MsgDialogTQR(MessageDialogIcon::kCaution, "Download This Update?",
                                        "Review it first.", true, "Download Anyway", true, "Cancel",
                                        false, "No"),
              expected);
  }
  // A fatal check, because last() below needs a list that is not empty.
  ASSERT_EQ(platform.dialogs->dialogs.size(), 4);
  const MessageDialogRequest& shown = platform.dialogs->dialogs.last();
  EXPECT_EQ(shown.icon, MessageDialogIcon::kCaution);
  EXPECT_EQ(shown.message, "Download This Update?");
  EXPECT_EQ(shown.explanation, "Review it first.");
  // The call passes its buttons in the order action, cancel, alternate, each as a visible flag
  // followed by a caption.
  EXPECT_TRUE(shown.action.visible);
  EXPECT_EQ(shown.action.caption, "Download Anyway");
  EXPECT_TRUE(shown.cancel.visible);
  EXPECT_EQ(shown.cancel.caption, "Cancel");
  EXPECT_FALSE(shown.alternate.visible);
  EXPECT_EQ(shown.alternate.caption, "No");  // kept although the button is hidden
}

TEST(CoreBasicUITest, RemoveMenuItemTakesOnlyThatVeryItemFromTheMenuItself) {
  QMenu menu;
  // Equal captions make a search by text pick the wrong action: only a comparison of pointers
  // removes the second and keeps the first.
  QAction* keep = menu.addAction("Same Caption");
  QAction* remove = menu.addAction("Same Caption");
  QMenu* sub = menu.addMenu("Sub");
  QAction* inSub = sub->addAction("Nested");
  // Qt lets one action sit in several menus. Removing it from the outer menu must neither take it
  // out of the submenu nor delete it, which the check of the submenu's list shows.
  sub->addAction(remove);

  CoreBasicUI::RemoveMenuItemTQR(&menu, remove);
  EXPECT_EQ(menu.actions(), (QList<QAction*>{keep, sub->menuAction()}));
  EXPECT_EQ(sub->actions(), (QList<QAction*>{inSub, remove}));

  CoreBasicUI::RemoveMenuItemTQR(&menu, inSub);  // grandchildren are not searched
  CoreBasicUI::RemoveMenuItemTQR(&menu, nullptr);
  EXPECT_EQ(menu.actions().size(), 2);
  EXPECT_EQ(sub->actions().size(), 2);
  // A null item is ignored, but a null menu raises an exception.
  EXPECT_THROW(CoreBasicUI::RemoveMenuItemTQR(nullptr, keep), NilObjectException);
}

// Only the window's top left corner decides, on a half-open range. On a screen of 800 by 600 at
// 0,0 the corner 799,599 is inside, although nearly all of the window hangs outside, while 800,0
// is not. A corner at -1,10 is outside too, although most of the window overlaps the screen.
TEST(CoreBasicUITest, ScreenHoldsTheCornerOnItsLeftAndTopEdgesButNotOnItsRightAndBottom) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // With a second screen, a corner just past the edge of the first could lie on the other one, and
  // the rows expecting null would not hold.
  ASSERT_EQ(QGuiApplication::screens().size(), 1);
  const QRect b = screen->geometry();
  struct Row {
    QPoint corner;
    bool onScreen;
  } rows[] = {
      {b.topLeft(), true},
      {QPoint(b.left() + b.width() - 1, b.top() + b.height() - 1), true},
      {QPoint(b.left() + b.width(), b.top()), false},
      {QPoint(b.left(), b.top() + b.height()), false},
      {QPoint(b.left() - 1, b.top() + 10), false},
      {QPoint(b.left() + 10, b.top() - 1), false},
  };
  for (const Row& row : rows) {
    QWidget window;
    window.setGeometry(QRect(row.corner, QSize(300, 200)));
    EXPECT_EQ(CoreBasicUI::ScreenTQR(&window), row.onScreen ? screen : nullptr)
        << row.corner.x() << "," << row.corner.y();
  }
  EXPECT_THROW(CoreBasicUI::ScreenTQR(nullptr), NilObjectException);
}

TEST(CoreBasicUITest, AboutWindowIsShownOnceAndBroughtBack) {
  SimulatedPlatform platform;
  // Searches afresh at each call, so that the checks see the windows as they are then.
  auto aboutWindows = [] {
    QList<wndAbout*> found;
    for (QWidget* w : Windowing::ApplicationWindows())
      if (auto* about = qobject_cast<wndAbout*>(w)) found << about;
    return found;
  };
  CoreBasicUI::ShowAboutWindow();
  ASSERT_EQ(aboutWindows().size(), 1);
  // A QPointer turns null when its object is destroyed, which lets the last check prove the
  // deletion without touching a dead window.
  QPointer<wndAbout> first = aboutWindows().first();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->AnimationStyle(), 4);  // style 1: the utility window behaviour

  // Hiding is not closing: the next call must show this same object again instead of making
  // another.
  first->hide();
  CoreBasicUI::ShowAboutWindow();
  ASSERT_EQ(aboutWindows().size(), 1);
  EXPECT_EQ(aboutWindows().first(), first.data());
  EXPECT_TRUE(first->isVisible());

  first->close();
  EXPECT_TRUE(aboutWindows().isEmpty());
  // No event loop is running here, so a deferred deletion has to be delivered by hand before the
  // pointer can be checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
}

// The shell shows every message: a modal box through the platform's box, a
// sheet or a window that is not modal through the window the start-up
// registered, or, before that, the platform's box too.
TEST(CoreBasicUITest, MessagesReachThePlatformsBoxOrTheRegisteredWindow) {
  SimulatedPlatform platform;
  QStringList windows;
  // The opener holds a reference to the local list, so it must be unregistered before this test
  // returns. The flags arrive in the text as 0 or 1.
  CoreBasicUI::windowOpeners().showMsgBoxWindow = [&windows](const QString& text, bool quotes,
                                                             bool modal, bool sheet, QWidget*) {
    windows << QStringLiteral("%1 %2 %3 %4").arg(text).arg(quotes).arg(modal).arg(sheet);
  };
  QWidget parent;
  CoreBasicUI::MsgBoxTQR("Can't\n\nsay", true, true, false, nullptr);
  // A sheet needs a parent to hang on. Without one this modal message goes to the platform's box,
  // while the same call with a parent reaches the registered window.
  CoreBasicUI::MsgBoxTQR("Sheet without a parent", false, true, true, nullptr);
  CoreBasicUI::MsgBoxTQR("Sheet", false, true, true, &parent);
  CoreBasicUI::MsgBoxTQR("Plain", true, false, false, nullptr);
  // With the quotes flag set, an apostrophe comes out as a double quotation mark, and line breaks
  // stay as they are.
  EXPECT_EQ(platform.messageBox->Shown(), (QStringList{"Can\"t\n\nsay", "Sheet without a parent"}));
  EXPECT_EQ(windows, (QStringList{"Sheet 0 1 1", "Plain 1 0 0"}));

  CoreBasicUI::ResetWindowOpeners();
  // Not modal, so it would go to the window above; with the openers reset it falls back to the
  // platform's box.
  CoreBasicUI::MsgBoxTQR("Don't lose me", true, false, false, nullptr);
  EXPECT_EQ(platform.messageBox->Shown().last(), "Don\"t lose me");
}

TEST(CoreBasicUITest, ColoursFollowTheCurrentPalette) {
  const QPalette saved = QApplication::palette();
  QPalette palette = saved;
  // The three colours differ, so a helper reading the wrong group or role is caught. The last also
  // has an alpha of 128, which must survive.
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30));
  palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(40, 50, 60));
  palette.setColor(QPalette::Active, QPalette::PlaceholderText, QColor(70, 80, 90, 128));
  QApplication::setPalette(palette);
  EXPECT_EQ(CoreBasicUI::DarkHighlightColor(), QColor(10, 20, 30));
  EXPECT_EQ(CoreBasicUI::InactiveHighlightColor(), QColor(40, 50, 60));
  EXPECT_EQ(CoreBasicUI::SecondaryLabelColor(), QColor(70, 80, 90, 128));
  // The checks above do not end the test when they fail, so this line is still reached and later
  // tests get the old palette.
  QApplication::setPalette(saved);
}

TEST(CoreBasicUITest, IconOfAMissingFileIsTheFallbackItself) {
  QTemporaryDir dir;
  const FolderItem missing(dir.filePath("missing.app"));
  QPixmap square(16, 16);
  square.fill(Qt::red);
  const PictureTQRRef fallback = std::make_shared<PictureTQR>(square, QPixmap());
  // Compares shared pointers, so the very same picture must come back, not an equal copy.
  EXPECT_EQ(CoreBasicUI::IconRetinaTQR(missing, 16, fallback), fallback);
  EXPECT_EQ(CoreBasicUI::IconRetinaTQR(missing, 16, nullptr), nullptr);
  // An item without a path is an error even when a fallback is offered, unlike a path where no
  // file exists.
  EXPECT_THROW(CoreBasicUI::IconRetinaTQR(FolderItem(), 16, fallback), NilObjectException);
}

TEST(CoreBasicUITest, IconOfAnExistingFileComesInBothSizes) {
  QTemporaryDir dir;
  const FolderItem folder(dir.path());
  // Whether a folder has an icon depends on the desktop's theme, so the test is skipped where
  // there is none.
  if (FolderItemExtension::IconTQR(folder, 16).isNull())
    GTEST_SKIP() << "no file icons on this desktop";
  const PictureTQRRef icon = CoreBasicUI::IconRetinaTQR(folder, 16, nullptr);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Pic->size(), QSize(16, 16));
  EXPECT_EQ(icon->Pic2x->size(), QSize(32, 32));
  EXPECT_EQ(ExtensionGraphics::HorizontalResolutionTQR(*icon->Pic), 72.0);
}

TEST(CoreBasicUITest, ActivatingTheApplicationAsksThePlatform) {
  SimulatedPlatform platform;
  CoreBasicUI::ActivateApplication();
  // Comparing the whole list also proves that the platform is asked just once.
  EXPECT_EQ(platform.activation->calls, QStringList{"ActivateIgnoringOtherApps"});
}

}  // namespace
