/*
 * Lists a program's crash reports and reads them, from a plain folder or through coredumpctl.
 * Callers take an entry's path from Entries and pass it to Attributes and Read. The folder backend
 * looks at the file system each time, while the coredump backend resolves the path among the
 * records of its latest listing, so Entries has to run first. Report texts from the tool are
 * cached per record, which makes the reported size match the content read.
 */
#include "platform/crashreports/CrashReportSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>

#include "base/RuntimeException.h"
#include "platform/ServiceSlot.h"

namespace {
// A tool that does not answer in this time is given up on.
constexpr int kToolTimeLimitMs = 15000;

// A JSON number as a whole qint64, or nothing: converting a value out of
// range (or not a number at all) to an integer is undefined.
std::optional<qint64> WholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // The upper bound is exclusive because the largest qint64 is one below 2 to the 63rd, while the
  // lower bound itself fits. A value such as 1.5 is refused, not rounded.
  if (!std::isfinite(number) || number != std::trunc(number) || number < -0x1p63 ||
      number >= 0x1p63)
    return std::nullopt;
  return static_cast<qint64>(number);
}

double Seconds(const struct statx_timestamp& time) {
  // A double near 1.7e9 seconds has steps of about a quarter of a microsecond, so the last
  // nanosecond digits are lost.
  return static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9;
}
}  // namespace

// ---- The folder twin

bool FolderCrashReports::Available() const {
  // stat follows links, so a link to a directory is accepted as the folder; the entries inside are
  // examined with lstat and links among them are reported as links.
  struct stat st {};
  return !folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// The time limit is ignored and every entry is returned, in the order readdir gives.
QList<CrashReportEntry> FolderCrashReports::Entries(double) const {
  ++const_cast<FolderCrashReports*>(this)->listings;
  QList<CrashReportEntry> entries;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir)
    throw PlatformException(QStringLiteral("The crash reports cannot be listed: ") + folder, errno);
  while (const dirent* item = ::readdir(dir)) {
    const QString name = QFile::decodeName(item->d_name);
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    CrashReportEntry entry;
    entry.name = name;
    entry.path = folder + QLatin1Char('/') + name;
    struct stat st {};
    // An entry that vanishes before this look is still listed, with both flags false.
    if (::lstat(QFile::encodeName(entry.path).constData(), &st) == 0) {
      entry.isFolder = S_ISDIR(st.st_mode);
      entry.isLink = S_ISLNK(st.st_mode);
    }
    entries << entry;
  }
  ::closedir(dir);
  return entries;
}

std::optional<CrashReportAttributes> FolderCrashReports::Attributes(const QString& path) const {
  struct statx st {};
  // Without following, a symbolic link describes itself and so does not count as regular.
  if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
              STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
    return std::nullopt;
  CrashReportAttributes attributes;
  attributes.isRegular = S_ISREG(st.stx_mode);
  attributes.fileNumber = static_cast<qint64>(st.stx_ino);
  // Packs both device numbers into one value: major 8, minor 1 gives 8 * 2^32 + 1 = 34359738369.
  attributes.volumeNumber = static_cast<qint64>(st.stx_dev_major) << 32 | st.stx_dev_minor;
  attributes.size = static_cast<qint64>(st.stx_size);
  // Not every file system records a creation time; the mask tells whether this one did, and
  // otherwise the field stays 0.
  if (st.stx_mask & STATX_BTIME) attributes.creationSeconds = Seconds(st.stx_btime);
  attributes.modificationSeconds = Seconds(st.stx_mtime);
  return attributes;
}

std::optional<QByteArray> FolderCrashReports::Read(const QString& path, qint64 limit) const {
  ++const_cast<FolderCrashReports*>(this)->reads;
  std::optional<QByteArray> result;
  // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO without a writer from
  // blocking the call. The checks below use the open descriptor, so they concern the very file
  // that is read, even if the path is replaced meanwhile.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    QFile file;
    struct stat st {};
    // Opening comes last because success hands the descriptor to QFile, which then closes it; a
    // failed check leaves that to the else branch.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit &&
        file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      // One byte beyond the limit reveals a file that grew after fstat: with a limit of 100 and
      // 150 bytes now present, 101 are read and the result is nothing.
      const QByteArray bytes = file.read(limit + 1);
      if (bytes.size() <= limit && file.error() == QFileDevice::NoError) result = bytes;
    } else {
      ::close(fd);
    }
  }
  // Emptied before it is called, so it runs once and may install a successor. It also runs after a
  // failed read, and cannot alter the result already taken.
  if (std::function<void()> once =
          std::exchange(const_cast<FolderCrashReports*>(this)->afterRead, {}))
    once();
  return result;
}

// ---- systemd-coredump

PlatformToolRunner& platformToolRunner() {
  static PlatformToolRunner runner = [](const QString&, const QStringList&, int) {
    return std::optional<QByteArray>();
  };
  return runner;
}

CoredumpCrashReports::CoredumpCrashReports(QString executable, QString tool)
    : mExecutable(std::move(executable)), mTool(std::move(tool)) {
  // findExecutable gives an empty string when the tool is absent, which makes Available() false.
  if (mTool.isEmpty()) mTool = QStandardPaths::findExecutable(QStringLiteral("coredumpctl"));
}

QString CoredumpCrashReports::ApplicationName() const { return QFileInfo(mExecutable).fileName(); }

