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
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString raw = line.mid(eq + 1).trimmed();
    QString value;
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
      const QChar c = raw[i];
      if (quote.isNull() && (c == '"' || c == '\'')) {
        quote = c;
      } else if (!quote.isNull() && c == quote) {
        quote = QChar();
      } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
        value += raw[++i];
      } else {
        value += c;
      }
    }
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
  parts.resize(3);
  return {parts[0], parts[1], parts[2]};
}

}  // namespace SystemInfoText

namespace {

QByteArray ReadSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(1 << 20);
}

QString FirstLineValue(const QByteArray& content, const QByteArray& key) {
  for (const QByteArray& line : content.split('\n')) {
    if (!line.startsWith(key)) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon >= 0) return QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return {};
}

const passwd* CurrentUser() { return getpwuid(getuid()); }

}  // namespace

LinuxSystemInfo::LinuxSystemInfo(QStringList osReleaseFiles)
    : mOsReleaseFiles(std::move(osReleaseFiles)) {}

QMap<QString, QString> LinuxSystemInfo::OsRelease() const {
  for (const QString& path : mOsReleaseFiles)
    if (QFile::exists(path)) return SystemInfoText::ParseOsRelease(ReadSmallFile(path));
  return {};
}

QString LinuxSystemInfo::OSName() const {
  const QString name = OsRelease().value("NAME");
  return name.isEmpty() ? QStringLiteral("Linux") : name;
}

OSVersion LinuxSystemInfo::OperatingSystemVersion() const {
  return SystemInfoText::ParseVersion(OsRelease().value("VERSION_ID"));
}

MachineFacts LinuxSystemInfo::Machine() const {
  MachineFacts facts;
  facts.model =
      QString::fromUtf8(ReadSmallFile("/sys/devices/virtual/dmi/id/product_name")).trimmed();
  facts.processor = FirstLineValue(ReadSmallFile("/proc/cpuinfo"), "model name");
  facts.architecture = QSysInfo::currentCpuArchitecture();
  facts.processorCount = QThread::idealThreadCount();
  const QString memTotal = FirstLineValue(ReadSmallFile("/proc/meminfo"), "MemTotal");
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
  if (root.isValid() && root.isReady()) {
    volume.freeBytes = root.bytesAvailable();
    volume.totalBytes = root.bytesTotal();
  }
  return volume;
}

QStringList LinuxSystemInfo::InstalledFontNames() const {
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
  ++gGeneration;
}
quint64 SystemInfoGeneration() { return gGeneration; }
}  // namespace Platform
