// The rating prompt: its 14-day schedule on the manual clock, the day count,
// and what each of its buttons records.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <ctime>

#include "foundation/ServiceUrl.h"
#include "services/RatingPrompt.h"
#include "services/ServicesTestSupport.h"
#include "services/wndRate.h"

namespace {

// Checks when the rating prompt appears, which day count it shows and what each way of answering
// it leaves in the preferences. Two plain tests call the date rules with fixed inputs. The fixture
// tests store dates and flags, run the start-up check through Ask and look at the window it opens,
// the stored values and the recorded browser calls. Time moves only when a test advances or
// replaces the manual clock, and a shown prompt stores its own time, which holds back the next
// one. Tests that loop over cases therefore reset the stored state before each case.
QDateTime At(const char* iso) { return QDateTime::fromString(iso, Qt::ISODate); }

// A key pressed in the window while it is the active one.
void Press(QWidget* window, Qt::Key key) {
  // keyClick delivers to exactly the widget it is given, so the key goes to the one with focus, as
  // real typing would, and to the window itself when nothing has focus.
  QApplication::setActiveWindow(window);
  QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, key);
}

// The process's zone for one test; the one before it comes back after it.
class ProcessZone {
 public:
  // The old value is read in the initialisers, before the body overwrites it.
  explicit ProcessZone(const char* zone)
      : mHad(qEnvironmentVariableIsSet("TZ")), mBefore(qgetenv("TZ")) {
    // The C library keeps the zone it last read, so changing the variable needs tzset to take
    // effect, here and again in the destructor.
    qputenv("TZ", zone);
    ::tzset();
  }
  ~ProcessZone() {
    // An unset TZ and an empty one can mean different zones, so a variable that was not there is
    // removed rather than set to an empty text.
    if (mHad)
      qputenv("TZ", mBefore);
    else
      qunsetenv("TZ");
    ::tzset();
  }
  // A copy would restore the variable a second time, possibly while another zone is meant to be in
  // force.
  ProcessZone(const ProcessZone&) = delete;
  ProcessZone& operator=(const ProcessZone&) = delete;

 private:
  bool mHad;
  QByteArray mBefore;
};

// Adds to the services fixture the steps these tests share: reading the manual clock, storing
// dates and flags, and running the start-up check.
class RatingPromptTest : public ServicesTest {
 protected:
  QDateTime Now() const { return clock->CurrentDateTime(); }
  void SetDate(const QString& key, const QDateTime& value) {
    CorePreferences::SetPrefsValue(key, value);
  }
  void SetFlag(const char* key) { CorePreferences::SetPrefsValue(QString(key), true, false, {}); }
  // The schedule test as the start-up runs it; the prompt shown, or null.
  wndRate* Ask() {
    // The result is found among the visible windows, so a prompt left open by an earlier call
    // would be returned too. Close it before asking again.
    CoreBasicUI::AskToRate();
    const QList<wndRate*> open = Open<wndRate>();
    EXPECT_LE(open.size(), 1);
    return open.isEmpty() ? nullptr : open.first();
  }
};

