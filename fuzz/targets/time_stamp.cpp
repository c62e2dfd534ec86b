// The time-stamp reader; a date it reads is written as a stamp that reads back
// as the same instant and offset (to the whole second the stamp holds), on a
// clock without and one with daylight saving.
#include <QTimeZone>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "KnownFaults.h"
#include "foundation/ExtensionDate.h"

namespace {
QString Describe(const QDateTime& date) {
  return QStringLiteral("%1 ms after 1970 at offset %2 s")
      .arg(date.toMSecsSinceEpoch())
      .arg(date.offsetFromUtc());
}
}  // namespace

LUMETRA_FUZZ_TARGET(time_stamp) {
  const QString text = FuzzText(data, size);
  static const QTimeZone zones[] = {QTimeZone(0), QTimeZone("Europe/Paris")};
  for (const QTimeZone& zone : zones) {
    const QDateTime date = ExtensionDate::ParseTimeStampTQR(text, zone);
    if (!date.isValid() || KnownFaultTimeStampRoundTrip(date)) continue;
    const QString written = ExtensionDate::ISO8601TimeStampTQR(date);
    const QDateTime back = ExtensionDate::ParseTimeStampTQR(written, zone);
    const QString context = "\"" + text + "\" in " + zone.id() + " is " + Describe(date) +
                            ", written as \"" + written + "\"";
    FuzzCheck(back.isValid(), context + ", which is not read");
    FuzzCheck(back.toMSecsSinceEpoch() == date.toMSecsSinceEpoch() - date.time().msec() &&
                  back.offsetFromUtc() == date.offsetFromUtc(),
              context + ", read as " + Describe(back));
    FuzzCheck(ExtensionDate::ISO8601TimeStampTQR(back) == written,
              context + ", written again as \"" + ExtensionDate::ISO8601TimeStampTQR(back) + "\"");
  }
}
