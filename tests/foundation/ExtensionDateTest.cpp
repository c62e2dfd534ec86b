/*
 * Pins down how date stamps are written, parsed, shifted to another offset and shown to a user.
 * The parsing tests feed tables through one shared helper, which compares instant, wall-clock
 * reading and offset. The writing and parsing tests then meet in round trips, where a written
 * stamp is parsed again and must mean the same moment. Text that is no date yields an invalid
 * QDateTime, while an invalid date or an impossible argument handed to the other functions raises
 * an exception.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "base/RuntimeException.h"
#include "foundation/ExtensionDate.h"
#include "foundation/LocaleScope.h"
#include "foundation/QtPrinters.h"

using namespace ExtensionDate;

namespace {

// Passed explicitly as the local zone, so results don't depend on the machine's own setting. Its
// offset is 3600 seconds in winter and 7200 in summer, which exposes code that applies one fixed
// offset all year.
const QTimeZone kBerlin("Europe/Berlin");

// The milliseconds come last, after the zone, so that most rows can leave them out.
QDateTime At(int y, int mo, int d, int h, int mi, int s, const QTimeZone& zone, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), zone);
}

// Qt turns an invalid date into an empty string, which would leave a gap in the failure message,
// hence the word for it.
std::string Show(const QDateTime& date) {
  return date.isValid() ? date.toString(Qt::ISODateWithMs).toStdString() : "Nil";
}

struct ParseCase {
  const char* text;
  // A row written with {} gets a default-constructed QDateTime, which is invalid.
  QDateTime expected;  // invalid: Nil
};

// Each text must give the expected instant with the same wall-clock reading and
// offset, or Nil; Berlin stands in for the local zone.
void ExpectParses(std::initializer_list<ParseCase> cases) {
  for (const ParseCase& row : cases) {
    const QDateTime parsed = ParseTimeStampTQR(QString::fromUtf8(row.text), kBerlin);
    // ASSERT leaves this helper at once, so the rows after a validity mismatch are not tried in
    // that run. The other checks let the loop go on.
    ASSERT_EQ(parsed.isValid(), row.expected.isValid()) << row.text << " gave " << Show(parsed);
    // Both sides are invalid here, so there is no reading or offset left to compare.
    if (!parsed.isValid()) continue;
    // QDateTime equality compares instants only: 09:07 at +00:00 equals 10:07 at +01:00. The three
    // checks below are what catch a parser that finds the right moment but returns it on another
    // clock.
    EXPECT_EQ(parsed, row.expected) << row.text << " gave " << Show(parsed);
    EXPECT_EQ(parsed.date(), row.expected.date()) << row.text;
    EXPECT_EQ(parsed.time(), row.expected.time()) << row.text;
    EXPECT_EQ(parsed.offsetFromUtc(), row.expected.offsetFromUtc()) << row.text;
  }
}

}  // namespace

// Offsets are cut to whole minutes toward zero and the reading moves by what was cut. For 19845
// seconds (5:30:45) the 45 seconds go, so 09:07:03 becomes 09:06:18. For -3599 the offset becomes
// -59 minutes, so the reading gains 59 seconds and is 09:08:02. Milliseconds are dropped without
// rounding: 59.999 stays 59.
TEST(ExtensionDateTest, TimeStampIsWrittenOnTheDatesOwnClockWithItsOffset) {
  struct Row {
    QDateTime date;
    const char* text;
  } rows[] = {
      {At(2024, 3, 5, 9, 7, 3, QTimeZone(19800)), "2024-03-05T09:07:03+05:30"},
      {At(2024, 3, 5, 9, 7, 3, QTimeZone(0)), "2024-03-05T09:07:03Z"},
      {At(2024, 3, 5, 9, 7, 3, QTimeZone::utc()), "2024-03-05T09:07:03Z"},
      {At(2024, 12, 31, 23, 59, 59, QTimeZone(-28800), 999), "2024-12-31T23:59:59-08:00"},
      {At(12, 1, 2, 3, 4, 5, QTimeZone(0)), "0012-01-02T03:04:05Z"},
      // Seconds of the offset beyond whole minutes are dropped, and the
      // reading is that of the shorter offset, so the instant stays.
      {At(2024, 3, 5, 9, 7, 3, QTimeZone(19845)), "2024-03-05T09:06:18+05:30"},
      {At(2024, 3, 5, 9, 7, 3, QTimeZone(-3599)), "2024-03-05T09:08:02-00:59"},
      {At(2024, 3, 5, 9, 7, 3, QTimeZone(30)), "2024-03-05T09:06:33Z"},
      {At(9999, 12, 31, 23, 59, 59, QTimeZone(0)), "9999-12-31T23:59:59Z"},
      // A zone with daylight saving writes the offset it has at that date.
      {At(2024, 1, 15, 12, 0, 0, kBerlin), "2024-01-15T12:00:00+01:00"},
      {At(2024, 7, 15, 12, 0, 0, kBerlin), "2024-07-15T12:00:00+02:00"},
  };
  for (const Row& row : rows) EXPECT_EQ(ISO8601TimeStampTQR(row.date), row.text) << row.text;
}

// Date and time fields need their full digit count, but the zone may be missing, in lower case, or
// written without a colon or minutes. A missing zone means GMT here, not the local zone. Seconds
// may be left out only if nothing follows the minutes or a colon still stands there: "09:07" and
// "09:07:Z" parse, "09:07Z" does not. Before a zone name the sign has no effect, so
// "-Europe/Berlin" in January still gives +3600.
TEST(ExtensionDateTest, TimeStampParsesStrictFieldsAndLenientZones) {
  ExpectParses({
      {"", {}},
      {"2024-03-05T09:07:03Z", At(2024, 3, 5, 9, 7, 3, QTimeZone(0))},
      {"2024-03-05t09:07:03z", At(2024, 3, 5, 9, 7, 3, QTimeZone(0))},
      {"2024-03-05T09:07:03", At(2024, 3, 5, 9, 7, 3, QTimeZone(0))},
      {"2024-03-05T09:07:03+05:30", At(2024, 3, 5, 9, 7, 3, QTimeZone(19800))},
      {"2024-03-05T09:07:03+0530", At(2024, 3, 5, 9, 7, 3, QTimeZone(19800))},
      {"2024-03-05T09:07:03+05", At(2024, 3, 5, 9, 7, 3, QTimeZone(18000))},
      {"2024-03-05T09:07:03-08:00", At(2024, 3, 5, 9, 7, 3, QTimeZone(-28800))},
      {"2024-03-05T09:07:03.5Z", At(2024, 3, 5, 9, 7, 3, QTimeZone(0), 500)},
      {"2024-03-05T09:07:03.25.9Z", At(2024, 3, 5, 9, 7, 3, QTimeZone(0), 250)},
      {"2024-03-05T09:07:03.Z", At(2024, 3, 5, 9, 7, 3, QTimeZone(0))},
      {"2024-03-05T09:07", At(2024, 3, 5, 9, 7, 0, QTimeZone(0))},
      {"2024-03-05T09:07:Z", At(2024, 3, 5, 9, 7, 0, QTimeZone(0))},
      {"2024-03-05T09:07Z", {}},
      {"2024-03-05T09:07+01:00", {}},
      {"2024-03-05T9:07:03Z", {}},
      {"2024-3-05T09:07:03Z", {}},
      {"2024-02-30T10:00:00Z", {}},
      {"2023-02-29T10:00:00Z", {}},
      {"2024-02-29T10:00:00Z", At(2024, 2, 29, 10, 0, 0, QTimeZone(0))},
      {"2024-03-05T24:00:00Z", {}},
      {"2024-03-05T23:60:00Z", {}},
      {"2024-03-05T23:00:60Z", {}},
      {"2024-03-05T23:00:99999999999999999999Z", {}},
      {"0000-03-05T09:07:03Z", {}},
      {"2024-03-05T09:07:03+053", {}},
      {"2024-03-05T09:07:03X", {}},
      {"2024-03-05T09:07:03+05:30:00", {}},
      // Offsets no zone can have are no date rather than a failure.
      {"2024-03-05T09:07:03+99:00", {}},
      {"2024-03-05T09:07:03+99999999999999:00", {}},
      // Empty date fields take their defaults.
      {"2024--05T09:07:03Z", At(2024, 1, 5, 9, 7, 3, QTimeZone(0))},
      {"2024-03-T09:07:03Z", At(2024, 3, 1, 9, 7, 3, QTimeZone(0))},
      {"-03-05T09:07:03Z", At(1, 3, 5, 9, 7, 3, QTimeZone(0))},
      // A zone name gives that zone's offset at the reading; an unknown one GMT.
      {"2024-07-15T12:00:00+Europe/Berlin", At(2024, 7, 15, 12, 0, 0, QTimeZone(7200))},
      {"2024-01-15T12:00:00-Europe/Berlin", At(2024, 1, 15, 12, 0, 0, QTimeZone(3600))},
      {"2024-01-15T12:00:00+Nowhere/Atlantis", At(2024, 1, 15, 12, 0, 0, QTimeZone(0))},
      {"not a date", {}},
      {"T", {}},
      {"abcd-03-05", {}},
  });
}

// A bare number counts seconds from the start of 1904 on the local wall clock. "2024" is therefore
// not a year but 33 minutes and 44 seconds past that midnight (33 * 60 + 44). The count 2082844800
// is 24107 days and lands on the start of 1970. Exponents are refused, fractions become
// milliseconds, and a negative count goes back into 1903.
TEST(ExtensionDateTest, NumbersAreLegacySecondsOnTheLocalClock) {
  ExpectParses({
      {"0", At(1904, 1, 1, 0, 0, 0, kBerlin)},
      {"2024", At(1904, 1, 1, 0, 33, 44, kBerlin)},
      {"2082844800", At(1970, 1, 1, 0, 0, 0, kBerlin)},
      {"-60", At(1903, 12, 31, 23, 59, 0, kBerlin)},
      {"1.5", At(1904, 1, 1, 0, 0, 1, kBerlin, 500)},
      // Midsummer is read on the summer clock, not shifted by the winter offset.
      {"3803889600", At(2024, 7, 15, 12, 0, 0, kBerlin)},
      {"1e9", {}},
      {"99999999999999999999999", {}},
  });
  // The helper compares offsets, and a fixed +01:00 zone would pass that in winter, so the zone
  // itself is checked once.
  EXPECT_EQ(ParseTimeStampTQR("0", kBerlin).timeZone(), kBerlin);
  // The same count as the midsummer row gives the same noon in another zone: the reading is fixed
  // and the instant follows from the zone.
  EXPECT_EQ(NewDateTimeFromLegacyDateTotalSeconds(3803889600.0, QTimeZone(-18000)),
            At(2024, 7, 15, 12, 0, 0, QTimeZone(-18000)));
  // A count that is not a number gives an invalid date and does not throw.
  EXPECT_FALSE(NewDateTimeFromLegacyDateTotalSeconds(std::nan(""), kBerlin).isValid());
}

// With a space in place of the T, or no time at all, the text is read in the given zone, unlike a
// T stamp without a zone, which is GMT. A missing time means midnight and missing seconds mean
// zero.
TEST(ExtensionDateTest, SqlTextsAreReadOnTheLocalClock) {
  ExpectParses({
      {"2024-03-05 09:07:03", At(2024, 3, 5, 9, 7, 3, kBerlin)},
      {"2024-07-05 09:07:03", At(2024, 7, 5, 9, 7, 3, kBerlin)},
      {"2024-03-05", At(2024, 3, 5, 0, 0, 0, kBerlin)},
      {"2024-03-05 09:07", At(2024, 3, 5, 9, 7, 0, kBerlin)},
      {"2024-03-05 09:07:03.25", At(2024, 3, 5, 9, 7, 3, kBerlin, 250)},
      {"2024-13-05", {}},
      {"2024-03-05 25:00:00", {}},
      {"2024/03/05", {}},
      {"2024-03-05 junk", {}},
  });
}

TEST(ExtensionDateTest, WrittenStampReadsBackToTheSameReadingAndOffset) {
  // The New York entry lies in the hour that occurs twice when summer time ends. The stamp carries
  // the offset, so reading it back can't pick the other occurrence.
  const QDateTime dates[] = {
      At(2024, 3, 5, 9, 7, 3, QTimeZone(19800), 750), At(1999, 12, 31, 23, 59, 59, QTimeZone(0)),
      At(2024, 7, 15, 12, 0, 0, kBerlin), At(2024, 11, 3, 1, 30, 0, QTimeZone("America/New_York")),
      At(50, 6, 1, 0, 0, 0, QTimeZone(-36000))};
  for (const QDateTime& date : dates) {
    // Berlin should have no influence here, since each stamp names its own offset; the dates from
    // other zones would show it if it did.
    const QDateTime back = ParseTimeStampTQR(ISO8601TimeStampTQR(date), kBerlin);
    ASSERT_TRUE(back.isValid()) << Show(date);
    EXPECT_EQ(back.date(), date.date());
    // The stamp has no fraction, so the expected time is rebuilt without milliseconds; the first
    // date starts out with 750 of them.
    EXPECT_EQ(back.time(), QTime(date.time().hour(), date.time().minute(), date.time().second()));
    EXPECT_EQ(back.offsetFromUtc(), date.offsetFromUtc());
  }
}

// One grammar for both: offsets of whole minutes in digits only, years of
// four digits. The reader refuses what the writer cannot write.
TEST(ExtensionDateTest, TheReaderRefusesWhatTheWriterCannotWrite) {
  // Amsterdam was +00:19:32 until 1937.
  ExpectParses({
      {"2024-03-05T09:07:03+00:00.5", {}},
      {"2024-03-05T09:07:03-1e1:00", {}},
      {"2024-03-05T09:07:03+01:00junk", {}},
      {"2024-03-05T09:07:03+0100junk", {}},
      {"2024-03-05T09:07:03+01junk", {}},
      {"2024-03-05T09:07:03+00.5", {}},
      {"2024-03-05T09:07:03+.5", {}},
      {"2024-03-05T09:07:03+-5", {}},
      {"2024-03-05T09:07:03+ab:cd", {}},
      {"1900-01-01T00:00:00+Europe/Amsterdam", {}},
      {"1950-01-01T00:00:00+Europe/Amsterdam", At(1950, 1, 1, 0, 0, 0, QTimeZone(3600))},
      {"2024-03-05T09:07:03+5:3", At(2024, 3, 5, 9, 7, 3, QTimeZone(18180))},
      // Legacy seconds beyond the year 9999 are no date either.
      {"400000000000", {}},
  });
  // Years that don't fit four digits are refused when writing, above the range here and below it
  // in the next check.
  EXPECT_THROW(ISO8601TimeStampTQR(At(10000, 1, 1, 0, 0, 0, QTimeZone(0))),
               InvalidArgumentException);
  EXPECT_THROW(ISO8601TimeStampTQR(At(-5, 1, 1, 0, 0, 0, QTimeZone(0))), InvalidArgumentException);
  // Tokyo's local mean time is +09:18:59: on the +09:18 clock the stamp would
  // be written on, this midnight falls in the year 0.
  EXPECT_FALSE(ParseTimeStampTQR("0001-01-01", QTimeZone("Asia/Tokyo")).isValid());
}

// Every date either side can produce survives a round trip: the instant to
// the second, and the text unchanged.
TEST(ExtensionDateTest, EveryDateEitherSideProducesSurvivesTheRoundTrip) {
  const QTimeZone amsterdam("Europe/Amsterdam");
  // Several of these have seconds in their offset or sit at the edge of the year range, where
  // cutting the offset could move the reading into a year that can't be written.
  const QDateTime dates[] = {
      At(2024, 3, 5, 9, 7, 3, QTimeZone(19845)),
      At(2024, 3, 5, 9, 7, 3, QTimeZone(-3599)),
      At(1900, 6, 1, 12, 0, 0, amsterdam),
      ParseTimeStampTQR("1900-06-01 12:00:00", amsterdam),
      ParseTimeStampTQR("-1000000000", amsterdam),
      ParseTimeStampTQR("0001-01-01T00:00:00-14:00", amsterdam),
      ParseTimeStampTQR("9999-12-31T23:59:59+14:00", amsterdam),
      At(2024, 10, 27, 2, 30, 0, kBerlin),  // in the hour that comes twice
  };
  for (const QDateTime& date : dates) {
    // The pointer difference is the index in the table, which identifies the entry even when the
    // date is invalid and has no text.
    ASSERT_TRUE(date.isValid()) << &date - dates;
    const QString text = ISO8601TimeStampTQR(date);
    const QDateTime back = ParseTimeStampTQR(text, kBerlin);
    ASSERT_TRUE(back.isValid()) << text.toStdString();
    // Readings are not compared, because they may rightly differ. The first entry is written as
    // 09:06:18+05:30 and comes back with that reading, yet both are 03:36:18 GMT.
    EXPECT_EQ(back.toSecsSinceEpoch(), date.toSecsSinceEpoch()) << text.toStdString();
    // Writing the parsed date again must change nothing, so the offset is cut at most once and no
    // drift builds up.
    EXPECT_EQ(ISO8601TimeStampTQR(back), text);
  }
}

// The clock reading stays and the offset is replaced, so this is not a conversion between zones
// and the result is a different moment.
TEST(ExtensionDateTest, CopyWithNewOffsetKeepsTheWallClockReading) {
  const QDateTime local = At(2024, 3, 5, 9, 7, 3, kBerlin, 120);
  const QDateTime gmt = CopyWithNewGMTOffset(local, 0);
  EXPECT_EQ(gmt.date(), local.date());
  EXPECT_EQ(gmt.time(), local.time());
  EXPECT_EQ(gmt.offsetFromUtc(), 0);
  // 09:07:03 at +01:00 is 08:07:03 GMT, and the copy is 09:07:03 GMT, one hour later.
  EXPECT_EQ(local.secsTo(gmt), 3600);  // the instant moves by the old offset
  // A fractional offset is cut toward zero; rounding would give -3601.
  EXPECT_EQ(CopyWithNewGMTOffset(local, -3600.9).offsetFromUtc(), -3600);
  // Two days is more than any zone offset can be, and is refused with an exception instead of
  // giving an invalid date.
  EXPECT_THROW(CopyWithNewGMTOffset(local, 86400.0 * 2), InvalidArgumentException);
  EXPECT_THROW(CopyWithNewGMTOffset(local, std::nan("")), InvalidArgumentException);
}

// An invalid date raises its own exception type, distinct from the one for a bad offset or year.
TEST(ExtensionDateTest, NilDatesAreRefused) {
  EXPECT_THROW(ISO8601TimeStampTQR(QDateTime()), NilObjectException);
  EXPECT_THROW(CopyWithNewGMTOffset(QDateTime(), 0), NilObjectException);
  EXPECT_THROW(NiceDateTQR(QDateTime(), true, true), NilObjectException);
}

TEST(ExtensionDateTest, NiceDateFollowsTheUsersLocaleAndTheStyles) {
  const QDateTime date = At(2024, 3, 5, 14, 7, 3, kBerlin);
  LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(NiceDateTQR(date, true, false), "Mar 5, 2024");
  // Without a time the first flag makes no difference; with one, it drops the seconds, as the
  // later checks show.
  EXPECT_EQ(NiceDateTQR(date, false, false), "Mar 5, 2024");
  // Newer locale data puts a narrow no-break space before "PM".
  auto plain = [](QString text) { return text.replace(QChar(0x202F), u' '); };
  EXPECT_EQ(plain(NiceDateTQR(date, true, true)), "Mar 5, 2024 2:07 PM");
  EXPECT_EQ(plain(NiceDateTQR(date, false, true)), "Mar 5, 2024 2:07:03 PM");
  // Opened while the English scope is still alive, so the inner locale has to win.
  LocaleScope germanLocale(QLocale(QLocale::German, QLocale::Germany));
  const QString german = NiceDateTQR(date, false, true);
  // Only the two ends are compared, which leaves the separator between date and time open.
  EXPECT_TRUE(german.startsWith(QString::fromUtf8("5. März 2024"))) << german.toStdString();
  EXPECT_TRUE(german.endsWith("14:07:03")) << german.toStdString();
}
