// The reports of the crash folder not yet sent, gathered once per launch, and
// the ".submitted" markers that keep a sent report from being offered again.
#include <QDir>

#include "foundation/ResetRegistry.h"
#include "services/BugReporter.h"

namespace BugReporter {
namespace {

constexpr qint64 kTextBudget = 2000000;
constexpr qint64 kHeldBack = 100;
constexpr qint64 kFirstReportLimit = 16777216;
constexpr qint64 kMarkerLimit = 1024;

QString mPendingText;
QList<FolderItem> mPendingFiles;

// A ".submitted" marker begins like the report it belongs to, so only the test for the ".txt"
// ending keeps markers from being gathered as reports.
bool IsReportName(const QString& name) {
  return name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) &&
         (name.startsWith(QStringLiteral("RuntimeCrash_"), Qt::CaseInsensitive) ||
          name.startsWith(QStringLiteral("CrashReport_"), Qt::CaseInsensitive));
}

FolderItem MarkerOf(const FolderItem& report) {
  return CrashFolder().Child(report.Name() + QStringLiteral(".submitted"));
}

bool IsSubmitted(const FolderItem& report) {
  const FolderItem marker = MarkerOf(report);
  return marker.Exists() && !marker.IsFolder() && !marker.IsAlias() &&
         ReadOwnedText(marker, kMarkerLimit) == report.Name();
}

bool IsPlainFile(const FolderItem& item) {
  return item.Exists() && !item.IsFolder() && !item.IsAlias();
}

}  // namespace

// Clears first, so a second call replaces the earlier result instead of adding to it.
void LoadPendingReports() {
  mPendingText.clear();
  mPendingFiles.clear();
  const FolderItem folder = CrashFolder();
  if (folder.IsNone()) return;
  qint64 gathered = 0;
  try {
    const QStringList names =
        QDir(folder.NativePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Unsorted);
    for (const QString& name : names) {
      const FolderItem entry = folder.Child(name);
      if (!IsOwnedFile(entry) || !IsPlainFile(entry) || !IsReportName(name) || IsSubmitted(entry))
        continue;
      const qint64 size = entry.Length();
      if (size < 1) continue;
      const QByteArray header = "\n------> " + name.toUtf8() + " <------\n";
      // Counted in UTF-8 bytes. A 48-byte name makes a 66-byte header, so the first report has
      // 2000000 - 0 - 66 - 100 = 1999834 bytes of room.
      qint64 room = kTextBudget - gathered - header.size() - kHeldBack;
      if (room <= 0) break;
      // One oversized report is still taken whole if nothing was gathered before it. If 5000000
      // bytes of text are kept, the budget is overrun and the next report finds no room, which
      // ends the loop.
      if (mPendingFiles.isEmpty() && size > room && size <= kFirstReportLimit)
        room = kFirstReportLimit;
      // Skips only this report: a smaller one later in the listing may still fit.
      if (size > room) continue;
      QString text = ReadOwnedText(entry, room);
      if (text.isEmpty()) continue;
      // A copy of the system's report made by an earlier version may still
      // name the user or the machine.
      if (name.startsWith(QStringLiteral("CrashReport_"), Qt::CaseInsensitive))
        text = RemovePrivateValues(text);
      // Counts the text as it is after private values were removed, which can differ from the
      // file's size; the 1 is the closing line end.
      gathered += header.size() + text.toUtf8().size() + 1;
      mPendingText += QString::fromUtf8(header) + text + QLatin1Char('\n');
      mPendingFiles << entry;
    }
  } catch (...) {
    // What was gathered so far stays.
  }
}

// The import comes first so that its fresh copy is among the reports loaded. Its failure does not
// keep the others from loading.
void CrashLogCheck() {
  try {
    ImportNativeCrashReport();
  } catch (...) {
  }
  LoadPendingReports();
}

QString PendingCrashText() { return mPendingText; }

QList<FolderItem> PendingCrashFiles() { return mPendingFiles; }

// Meaningful only after LoadPendingReports has run: before that the list is empty, even if reports
// are waiting.
bool HasUnreportedDirtyShutdown() {
  return PreviousDirty() && !PreviousHandled() && mPendingFiles.isEmpty();
}

void MarkReportsSubmitted(const std::optional<QList<FolderItem>>& reports) {
  if (!reports) return;
  for (const FolderItem& report : *reports) {
    try {
      if (!IsOwnedFile(report) || !IsReportName(report.Name()) || !IsPlainFile(report)) continue;
      // The marker holds the report's name because IsSubmitted compares its content with it. A
      // failure here leaves the remaining reports to be marked.
      WriteOwnedText(MarkerOf(report), report.Name());
    } catch (...) {
    }
  }
}

namespace {
void ResetPending() {
  mPendingText.clear();
  mPendingFiles.clear();
}
// The constant exists for its initializer, which registers the reset during static initialization.
const bool kPendingResetRegistered =
    ResetRegistry::Register("BugReporter pending reports", &ResetPending);
}  // namespace
}  // namespace BugReporter