bool CoredumpCrashReports::Available() const { return !mTool.isEmpty() && !mExecutable.isEmpty(); }

QList<CoredumpCrashReports::Record> CoredumpCrashReports::ParseRecords(const QByteArray& json,
                                                                       const QString& executable) {
  QList<Record> records;
  const QJsonDocument document = QJsonDocument::fromJson(json);
  // Malformed JSON yields an empty array and thus no records; an element that is not an object has
  // no time or pid and is dropped.
  for (const QJsonValue& value : document.array()) {
    const QJsonObject object = value.toObject();
    // Only this program's crashes, by its exact path.
    if (object.value(QStringLiteral("exe")).toString() != executable) continue;
    const std::optional<qint64> time = WholeNumber(object.value(QStringLiteral("time")));
    const std::optional<qint64> pid = WholeNumber(object.value(QStringLiteral("pid")));
    if (time && pid && *time > 0 && *pid > 0) records << Record{*time, *pid};
  }
  return records;
}

QString CoredumpCrashReports::NameOf(const QString& application, const Record& record) {
  return QStringLiteral("%1-%2-%3.crash")
      .arg(application)
      .arg(record.timeMicroseconds)
      .arg(record.pid);
}

QList<CrashReportEntry> CoredumpCrashReports::Entries(double sinceSeconds) const {
  // Dropped first, so after an empty or failed listing, paths from an earlier one no longer
  // resolve.
  mRecords.clear();
  if (!Available()) return {};
  QStringList arguments{QStringLiteral("--no-pager"), QStringLiteral("--json=short")};
  // Rounded down so that crashes early in the starting second are kept: 1700000000.9 becomes
  // @1700000000. Zero or less lists without a time bound.
  if (sinceSeconds > 0)
    arguments << QStringLiteral("--since=@%1").arg(static_cast<qint64>(std::floor(sinceSeconds)));
  arguments << QStringLiteral("list") << mExecutable;
  const std::optional<QByteArray> listing =
      platformToolRunner()(mTool, arguments, kToolTimeLimitMs);
  // coredumpctl ends with a failure when there is nothing to list.
  if (!listing) return {};
  mRecords = ParseRecords(*listing, mExecutable);
  QList<CrashReportEntry> entries;
  for (const Record& record : mRecords) {
    const QString name = NameOf(ApplicationName(), record);
    // The path is no file path but a "time:pid" key, built the same way in Find; the two formats
    // must stay alike.
    entries << CrashReportEntry{
        name, QStringLiteral("%1:%2").arg(record.timeMicroseconds).arg(record.pid)};
  }
  return entries;
}

std::optional<CoredumpCrashReports::Record> CoredumpCrashReports::Find(const QString& path) const {
  for (const Record& record : mRecords)
    if (QStringLiteral("%1:%2").arg(record.timeMicroseconds).arg(record.pid) == path) return record;
  return std::nullopt;
}

std::optional<QByteArray> CoredumpCrashReports::Info(const Record& record) const {
  const QString key = QStringLiteral("%1:%2").arg(record.timeMicroseconds).arg(record.pid);
  // Only successful answers are cached, so a failed run is tried again. Entries does not clear the
  // cache.
  if (auto known = mTexts.find(key); known != mTexts.end()) return known->second;
  // Process ids are reused, so the query is narrowed to the crash's own second: 1700000000750000
  // asks from @1700000000 until @1700000001.
  const qint64 second = record.timeMicroseconds / 1000000;
  const std::optional<QByteArray> text =
      platformToolRunner()(mTool,
                           {QStringLiteral("--no-pager"), QStringLiteral("--since=@%1").arg(second),
                            QStringLiteral("--until=@%1").arg(second + 1), QStringLiteral("info"),
                            QString::number(record.pid)},
                           kToolTimeLimitMs);
  if (text) mTexts[key] = *text;
  return text;
}

std::optional<CrashReportAttributes> CoredumpCrashReports::Attributes(const QString& path) const {
  const std::optional<Record> record = Find(path);
  if (!record) return std::nullopt;
  const std::optional<QByteArray> text = Info(*record);
  if (!text) return std::nullopt;
  CrashReportAttributes attributes;
  attributes.isRegular = true;
  // Process id and crash time fill the two identity fields, so records that differ in either
  // remain distinct.
  attributes.fileNumber = record->pid;
  attributes.volumeNumber = record->timeMicroseconds;
  // Getting the size needs the full text, so the first look at a record runs the tool; a later
  // Read takes the text from the cache.
  attributes.size = text->size();
  attributes.creationSeconds = attributes.modificationSeconds = record->timeMicroseconds / 1e6;
  return attributes;
}

std::optional<QByteArray> CoredumpCrashReports::Read(const QString& path, qint64 limit) const {
  const std::optional<Record> record = Find(path);
  if (!record) return std::nullopt;
  std::optional<QByteArray> text = Info(*record);
  // The limit is tested once the text is in memory; a text of exactly limit bytes is returned.
  if (!text || text->size() > limit) return std::nullopt;
  return text;
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<CrashReportSource, FolderCrashReports>(); }
}  // namespace
CrashReportSource& crashReports() { return *Current(); }
// The slot takes ownership; fetch crashReports() anew after this call, since an earlier reference
// belongs to the source that was replaced.
void SetCrashReports(std::unique_ptr<CrashReportSource> source) { Current() = std::move(source); }
}  // namespace Platform
