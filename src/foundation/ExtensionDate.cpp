#include "foundation/ExtensionDate.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"

namespace ExtensionDate {
namespace {

void RequireDate(const QDateTime& date) {
  if (!date.isValid()) throw NilObjectException(QStringLiteral("The date is Nil."));
}

QString TwoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

// A wall-clock reading in the given zone, or invalid when a field is out of
// range (no 30 February, no hour 24, no year 0).
QDateTime FromFields(int year, int month, int day, int hour, int minute, int second, int msec,
                     const QTimeZone& zone) {
  const QDate date(year, month, day);
  if (year < 1 || !date.isValid()) return {};
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return {};
  return QDateTime(date, QTime(hour, minute, second, msec), zone);
}

// A zone of a fixed offset; invalid beyond what any zone can have (+-14 h).
QTimeZone FixedOffsetZone(qint64 offsetSeconds) {
  if (offsetSeconds < QTimeZone::MinUtcOffsetSecs || offsetSeconds > QTimeZone::MaxUtcOffsetSecs)
    return {};
  return QTimeZone(static_cast<int>(offsetSeconds));
}

// "2024-03-05" or "2024-03-05 09:07[:03[.25]]" on the local clock.
QDateTime ParseSqlText(const QString& text, const QTimeZone& localZone) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?: (\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return {};
  const int msec =
      m.captured(7).isEmpty()
          ? 0
          : static_cast<int>(QStringLiteral("0.%1").arg(m.captured(7)).toDouble() * 1000);
  return FromFields(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                    m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec,
                    localZone);
}

enum Field { Year, Month, Day, Hour, Minute, Second, Zone, FieldCount };

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool AllDigits(QStringView text) { return std::all_of(text.begin(), text.end(), IsDigit); }

// The stamp's grammar holds whole minutes of offset: a zone with seconds is
// written on the clock of its offset cut to whole minutes, at the same instant.
QDateTime WrittenClock(const QDateTime& date) {
  const int offset = date.offsetFromUtc();
  const int minutes = offset / 60 * 60;
  return minutes == offset ? date : date.toOffsetFromUtc(minutes);
}

// Four digits of year: what the stamp can write, and so all the reader gives.
bool IsWritable(const QDateTime& date) {
  const int year = WrittenClock(date).date().year();
  return year >= 1 && year <= 9999;
}

QDateTime WritableOrNil(const QDateTime& date) {
  return date.isValid() && IsWritable(date) ? date : QDateTime();
}

// The offset of a zone text ("Z", "+05", "+0530", "+05:30", "-Europe/Paris")
// in seconds, or false when the text is no zone designator.
bool ZoneOffset(const QString& zone, const QDate& date, const QTime& time, qint64* offset) {
  *offset = 0;
  if (zone.isEmpty() || TextEquals(zone, QStringLiteral("Z"))) return true;
  const QChar sign = zone.front();
  if (sign != u'+' && sign != u'-') return false;
  const QString rest = zone.mid(1);
  const int direction = sign == u'-' ? -1 : 1;
  // Digits only: "+00:00.5", "-1e1:00" and "+01:00junk" are no offsets.
  if (!rest.contains(u':')) {
    if (!rest.isEmpty() && AllDigits(rest)) {
      if (rest.size() != 2 && rest.size() != 4) return false;
      const int hours = QStringView(rest).left(2).toInt();
      const int minutes = rest.size() == 4 ? QStringView(rest).mid(2).toInt() : 0;
      *offset = direction * (hours * 3600 + minutes * 60);
      return true;
    }
    // A zone name, which starts with a letter; its offset at that reading,
    // whatever the sign says. An unknown name leaves GMT; a named offset with
    // seconds (old local mean times) is none the stamp can hold.
    if (!rest.front().isLetter()) return false;
    const QTimeZone named(rest.toUtf8());
    if (named.isValid()) *offset = named.offsetFromUtc(QDateTime(date, time, named));
    return *offset % 60 == 0;
  }
  const QStringList parts = rest.split(u':');
  if (parts.size() != 2 || !AllDigits(parts[0]) || !AllDigits(parts[1])) return false;
  // An empty part counts as 0; more digits than any offset has are none.
  if (parts[0].size() > 4 || parts[1].size() > 4) return false;
  *offset = direction * (qint64(parts[0].toInt()) * 3600 + qint64(parts[1].toInt()) * 60);
  return true;
}

}  // namespace

QString ISO8601TimeStampTQR(const QDateTime& date) {
  RequireDate(date);
  if (!IsWritable(date))
    throw InvalidArgumentException(
        QStringLiteral("A time stamp holds the years 1 to 9999 only, not %1.")
            .arg(WrittenClock(date).date().year()));
  const QDateTime clock = WrittenClock(date);
  const QDate d = clock.date();
  const QTime t = clock.time();
  QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                     .arg(QString::number(d.year()).rightJustified(4, u'0'), TwoDigits(d.month()),
                          TwoDigits(d.day()), TwoDigits(t.hour()), TwoDigits(t.minute()),
                          TwoDigits(t.second()));
  const int offset = clock.offsetFromUtc();
  if (offset == 0) return text + u'Z';
  const int n = std::abs(offset);
  text += offset > 0 ? u'+' : u'-';
  text += TwoDigits(n / 60 / 60) + u':' + TwoDigits(n / 60 % 60);
  return text;
}

QDateTime ParseTimeStampTQR(const QString& text, const QTimeZone& localZone) {
  if (text.isEmpty()) return {};
  if (NumericText::IsDecimalNumber(text))
    return NewDateTimeFromLegacyDateTotalSeconds(text.toDouble(), localZone);
  if (!text.contains(u'T', Qt::CaseInsensitive) &&
      NumericText::IsDecimalNumber(QStringView(text).left(4)))
    return WritableOrNil(ParseSqlText(text, localZone));

  QString fields[FieldCount];
  Field current = Year;
  for (const QChar c : text) {
    const QChar upper = c.toUpper();
    if ((current == Year || current == Month) && c == u'-') {
      current = static_cast<Field>(current + 1);
      continue;
    }
    if ((current == Day && upper == u'T') ||
        ((current == Hour || current == Minute) && c == u':')) {
      current = static_cast<Field>(current + 1);
      continue;
    }
    if (current == Second && (upper == u'Z' || c == u'+' || c == u'-')) current = Zone;
    if (current == Zone) {
      fields[Zone] += c;
    } else if (IsDigit(c) || (current == Second && c == u'.')) {
      fields[current] += c;
    } else {
      return {};
    }
  }

  if (fields[Year].isEmpty()) fields[Year] = QStringLiteral("0001");
  if (fields[Month].isEmpty()) fields[Month] = QStringLiteral("01");
  if (fields[Day].isEmpty()) fields[Day] = QStringLiteral("01");
  if (fields[Year].size() != 4 || fields[Month].size() != 2 || fields[Day].size() != 2 ||
      fields[Hour].size() != 2 || fields[Minute].size() != 2)
    return {};

  QString second = fields[Second];
  int msec = 0;
  if (const qsizetype dot = second.indexOf(u'.'); dot >= 0) {
    const QString fraction = second.mid(dot + 1).section(u'.', 0, 0);
    msec = static_cast<int>(std::trunc(QStringLiteral("0.%1").arg(fraction).toDouble() * 1000));
    second.truncate(dot);
  }
  // A run of digits too long for an int is out of range like any second above 59.
  const double secondValue = second.isEmpty() ? 0 : second.toDouble();
  if (secondValue > 59) return {};

  const QDate date(fields[Year].toInt(), fields[Month].toInt(), fields[Day].toInt());
  const QTime time(fields[Hour].toInt(), fields[Minute].toInt());
  qint64 offset = 0;
  if (!ZoneOffset(fields[Zone], date, time, &offset)) return {};
  // An offset no zone can have makes the text no date.
  const QTimeZone zone = FixedOffsetZone(offset);
  if (!zone.isValid()) return {};
  return WritableOrNil(FromFields(fields[Year].toInt(), fields[Month].toInt(), fields[Day].toInt(),
                                  fields[Hour].toInt(), fields[Minute].toInt(),
                                  static_cast<int>(secondValue), msec, zone));
}

QDateTime NewDateTimeFromLegacyDateTotalSeconds(double seconds, const QTimeZone& localZone) {
  // About 3 million years either way: far beyond any stored date, well inside
  // what the arithmetic below can hold.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14) return {};
  // Count on a clock without daylight saving, then read the result as a
  // local wall-clock reading, so the zone's offset at that date applies.
  const QDateTime wall = QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC)
                             .addMSecs(static_cast<qint64>(std::llround(seconds * 1000)));
  return WritableOrNil(QDateTime(wall.date(), wall.time(), localZone));
}