// Across a clock change, 14 days on the wall clock of base's zone are an
// hour more or less than 14 x 24 hours.
TEST(RatingPromptRules, DueOnlyStrictlyAfterFourteenDaysComparedByInstant) {
  const QDateTime base = At("2026-03-01T09:00:00+01:00");
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  // Summer time begins on 29 March 2026 and ends on 25 October.
  const QDateTime spring(QDate(2026, 3, 20), QTime(9, 0), berlin);
  const QDateTime autumn(QDate(2026, 10, 20), QTime(9, 0), berlin);
  struct Row {
    const char* what;
    QDateTime base;
    QDateTime now;
    bool due;
  };
  // The wait is 14 x 86,400 = 1,209,600 seconds and must be exceeded by a whole second, so half a
  // second more is not enough. In spring, 9:00 on 20 March to 9:00 on 3 April lasts only 1,206,000
  // seconds, so one second after that is still 3,599 seconds short.
  const Row rows[] = {
      {"exactly 14 days", base, base.addSecs(1'209'600), false},
      {"one second later", base, base.addSecs(1'209'601), true},
      {"half a second later", base, base.addMSecs(1'209'600'500), false},
      {"the same instant in another zone", base, At("2026-03-15T08:00:00Z"), false},
      {"a second later in another zone", base, At("2026-03-15T13:00:01+05:00"), true},
      {"a base in the future", base, base.addDays(-30), false},
      {"spring: the same wall-clock time 14 days later, and a second", spring,
       spring.addSecs(1'206'001), false},
      {"spring: exactly 14 x 24 hours", spring, spring.addSecs(1'209'600), false},
      {"spring: a second after 14 x 24 hours", spring, spring.addSecs(1'209'601), true},
      {"autumn: a second after 14 x 24 hours", autumn, autumn.addSecs(1'209'601), true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(RatingPrompt::IsDue(row.now, row.base), row.due) << row.what;
  EXPECT_FALSE(RatingPrompt::IsDue(base.addYears(1), QDateTime())) << "no base, never due";
}

TEST(RatingPromptRules, TheDayCountIsWholeDaysBetweenWallClockReadings) {
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  struct Row {
    const char* what;
    QDateTime firstUse;
    QDateTime now;
    qint64 days;
  };
  // Neither calendar dates nor elapsed time alone gives these numbers. From 1 May 23:00 to 16 May
  // 22:00 the date moves by 15, but only 14 full days have passed. From 20 March 9:00 to 4 April
  // 9:00 an hour is lost to summer time, yet the clock readings are 15 days apart.
  const Row rows[] = {
      {"18 days and 23 hours", At("2026-03-01T09:00:00+01:00"), At("2026-03-20T08:00:00+01:00"),
       18},
      {"23:00 to 22:00 fifteen days later", At("2026-05-01T23:00:00+02:00"),
       At("2026-05-16T22:00:00+02:00"), 14},
      {"across the change to summer time", QDateTime(QDate(2026, 3, 20), QTime(9, 0), berlin),
       QDateTime(QDate(2026, 4, 4), QTime(9, 0), berlin), 15},
      {"a first use in the future", At("2026-05-10T09:00:00Z"), At("2026-05-01T09:00:00Z"), -9},
      {"no first use", QDateTime(), At("2026-05-01T09:00:00Z"), 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(RatingPrompt::DaysInUse(row.now, row.firstUse), row.days) << row.what;
}

TEST_F(RatingPromptTest, TheFirstLaunchAsksNothing) {
  EXPECT_EQ(Ask(), nullptr);
  EXPECT_EQ(Stored("AppStoreRateLastAsk"), nullptr);
}

TEST_F(RatingPromptTest, ThePromptComesOneSecondAfterFourteenDaysFromTheFirstUse) {
  SetDate(CorePreferences::kFirstUseKey, Now().addDays(-14));
  EXPECT_EQ(Ask(), nullptr);
  // A check that shows nothing must not store a time, or each launch would start the wait again.
  EXPECT_EQ(Stored("AppStoreRateLastAsk"), nullptr);

  clock->Advance(1000);
  wndRate* window = Ask();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->lblBigInfo()->text(),
            "If you enjoy using Lumetra 6, would you mind taking a moment to rate it? It won't "
            "take more than a minute. Thanks for your support!");
  EXPECT_EQ(window->lblSmallInfo()->text(), "You have been using Lumetra 6 for 14 days.");
  EXPECT_EQ(window->size(), QSize(500, 205));
  // Showing the prompt is what records the time, before any button is pressed.
  EXPECT_EQ(CorePreferences::GetPrefsDateValue("AppStoreRateLastAsk", {}, {}).toSecsSinceEpoch(),
            Now().toSecsSinceEpoch());
}

TEST_F(RatingPromptTest, TheLastPromptNotTheFirstUseSetsTheSchedule) {
  SetDate(CorePreferences::kFirstUseKey, Now().addDays(-100));
  SetDate("AppStoreRateLastAsk", Now().addDays(-3));
  // By the first use, 100 days back, the prompt would be due; the last prompt, 3 days back,
  // overrules it.
  EXPECT_EQ(Ask(), nullptr);
  // Written in another zone: compared by instant.
  SetDate("AppStoreRateLastAsk", Now().addDays(-14).addSecs(-1).toOffsetFromUtc(-8 * 3600));
  wndRate* window = Ask();
  ASSERT_NE(window, nullptr);
  // The text still counts from the first use, although the schedule ran from the last prompt.
  EXPECT_EQ(window->lblSmallInfo()->text(), "You have been using Lumetra 6 for 100 days.");
}

// The last prompt as this program stores it, and in the older forms read on
// the local clock, in a zone whose clocks go forward within the 14 days.
TEST_F(RatingPromptTest, AClockChangeWithinTheWaitNeitherHastensNorDelaysThePrompt) {
  // Must be set before the stored values are read, since two of the rows carry no zone and take
  // the process's own.
  const ProcessZone zone("Europe/Berlin");
  const QDateTime base(QDate(2026, 3, 20), QTime(9, 0), QTimeZone("Europe/Berlin"));
  ASSERT_EQ(base.offsetFromUtc(), 3600);
  SetDate(CorePreferences::kFirstUseKey, base.addDays(-100));
  struct Row {
    const char* what;
    PlistRef stored;
  };
  // All three rows name the same instant, 9:00 on 20 March at +01:00.
  const Row rows[] = {
      {"a time stamp", PlistValue::NewString("2026-03-20T09:00:00+01:00")},
      {"a date and time on the local clock", PlistValue::NewString("2026-03-20 09:00:00")},
      {"seconds since 1904 on the local clock", PlistValue::NewReal(3'856'842'000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Also replaces the time that the previous row's prompt stored.
    Seed("AppStoreRateLastAsk", row.stored);
    ASSERT_EQ(CorePreferences::GetPrefsDateValue("AppStoreRateLastAsk", {}, {}), base);
    // The same wall-clock time 14 days on is an hour short of the wait.
    Scheduler::ManualClock& later = Scheduler::UseManualClock(base.addSecs(1'206'001));
    EXPECT_EQ(Ask(), nullptr);
    // 1,206,001 + 3,600 = 1,209,601 seconds since the last prompt, one more than the wait.
    later.Advance(3'600'000);
    wndRate* window = Ask();
    ASSERT_NE(window, nullptr);
    window->close();
    CloseAll();
  }
}

TEST_F(RatingPromptTest, EitherFlagEndsTheSchedule) {
  // 30 days would be due without a flag, so the flag alone keeps the prompt away.
  SetDate(CorePreferences::kFirstUseKey, Now().addDays(-30));
  for (const char* flag : {"HasRated", "AppStoreRateDontAskAgain"}) {
    SCOPED_TRACE(flag);
    // Both flags are cleared first so that each is tested on its own.
    CorePreferences::SetPrefsValue("HasRated", false, true, {});
    CorePreferences::SetPrefsValue("AppStoreRateDontAskAgain", false, true, {});
    SetFlag(flag);
    EXPECT_EQ(Ask(), nullptr);
    EXPECT_EQ(Stored("AppStoreRateLastAsk"), nullptr);
  }
}

TEST_F(RatingPromptTest, EachButtonRecordsItsAnswerAndClosesTheWindow) {
  const QString review =
      ServiceUrl::MakerServiceURL("/products/review.php").toString() + "?family_sku=lumetra";
  ASSERT_TRUE(review.startsWith("https://"));
  struct Row {
    const char* what;
    std::function<void(wndRate*)> answer;
    bool hasRated;
    bool dontAsk;
    QStringList opened;
  };
  // Return acts as the Rate button does. Not Now, Escape, File > Close and the close button all
  // leave both flags unset, so the prompt may come again after another wait.
  const Row rows[] = {
      {"Rate",
       [](wndRate* w) { QTest::mouseClick(w->btnRate(), Qt::LeftButton); },
       true,
       false,
       {"OpenURL " + review}},
      {"Return", [](wndRate* w) { Press(w, Qt::Key_Return); }, true, false, {"OpenURL " + review}},
      {"Don't Ask Again",
       [](wndRate* w) { QTest::mouseClick(w->btnDontAskAgain(), Qt::LeftButton); },
       false,
       true,
       {}},
      {"Not Now",
       [](wndRate* w) { QTest::mouseClick(w->btnNotNow(), Qt::LeftButton); },
       false,
       false,
       {}},
      {"Escape", [](wndRate* w) { Press(w, Qt::Key_Escape); }, false, false, {}},
      {"File > Close",
       [](wndRate* w) { EXPECT_TRUE(w->HandleMenuItem("FileClose")); },
       false,
       false,
       {}},
      {"close button", [](wndRate* w) { w->close(); }, false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CorePreferences::SetPrefsValue("HasRated", false, true, {});
    CorePreferences::SetPrefsValue("AppStoreRateDontAskAgain", false, true, {});
    // The clock stands still in this loop, so the time stored by the previous row's prompt would
    // block this one. An empty date lets the first use, 20 days back, decide again.
    CorePreferences::SetPrefsValue("AppStoreRateLastAsk", QDateTime());
    SetDate(CorePreferences::kFirstUseKey, Now().addDays(-20));
    browser->calls.clear();
    wndRate* window = Ask();
    ASSERT_NE(window, nullptr);
    row.answer(window);
    // Carries out deletions the window has put off until the event loop runs, before the next row
    // opens another.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Open<wndRate>().isEmpty());
    EXPECT_EQ(browser->calls, row.opened);
    EXPECT_EQ(CorePreferences::GetPrefsBoolValue("HasRated", {}, false), row.hasRated);
    EXPECT_EQ(CorePreferences::GetPrefsBoolValue("AppStoreRateDontAskAgain", {}, false),
              row.dontAsk);
    // The next launch soon after asks nothing.
    EXPECT_EQ(Ask(), nullptr);
  }
}

TEST_F(RatingPromptTest, DamagedOrFutureFirstUseDatesNeitherCrashNorPromptEarly) {
  // A first use in the future is not due.
  SetDate(CorePreferences::kFirstUseKey, Now().addDays(60));
  EXPECT_EQ(Ask(), nullptr);
  // With a due last prompt it still opens, counting the days as they fall.
  SetDate("AppStoreRateLastAsk", Now().addDays(-15));
  wndRate* window = Ask();
  ASSERT_NE(window, nullptr);
  // The count is not cut off at zero: a first use 60 days ahead shows as -60.
  EXPECT_EQ(window->lblSmallInfo()->text(), "You have been using Lumetra 6 for -60 days.");
  window->close();

  // A first-use text that is no date: no base, nothing shown.
  CorePreferences::SetPrefsValue("AppStoreRateLastAsk", QDateTime());
  Seed(CorePreferences::kFirstUseKey, PlistValue::NewString("not a date"));
  EXPECT_EQ(Ask(), nullptr);
  // Due by its last prompt, the window opens and counts from today.
  SetDate("AppStoreRateLastAsk", Now().addDays(-15));
  window = Ask();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->lblSmallInfo()->text(), "You have been using Lumetra 6 for 0 days.");
  QTest::mouseClick(window->btnDontAskAgain(), Qt::LeftButton);
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("AppStoreRateDontAskAgain", {}, false));
}

}  // namespace
