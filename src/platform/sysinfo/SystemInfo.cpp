/*
 * Gathers facts about a Linux system from small text files, the account database and Qt. The
 * SystemInfoText functions work on content alone, without touching files, and LinuxSystemInfo
 * feeds them what it reads. The numeric version is derived from the full version text, so the two
 * agree wherever that text exists. LinuxSystemInfo keeps no answers, only paths, so callers that
 * cache compare SystemInfoGeneration to notice a new backend.
 */
#include "platform/sysinfo/SystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include "base/NumericText.h"
#include "platform/ServiceSlot.h"

namespace SystemInfoText {

QMap<QString, QString> ParseOsRelease(const QByteArray& content) {
  QMap<QString, QString> values;
  for (const QByteArray& rawLine : content.split('\n')) {
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype eq = line.indexOf('=');
    // Skips lines without "=" and lines with nothing before it.
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString raw = line.mid(eq + 1).trimmed();
    QString value;
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
      const QChar c = raw[i];
      // Quotes are dropped wherever they open and close, so "a"'b' gives ab. The other kind of
      // quote inside a quoted part is kept as text.
      if (quote.isNull() && (c == '"' || c == '\'')) {
        quote = c;
      } else if (!quote.isNull() && c == quote) {
        quote = QChar();
      } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
        // A backslash keeps the next character as it is, even a quote, except inside single
        // quotes, where the backslash itself is text. One at the very end of the value is kept
        // too.
        value += raw[++i];
      } else {
        value += c;
      }
    }
    // A name given twice keeps its last value.
    values.insert(key, value);
  }
  return values;
}

OSVersion ParseVersion(const QString& text) {
  QList<qint64> parts;
  const QString trimmed = text.trimmed();
  if (!trimmed.isEmpty())
    for (const QString& field : trimmed.split(u'.'))
      parts.append(NumericText::LeadingInteger(field));
  // Missing parts are filled with 0 and extra ones dropped: "12.11" becomes 12, 11, 0. The reads
  // below rely on there being three.
  parts.resize(3);
  return {parts[0], parts[1], parts[2]};
}

namespace {
// Longer than any version a system writes: what is longer is not one.
constexpr qsizetype kLongestVersion = 32;

// The test against 0x80 is needed because isLetterOrNumber also accepts letters outside ASCII.
bool IsVersionWord(const QString& text) {
  if (text.isEmpty() || text.size() > kLongestVersion) return false;
  for (const QChar c : text)
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'_' && c != u'-' &&
        c != u'~')
      return false;
  return true;
}

// The dotted numbers text begins with ("24.04.1" of "24.04.1 LTS").
QString LeadingDottedNumber(const QString& whole) {
  // One past the longest version is enough to tell it is too long.
  const QString text = whole.left(kLongestVersion + 1);
  // end moves past a run of digits, then past a dot only when a digit follows. "24.04.1 LTS" stops
  // at 2, 5 and 7 and gives "24.04.1"; "12." gives "12", and "trixie" gives nothing.
  qsizetype end = 0;
  while (end < text.size()) {
    qsizetype digits = end;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
    if (digits == end) break;
    end = digits;
    if (end + 1 < text.size() && text[end] == u'.' && text[end + 1] >= u'0' &&
        text[end + 1] <= u'9')
      ++end;
    else
      break;
  }
  return text.left(end);
}
}  // namespace

QString FullVersion(const QMap<QString, QString>& osRelease, const QByteArray& debianVersion) {
  const QString id = osRelease.value(QStringLiteral("VERSION_ID")).trimmed();
  QString text = IsVersionWord(id) ? id : QString();
  // A candidate counts only where it says more than VERSION_ID and agrees
  // with it: Ubuntu's debian_version names the Debian it came from.
  const auto consider = [&](const QString& candidate) {
    // Only a longer candidate can add anything: VERSION "12 (bookworm)" yields "12" and leaves a
    // VERSION_ID of "12" alone.
    if (!IsVersionWord(candidate) || candidate.size() <= text.size()) return;
    // The added dot makes whole parts match: "12" is extended by "12.11" but not by "120.1". With
    // no usable VERSION_ID, the first valid candidate is taken.
    if (text.isEmpty() || candidate.startsWith(text + u'.')) text = candidate;
  };
  consider(LeadingDottedNumber(osRelease.value(QStringLiteral("VERSION")).trimmed()));
  if (osRelease.value(QStringLiteral("ID")).trimmed() == u"debian") {
    const QString line =
        QString::fromUtf8(debianVersion.left(kLongestVersion * 2)).section(u'\n', 0, 0).trimmed();
    // "trixie/sid" on testing: no number to add.
    if (LeadingDottedNumber(line) == line) consider(line);
  }
  return text;
}

}  // namespace SystemInfoText

namespace {

// A file that cannot be opened reads as empty, which callers treat as a missing fact. The cap of 1
// MiB bounds the read without asking for a size, which files in /proc do not report.
QByteArray ReadSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(1 << 20);
}