QDateTime CopyWithNewGMTOffset(const QDateTime& date, double offsetSeconds) {
  RequireDate(date);
  const QTimeZone zone = std::isfinite(offsetSeconds)
                             ? FixedOffsetZone(static_cast<qint64>(
                                   std::trunc(std::fmax(std::fmin(offsetSeconds, 1e9), -1e9))))
                             : QTimeZone();
  if (!zone.isValid())
    throw InvalidArgumentException(
        QStringLiteral("No time zone has the offset %1 seconds.").arg(offsetSeconds));
  return QDateTime(date.date(), date.time(), zone);
}

QString NiceDateTQR(const QDateTime& date, bool shortTime, bool withTime) {
  RequireDate(date);
  const QLocale locale;
  // Medium date style: the long form without the weekday, the month abbreviated.
  QString dateFormat = locale.dateFormat(QLocale::LongFormat);
  static const QRegularExpression weekday(QStringLiteral(R"([,\s]*d{3,4}[,\s]*)"));
  dateFormat.replace(weekday, QStringLiteral(" "));
  if (!dateFormat.contains(u'd')) dateFormat = locale.dateFormat(QLocale::ShortFormat);
  dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  QString text = locale.toString(date.date(), dateFormat.trimmed());
  if (!withTime) return text;
  QString timeFormat;
  if (shortTime) {
    timeFormat = locale.timeFormat(QLocale::ShortFormat);
  } else {
    // Medium time style: with seconds, without the zone's name.
    timeFormat = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zoneName(QStringLiteral(R"(\s*\(?\bt+\b\)?\s*)"));
    timeFormat.replace(zoneName, QStringLiteral(" "));
  }
  return text + u' ' + locale.toString(date.time(), timeFormat.trimmed());
}

}  // namespace ExtensionDate
