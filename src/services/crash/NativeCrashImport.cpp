// After an unexplained unclean end, the system's own crash report of the
// program is copied into the crash folder once: the newest one written since
// the previous session started. A receipt named after the report's identity
// keeps it from being copied twice. The system's reports are only read.
#include <QCryptographicHash>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "platform/crashreports/CrashReportSource.h"
#include "services/BugReporter.h"

namespace BugReporter {
namespace {

constexpr qint64 kReportLimit = 16777216;
constexpr qint64 kReceiptLimit = 1024;

QString Sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Six fixed decimals, so that an unchanged timestamp gives the same text each time and with it the
// same receipt name.
QString Seconds(double value) { return QString::number(value, 'f', 6); }

// Named like one of the program's reports: "<name>-<digit>…" or
// "<name>_<digit>…", ending in ".ips" or ".crash".
bool IsCandidateName(const QString& name, const QString& application) {
  const QString lower = name.toLower();
  if (!lower.endsWith(QStringLiteral(".ips")) && !lower.endsWith(QStringLiteral(".crash")))
    return false;
  const qsizetype n = application.size();
  // The name must reach past the separator, which keeps at(n) and at(n + 1) below in range. With
  // the application "Foo" (n = 3), "Foo-2024.ips" passes; "FooBar-1.ips" fails because 'B' is no
  // separator, and "Foo-Helper-1.ips" because 'H' is no digit.
  if (name.size() <= n + 1 || !name.startsWith(application, Qt::CaseSensitive)) return false;
  const QChar separator = name.at(n);
  const QChar digit = name.size() > n + 1 ? name.at(n + 1) : QChar();
  return (separator == u'-' || separator == u'_') && digit >= u'0' && digit <= u'9';
}

// A creation time of zero or less counts as not known and gives way to the modification time.
double TimeStamp(const CrashReportAttributes& attributes) {
  return attributes.creationSeconds > 0 ? attributes.creationSeconds
                                        : attributes.modificationSeconds;
}

// The report is still the file that was chosen: a regular file with the same
// file and volume numbers (a number not known never matches).
bool SameFile(const std::optional<CrashReportAttributes>& fresh,
              const CrashReportAttributes& chosen) {
  if (!fresh || !fresh->isRegular) return false;
  // A negative chosen number becomes -2, so that a -1 on both sides does not compare equal and
  // pass two unknown files off as the same one.
  const qint64 chosenFile = chosen.fileNumber < 0 ? -2 : chosen.fileNumber;
  const qint64 chosenVolume = chosen.volumeNumber < 0 ? -2 : chosen.volumeNumber;
  return fresh->fileNumber == chosenFile && fresh->volumeNumber == chosenVolume;
}

bool SameValues(const CrashReportAttributes& fresh, const CrashReportAttributes& chosen) {
  return fresh.size == chosen.size && fresh.creationSeconds == chosen.creationSeconds &&
         fresh.modificationSeconds == chosen.modificationSeconds;
}

// The original is compared with the attributes it was chosen by twice, once after reading and
// again after the copy is saved, so a change during either step is noticed.
void Copy(const CrashReportSource& source, const CrashReportEntry& report,
          const CrashReportAttributes& chosen) {
  if (chosen.size < 1 || chosen.size > kReportLimit) return;
  const std::optional<QByteArray> bytes = source.Read(report.path, kReportLimit);
  // Invalid bytes become replacement characters here, so the hash and the copy rest on this
  // decoded text, not on the raw bytes. A failed read ends as empty text too.
  const QString text = bytes ? QString::fromUtf8(*bytes) : QString();
  if (text.isEmpty()) return;

  std::optional<CrashReportAttributes> fresh = source.Attributes(report.path);
  if (!SameFile(fresh, chosen)) return;
  if (!SameValues(*fresh, chosen)) {
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "The native crash report is still changing; its original was preserved for the next "
        "launch."));
    return;
  }