// Keys match by prefix, as padding may stand before the colon. With several processors listed, the
// first one's line answers.
QString FirstLineValue(const QByteArray& content, const QByteArray& key) {
  for (const QByteArray& line : content.split('\n')) {
    if (!line.startsWith(key)) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon >= 0) return QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return {};
}

// The result lies in static storage that a later lookup may overwrite, so callers copy the strings
// at once. It is null when the user has no account entry.
const passwd* CurrentUser() { return getpwuid(getuid()); }

}  // namespace

LinuxSystemInfo::LinuxSystemInfo(QStringList osReleaseFiles, QString debianVersionFile)
    : mOsReleaseFiles(std::move(osReleaseFiles)),
      mDebianVersionFile(std::move(debianVersionFile)) {}

QMap<QString, QString> LinuxSystemInfo::OsRelease() const {
  // The first file that exists decides, even if it turns out empty or unreadable.
  for (const QString& path : mOsReleaseFiles)
    if (QFile::exists(path)) return SystemInfoText::ParseOsRelease(ReadSmallFile(path));
  return {};
}

QString LinuxSystemInfo::OSName() const {
  const QString name = OsRelease().value("NAME");
  return name.isEmpty() ? QStringLiteral("Linux") : name;
}

OSVersion LinuxSystemInfo::OperatingSystemVersion() const {
  // The text is empty when VERSION_ID is no version word and nothing else helped; its leading
  // digits may still give numbers.
  const QString full = OSVersionText();
  return SystemInfoText::ParseVersion(full.isEmpty() ? OsRelease().value("VERSION_ID") : full);
}

QString LinuxSystemInfo::OSVersionText() const {
  return SystemInfoText::FullVersion(OsRelease(), ReadSmallFile(mDebianVersionFile));
}

MachineFacts LinuxSystemInfo::Machine() const {
  MachineFacts facts;
  facts.model =
      QString::fromUtf8(ReadSmallFile("/sys/devices/virtual/dmi/id/product_name")).trimmed();
  facts.processor = FirstLineValue(ReadSmallFile("/proc/cpuinfo"), "model name");
  facts.architecture = QSysInfo::currentCpuArchitecture();
  facts.processorCount = QThread::idealThreadCount();
  const QString memTotal = FirstLineValue(ReadSmallFile("/proc/meminfo"), "MemTotal");
  // The value reads like "16384000 kB"; its first field times 1024 gives 16777216000 bytes.
  // Without the line the result is 0.
  facts.physicalMemoryBytes = memTotal.section(' ', 0, 0).toLongLong() * 1024;
  facts.hostName = QSysInfo::machineHostName();
  const QString pretty =
      SystemInfoText::ParseOsRelease(ReadSmallFile("/etc/machine-info")).value("PRETTY_HOSTNAME");
  facts.computerName = pretty.isEmpty() ? facts.hostName : pretty;
  facts.machineId = QString::fromLatin1(QSysInfo::machineUniqueId());
  facts.kernelVersion = QSysInfo::kernelVersion();
  return facts;
}

QString LinuxSystemInfo::UserShortName() const {
  const passwd* user = CurrentUser();
  return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

QString LinuxSystemInfo::UserFullName() const {
  const passwd* user = CurrentUser();
  if (!user || !user->pw_gecos) return {};
  // The GECOS field's first entry is the full name.
  return QString::fromLocal8Bit(user->pw_gecos).section(',', 0, 0);
}

QString LinuxSystemInfo::HomeFolder() const {
  if (!qEnvironmentVariableIsEmpty("HOME")) return QDir::homePath();
  // Qt would answer the root folder; the account's own home is the one meant,
  // and an account without one has none.
  const passwd* user = CurrentUser();
  if (!user || !user->pw_dir || !*user->pw_dir) return {};
  return QDir::cleanPath(QString::fromLocal8Bit(user->pw_dir));
}

VolumeInfo LinuxSystemInfo::BootVolume() const {
  QStorageInfo root = QStorageInfo::root();
  VolumeInfo volume;
  volume.rootPath = root.rootPath();
  volume.name = root.name().isEmpty() ? root.rootPath() : root.name();
  // Otherwise both sizes keep their -1 for unknown.
  if (root.isValid() && root.isReady()) {
    volume.freeBytes = root.bytesAvailable();
    volume.totalBytes = root.bytesTotal();
  }
  return volume;
}

QStringList LinuxSystemInfo::InstalledFontNames() const {
  // The font database needs a GUI application; a process without one gets an empty list.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  return QFontDatabase::families();
}

namespace Platform {
namespace {
quint64 gGeneration = 1;
auto& Current() { return ServiceSlot<SystemInfo, SimulatedSystemInfo>(); }
}  // namespace

SystemInfo& systemInfo() { return *Current(); }
void SetSystemInfo(std::unique_ptr<SystemInfo> info) {
  Current() = std::move(info);
  // Counting starts at 1, so a cache that starts from 0 finds itself out of date at its first
  // check.
  ++gGeneration;
}
quint64 SystemInfoGeneration() { return gGeneration; }
}  // namespace Platform
