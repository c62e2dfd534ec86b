#pragma once
// Date helpers: the ISO 8601 text in which dates are stored and reported, its
// lenient reader (which also accepts the older stored forms), and the date
// shown to the user. An invalid QDateTime stands for Nil throughout.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace ExtensionDate {

// "2024-03-05T09:07:03+05:30", or "...Z" for a zero offset, written on the
// date's own clock; the offset is the one its zone has at that date. An offset
// with seconds (old local mean times) is written cut to whole minutes, with
// the reading of that clock, so the instant is kept. Raises
// NilObjectException for an invalid date and InvalidArgumentException for a
// year outside 1 to 9999 on that clock. ParseTimeStampTQR reads every stamp
// written here back to the same instant, to the second.
QString ISO8601TimeStampTQR(const QDateTime& date);

// Reads an ISO 8601 stamp (into a fixed-offset zone, GMT when it names no
// zone), a number as legacy seconds since 1904 and an SQL date or date-time on
// the local clock. Gives an invalid QDateTime for every text it cannot read,
// an offset that is not whole minutes or has anything after its digits among
// them, and for a date ISO8601TimeStampTQR could not write.
// `localZone` stands in for the system zone (tests pass an explicit one).
QDateTime ParseTimeStampTQR(const QString& text,
                            const QTimeZone& localZone = QTimeZone::systemTimeZone());

// Seconds since 1904-01-01 00:00:00 on the local clock, read as that wall-clock
// reading in the local zone. Non-finite counts and those beyond the year 9999
// give an invalid QDateTime.
QDateTime NewDateTimeFromLegacyDateTotalSeconds(
    double seconds, const QTimeZone& localZone = QTimeZone::systemTimeZone());

// The same wall-clock reading in a zone of the given fixed offset (cut to whole
// seconds): the instant moves. Raises NilObjectException for an invalid date
// and InvalidArgumentException for an offset no zone can have.
QDateTime CopyWithNewGMTOffset(const QDateTime& date, double offsetSeconds);

// The date in the user's locale, medium date style, with a short or medium
// time or none. Raises NilObjectException for an invalid date.
QString NiceDateTQR(const QDateTime& date, bool shortTime, bool withTime);

}  // namespace ExtensionDate
