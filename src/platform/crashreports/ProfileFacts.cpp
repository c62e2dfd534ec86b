#include "platform/crashreports/ProfileFacts.h"

#include <unistd.h>

#include <QFile>
#include <QNetworkInterface>
#include <QStandardPaths>

#include "BuildInfo.h"
#include "platform/ServiceSlot.h"
#include "platform/crashreports/CrashReportSource.h"

namespace {
constexpr int kToolTimeLimitMs = 15000;

QByteArray ReadProcFile(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(1 << 20);
}

QString RunTool(const QString& name, const QStringList& arguments) {
  const QString tool = QStandardPaths::findExecutable(name);
  if (tool.isEmpty()) return {};
  const std::optional<QByteArray> output = platformToolRunner()(tool, arguments, kToolTimeLimitMs);
  return output ? QString::fromUtf8(*output) : QString();
}
}  // namespace

namespace ProfileFactsText {
qint64 KilobyteValue(const QByteArray& content, const QByteArray& key) {
  for (const QByteArray& line : content.split('\n')) {
    if (!line.startsWith(key + ':')) continue;
    return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return 0;
}
}  // namespace ProfileFactsText

ProcessMemoryFacts LinuxProfileFacts::ProcessMemory() const {
  const QByteArray status = ReadProcFile("/proc/self/status");
  ProcessMemoryFacts facts;
  facts.residentBytes = ProfileFactsText::KilobyteValue(status, "VmRSS");
  facts.virtualBytes = ProfileFactsText::KilobyteValue(status, "VmSize");
  facts.maxResidentBytes = ProfileFactsText::KilobyteValue(status, "VmHWM");
  // Field 12 of /proc/self/stat (after the command in parentheses): majflt.
  const QByteArray stat = ReadProcFile("/proc/self/stat");
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  facts.pageIns = fields.value(9).toDouble();
  return facts;
}

HostMemoryFacts LinuxProfileFacts::HostMemory() const {
  const QByteArray info = ReadProcFile("/proc/meminfo");
  HostMemoryFacts facts;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  facts.pageSize = pageSize > 0 ? pageSize : 4096;
  facts.freePages = ProfileFactsText::KilobyteValue(info, "MemFree") / facts.pageSize;
  facts.inactivePages = ProfileFactsText::KilobyteValue(info, "Inactive") / facts.pageSize;
  facts.activePages = ProfileFactsText::KilobyteValue(info, "Active") / facts.pageSize;
  facts.wiredPages = ProfileFactsText::KilobyteValue(info, "Unevictable") / facts.pageSize;
  facts.availableBytes = ProfileFactsText::KilobyteValue(info, "MemAvailable");
  return facts;
}

QList<NetworkInterfaceFacts> LinuxProfileFacts::NetworkInterfaces() const {
  QList<NetworkInterfaceFacts> list;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    NetworkInterfaceFacts facts;
    facts.macAddress = interface.hardwareAddress();
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    if (!entries.isEmpty()) {
      facts.ipAddress = entries.first().ip().toString();
      facts.subnetMask = entries.first().netmask().toString();
    }
    list << facts;
  }
  return list;
}

QString LinuxProfileFacts::UserLibraryFolder() const {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString LinuxProfileFacts::OwnLogLines() const {
  // Only the lines the program itself wrote, by its identifier, as this user.
  return RunTool(QStringLiteral("journalctl"),
                 {QStringLiteral("--no-pager"), QStringLiteral("--quiet"),
                  QStringLiteral("--output=short-iso"), QStringLiteral("--lines=500"),
                  QStringLiteral("--identifier=") + QLatin1String(BuildInfo::kBundleIdentifier),
                  QStringLiteral("_UID=%1").arg(::getuid())});
}

QString LinuxProfileFacts::HardwareReport() const { return RunTool(QStringLiteral("lscpu"), {}); }

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<ProfileFacts, SimulatedProfileFacts>(); }
}  // namespace
ProfileFacts& profileFacts() { return *Current(); }
void SetProfileFacts(std::unique_ptr<ProfileFacts> facts) { Current() = std::move(facts); }
}  // namespace Platform
