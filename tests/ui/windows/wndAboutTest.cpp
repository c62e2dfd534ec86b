#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "base/Scheduler.h"
#include "ui/windowing/WindowList.h"
#include "ui/windows/wndAbout.h"

namespace {

class AboutTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // An entry whose window is already gone yields null, and deleting null does nothing.
    for (const QPointer<QObject>& window : WindowList::Windows()) delete window.data();
    // No event loop runs here, so pending deleteLater requests are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Scheduler::UseSystemClock();
    QApplication::setFont(savedFont);
  }

  // Visibility decides what counts as open, because a closed window can stay listed until its
  // deferred deletion. Entries already dead fail the cast and are skipped.
  static QList<wndAbout*> OpenAbouts() {
    QList<wndAbout*> found;
    for (const QPointer<QObject>& window : WindowList::Windows())
      if (auto* about = qobject_cast<wndAbout*>(window.data()); about && about->isVisible())
        found << about;
    return found;
  }

  // Initialised when the fixture is constructed, before the test body can change the application
  // font.
  const QFont savedFont = QApplication::font();
};

TEST_F(AboutTest, OpeningFillsTheLabelsWithTheYearOfTheClock) {
  // Local time, one hour before the new year: at UTC-5 a year taken from UTC would already read
  // 2032.
  Scheduler::UseManualClock(QDateTime(QDate(2031, 12, 31), QTime(23, 0)));
  wndAbout::ShowShared();
  ASSERT_EQ(OpenAbouts().size(), 1);
  wndAbout* about = OpenAbouts().first();
  EXPECT_EQ(about->lblAppName()->text(), QStringLiteral("Lumetra 6"));
  EXPECT_EQ(about->lblAppVersion()->text(), QStringLiteral("Version 6.0.2"));
  EXPECT_EQ(about->lblAppInfo()->text(),
            QStringLiteral("Choose precise display resolutions, refresh rates and HiDPI "
                           "scaling from the system tray."));
  EXPECT_TRUE(about->lblCopyright()->text().contains(QStringLiteral("2031 Tesmer Software, Inc.")));
  EXPECT_FALSE(about->IncludeInWindowMenu);
  // Style 1 reads back as the native behaviour it set.
  EXPECT_EQ(about->AnimationStyle(), 4);
  EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(AboutTest, ChosenAgainTheOpenWindowComesBackUnchanged) {
  Scheduler::UseManualClock(QDateTime(QDate(2031, 12, 31), QTime(23, 0)));
  wndAbout::ShowShared();
  wndAbout* first = OpenAbouts().first();
  // Two hours on, in the next year: the label still reading 2031 shows that the second call did
  // not refill it.
  Scheduler::UseManualClock(QDateTime(QDate(2032, 1, 1), QTime(1, 0)));
  wndAbout::ShowShared();
  ASSERT_EQ(OpenAbouts(), QList<wndAbout*>{first});
  EXPECT_TRUE(first->lblCopyright()->text().contains(QStringLiteral("2031")));

  first->close();
  // Once the deletion is delivered, first must not be used again; the next ShowShared fills its
  // labels from the 2032 clock.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  wndAbout::ShowShared();
  ASSERT_EQ(OpenAbouts().size(), 1);
  EXPECT_TRUE(OpenAbouts().first()->lblCopyright()->text().contains(QStringLiteral("2032")));
}

TEST_F(AboutTest, EscapeClosesAndCountsAsHandledOtherKeysDoNot) {
  wndAbout::ShowShared();
  wndAbout* about = OpenAbouts().first();
  for (const QString& key : {QStringLiteral("\r"), QString(QChar(3)), QStringLiteral("a")})
    EXPECT_FALSE(about->KeyDown(key)) << key.toStdString();
  EXPECT_EQ(OpenAbouts().size(), 1);
  // Character 27 is Escape. The window must be hidden as soon as the call returns, since no events
  // are processed before the next check.
  EXPECT_TRUE(about->KeyDown(QString(QChar(27))));
  EXPECT_TRUE(OpenAbouts().isEmpty());
}

TEST_F(AboutTest, FileCloseIsItsOnlyWindowCommand) {
  MenuBarMain bar;
  SetApplicationMenuBar(&bar);
  wndAbout::ShowShared();
  wndAbout* about = OpenAbouts().first();
  for (MenuItemTQR* item : bar.AllItems()) item->Event_MenuBarSelected();
  about->Event_MenuBarSelected();
  EXPECT_TRUE(FileClose()->Enabled());
  EXPECT_FALSE(WindowMinimize()->Enabled());
  EXPECT_FALSE(WindowZoom()->Enabled());
  EXPECT_TRUE(about->HandleMenuItem(QStringLiteral("FileClose")));
  EXPECT_TRUE(OpenAbouts().isEmpty());
  // The bar is a local, so it is withdrawn before it is destroyed. An ASSERT added above would
  // return early and skip this.
  SetApplicationMenuBar(nullptr);
}

// Where the texts need no more room than designed, each label keeps its
// designed frame (the product label's inset by its margin) and the window its
// designed size: the height check reports a box taller than its text, it
// does not shrink it.
TEST_F(AboutTest, TextsThatFitKeepTheirDesignedFramesAndTheWindowItsSize) {
  wndAbout::ShowShared();
  ASSERT_EQ(OpenAbouts().size(), 1);
  wndAbout* about = OpenAbouts().first();
  const struct {
    const QLabel* label;
    QRect frame;
  } designed[] = {
      {about->lblAppName(), {24, 84, 236, 18}},
      {about->lblAppVersion(), {20, 109, 240, 14}},
      {about->lblAppInfo(), {20, 131, 240, 42}},
      {about->lblCopyright(), {20, 180, 240, 26}},
  };
  for (const auto& [label, frame] : designed) {
    // A wrapping label's height depends on its width; the others report theirs in the size hint. A
    // font needing more room stops the test here, with the label named, before any frame is
    // compared.
    const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                  : label->sizeHint().height();
    ASSERT_LE(needed, frame.height()) << label->objectName().toStdString() << " needs more room";
    // contentsRect is in the label's own coordinates, so adding its position gives the parent's. A
    // label at x 20, 240 wide with a left margin of 4, yields 24 and 236.
    EXPECT_EQ(label->contentsRect().translated(label->pos()), frame)
        << label->objectName().toStdString();
  }
  EXPECT_EQ(about->size(), QSize(284, 226));
}

// A larger font wraps the description onto more lines: each text takes the
// height it needs, the copyright moves below the description and the window
// grows to keep it inside.
TEST_F(AboutTest, WithALargerFontEachTextStaysBelowTheOneAboveInsideTheWindow) {
  for (const int points : {11, 14, 18}) {
    QFont font = savedFont;
    font.setPointSize(points);
    QApplication::setFont(font);
    wndAbout::ShowShared();
    ASSERT_EQ(OpenAbouts().size(), 1);
    wndAbout* about = OpenAbouts().first();
    const QLabel* labels[] = {about->lblAppName(), about->lblAppVersion(), about->lblAppInfo(),
                              about->lblCopyright()};
    // bottom() is the last row inside the label, so touching labels pass: y 109 and height 14 give
    // 122, below a next label at 123.
    for (int i = 0; i + 1 < 4; ++i)
      EXPECT_LT(labels[i]->geometry().bottom(), labels[i + 1]->y())
          << points << " pt: " << labels[i]->objectName().toStdString();
    // Each is as tall as its text at its width.
    for (const QLabel* label : labels)
      EXPECT_GE(label->height(), label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                            : label->sizeHint().height())
          << points << " pt: " << label->objectName().toStdString();
    const QWidget* content = about->lblCopyright()->parentWidget();
    // The designed margin under the copyright stays.
    EXPECT_LE(about->lblCopyright()->y() + about->lblCopyright()->height(), content->height() - 20)
        << points;
    EXPECT_TRUE(about->rect().contains(content->geometry())) << points;
    // An open window would be brought back as it is, so it has to go before the next size is
    // tried.
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(AboutCopyrightTest, EveryMarkerBecomesTheYearInFourDigits) {
  // The rows cover one marker, two, none, and a year below 1000, which is padded: 999 becomes
  // 0999.
  const struct {
    const char* copyright;
    int year;
    const char* shown;
  } rows[] = {
      {"\u00A9 [THIS_YEAR] Maker", 2026, "\u00A9 2026 Maker"},
      {"[THIS_YEAR]-[THIS_YEAR]", 2026, "2026-2026"},
      {"No marker", 2026, "No marker"},
      {"[THIS_YEAR]", 999, "0999"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(wndAbout::CopyrightForYear(QString::fromUtf8(row.copyright), row.year),
              QString::fromUtf8(row.shown))
        << row.copyright;
  EXPECT_TRUE(wndAbout::CopyrightText().contains(QStringLiteral("Tesmer Software, Inc.")));
}

}  // namespace
