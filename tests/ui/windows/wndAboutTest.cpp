#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "foundation/Scheduler.h"
#include "ui/windowing/WindowList.h"
#include "ui/windows/wndAbout.h"

namespace {

class AboutTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const QPointer<QObject>& window : WindowList::Windows()) delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Scheduler::UseSystemClock();
  }

  static QList<wndAbout*> OpenAbouts() {
    QList<wndAbout*> found;
    for (const QPointer<QObject>& window : WindowList::Windows())
      if (auto* about = qobject_cast<wndAbout*>(window.data()); about && about->isVisible())
        found << about;
    return found;
  }
};

TEST_F(AboutTest, OpeningFillsTheLabelsWithTheYearOfTheClock) {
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
  Scheduler::UseManualClock(QDateTime(QDate(2032, 1, 1), QTime(1, 0)));
  wndAbout::ShowShared();
  ASSERT_EQ(OpenAbouts(), QList<wndAbout*>{first});
  EXPECT_TRUE(first->lblCopyright()->text().contains(QStringLiteral("2031")));

  first->close();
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
  SetApplicationMenuBar(nullptr);
}

TEST(AboutCopyrightTest, EveryMarkerBecomesTheYearInFourDigits) {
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
