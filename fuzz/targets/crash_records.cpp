// The listing of crash records the system's crash collector prints as JSON:
// only whole, positive times and process ids of this program are kept, and
// each names a report file of its own.
#include <QRegularExpression>
#include <QSet>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "platform/crashreports/CrashReportSource.h"

LUMETRA_FUZZ_TARGET(crash_records) {
  static const QRegularExpression kName(
      QStringLiteral("^lumetra-[1-9][0-9]*-[1-9][0-9]*\\.crash$"));
  const auto records =
      CoredumpCrashReports::ParseRecords(FuzzBytes(data, size), QStringLiteral("/usr/bin/lumetra"));
  for (const CoredumpCrashReports::Record& record : records) {
    FuzzCheck(record.timeMicroseconds > 0 && record.pid > 0, "A record without a time or a pid");
    const QString name = CoredumpCrashReports::NameOf(QStringLiteral("lumetra"), record);
    FuzzCheck(kName.match(name).hasMatch(), "A record named a file badly: " + name);
  }
}