  // NUL cannot occur in a file name, so the joined fields cannot run together: "a1" with "2" and
  // "a" with "12" stay different. The text is hashed before private values are removed, so the
  // identity does not depend on what gets removed.
  const QString identity =
      QStringList{report.name, Seconds(chosen.creationSeconds), Seconds(chosen.modificationSeconds),
                  QString::number(chosen.size), Sha256(text.toUtf8())}
          .join(QChar(0));
  const QString digest = Sha256(identity.toUtf8());
  const FolderItem receipt =
      CrashFolder().Child(QStringLiteral("NativeImport_") + digest + QStringLiteral(".receipt"));
  // Existing is not enough: the receipt must hold its own digest. An empty or cut-off one does not
  // count, and the report is copied again.
  if (!receipt.IsNone() && receipt.Exists() && !receipt.IsFolder() && !receipt.IsAlias() &&
      ReadOwnedText(receipt, kReceiptLimit) == digest)
    return;

  // The system's report names the user, the machine and the home folder.
  const QString safe = RemovePrivateValues(text);
  const FolderItem copy = SaveCrashReportToDisk(safe);
  if (copy.IsNone() || !copy.Exists() || copy.IsFolder()) return;
  const QString back = ReadOwnedText(copy, kReportLimit);
  if (back.isEmpty()) return;
  if (back != safe) {
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "The crash report copy could not be verified; the original was preserved and will be "
        "retried."));
    return;
  }
  fresh = source.Attributes(report.path);
  if (!SameFile(fresh, chosen)) return;
  if (!SameValues(*fresh, chosen)) {
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "The native crash report changed while copying; its original was preserved for the next "
        "launch."));
    return;
  }
  // Reached only when the copy read back equal and the original did not change. A receipt written
  // any sooner would block another try after a failed copy.
  WriteOwnedText(receipt, digest);
}

}  // namespace

void ImportNativeCrashReport() {
  if (GlobalMethods::IsSandboxed() || !PreviousDirty() || PreviousHandled() ||
      PreviousSessionTime() <= 0 || !CorePreferences::HasInitialized)
    return;
  const CrashReportSource& source = Platform::crashReports();
  const QString application = source.ApplicationName();
  if (application.isEmpty() || !source.Available()) return;

  const double lowerBound = PreviousSessionTime();
  std::optional<CrashReportEntry> best;
  CrashReportAttributes bestAttributes;
  // An accepted stamp is at least lowerBound, which the check above keeps over zero, so the first
  // one beats this start value.
  double bestTime = -1.0;
  for (const CrashReportEntry& entry : source.Entries(lowerBound)) {
    // Caught inside the loop, so a report that cannot be inspected costs only its own entry and
    // the search goes on.
    try {
      if (entry.isFolder || !IsCandidateName(entry.name, application) || entry.isLink) continue;
      const std::optional<CrashReportAttributes> attributes = source.Attributes(entry.path);
      if (!attributes || !attributes->isRegular) continue;
      const double stamp = TimeStamp(*attributes);
      // With a bound of 1000, the stamps 990, 1200 and 1100 leave 1200: the first is too old, the
      // last is below the best so far. Of equal stamps the later entry wins.
      if (stamp >= lowerBound && stamp >= bestTime) {
        best = entry;
        bestAttributes = *attributes;
        bestTime = stamp;
      }
    } catch (const std::exception& e) {
      CoreBasicUI::DebugLogTQR(
          QStringLiteral("Crash report inspection failed; the original was preserved: ") +
          FailureMessage(e));
    }
  }
  if (!best) return;

  try {
    Copy(source, *best, bestAttributes);
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Crash report import failed; the original was preserved: ") +
        FailureMessage(e));
  }
}

FolderItem SaveCrashReportToDisk(const QString& text) {
  try {
    if (text.isEmpty() || CrashFolder().IsNone()) return {};
    // LoadPendingReports finds the copy by this prefix and the ".txt" ending; change either and
    // IsReportName must follow, or the report is not offered.
    const FolderItem item = CrashFolder().Child(
        QStringLiteral("CrashReport_") + GlobalMethods::GenerateUUID().remove(QLatin1Char('-')) +
        QStringLiteral(".txt"));
    return WriteOwnedText(item, text) ? item : FolderItem();
  } catch (...) {
    return {};
  }
}

}  // namespace BugReporter
