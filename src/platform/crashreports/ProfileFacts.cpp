/*
 * Collects facts about the process and the machine from text files under /proc, the getifaddrs
 * list and two command-line tools. A source that cannot be read leaves its facts at zero or empty
 * instead of raising an error, so a caller cannot tell a missing value from a real zero. Small
 * helpers turn raw lines and socket addresses into numbers and text, and the LinuxProfileFacts
 * methods assemble them. The functions at the end give access to the one ProfileFacts object in
 * use and replace it.
 */
#include "platform/crashreports/ProfileFacts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netpacket/packet.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <cstddef>

#include "BuildInfo.h"
#include "platform/ServiceSlot.h"
#include "platform/crashreports/CrashReportSource.h"

namespace {
constexpr int kToolTimeLimitMs = 15000;

QByteArray ReadProcFile(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Files under /proc report a size of zero, so the read asks for a fixed bound of 1 MiB instead
  // of going by the size.
  return file.read(1 << 20);
}

// An IPv4 or IPv6 address as text; a link-local IPv6 address names its
// interface when given ("fe80::1%eth0").
QString AddressText(const sockaddr* address, const char* interface = nullptr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                sizeof text);
    return QString::fromLatin1(text);
  }
  // Whatever is not AF_INET is read as IPv6 from here on, so callers must pass one of these two
  // families.
  const in6_addr& ip6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  ::inet_ntop(AF_INET6, &ip6, text, sizeof text);
  QString result = QString::fromLatin1(text);
  if (interface && IN6_IS_ADDR_LINKLOCAL(&ip6)) result += u'%' + QString::fromLatin1(interface);
  return result;
}

// A link-level address as upper-case hex bytes between colons. The C
// library keeps room past sll_addr's eight bytes for longer ones.
QString HardwareText(const sockaddr* address) {
  const auto* link = reinterpret_cast<const sockaddr_ll*>(address);
  // Counted from the start of the structure, because sll_halen may be larger than the declared
  // sll_addr array.
  const auto* bytes = reinterpret_cast<const uchar*>(address) + offsetof(sockaddr_ll, sll_addr);
  QString text;
  for (int i = 0; i < link->sll_halen; ++i) {
    if (i) text += u':';
    // Padding keeps two digits a byte: 10 becomes "a", then "0a", then "0A".
    text += QString::number(bytes[i], 16).rightJustified(2, u'0').toUpper();
  }
  return text;
}

QString RunTool(const QString& name, const QStringList& arguments) {
  const QString tool = QStandardPaths::findExecutable(name);
  if (tool.isEmpty()) return {};
  const std::optional<QByteArray> output = platformToolRunner()(tool, arguments, kToolTimeLimitMs);
  // A tool that is not installed and one whose run gave no output both end as an empty text.
  return output ? QString::fromUtf8(*output) : QString();
}
}  // namespace

namespace ProfileFactsText {
qint64 KilobyteValue(const QByteArray& content, const QByteArray& key) {
  for (const QByteArray& line : content.split('\n')) {
    // The colon belongs to the match: without it "Active" would also match the "Active(anon):"
    // line.
    if (!line.startsWith(key + ':')) continue;
    // For "VmRSS:   1234 kB" the part after the colon is trimmed to "1234 kB", its first word is
    // 1234, and the result is 1234 * 1024 = 1263616. A word that is no number gives 0.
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
  // The command may itself contain spaces and parentheses, so the split starts after the last ")"
  // and the space behind it.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  // The list starts at field 3, so field 12 has index 9. Too short a list yields an empty value
  // and so 0.
  facts.pageIns = fields.value(9).toDouble();
  return facts;
}

HostMemoryFacts LinuxProfileFacts::HostMemory() const {
  const QByteArray info = ReadProcFile("/proc/meminfo");
  HostMemoryFacts facts;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // The fallback also keeps the divisions below from dividing by zero.
  facts.pageSize = pageSize > 0 ? pageSize : 4096;
  // KilobyteValue answers in bytes: 8192 kB free is 8388608 bytes, or 2048 pages of 4096.
  facts.freePages = ProfileFactsText::KilobyteValue(info, "MemFree") / facts.pageSize;
  facts.inactivePages = ProfileFactsText::KilobyteValue(info, "Inactive") / facts.pageSize;
  facts.activePages = ProfileFactsText::KilobyteValue(info, "Active") / facts.pageSize;
  facts.wiredPages = ProfileFactsText::KilobyteValue(info, "Unevictable") / facts.pageSize;
  facts.availableBytes = ProfileFactsText::KilobyteValue(info, "MemAvailable");
  return facts;
}

QList<NetworkInterfaceFacts> LinuxProfileFacts::NetworkInterfaces() const {
  // Every interface in the kernel's order, each with its link-level address
  // and the first of its IP addresses.
  QList<NetworkInterfaceFacts> list;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return list;
  QList<QByteArray> names;
  QList<bool> addressed;
  // The interfaces come first, with their link-level addresses if they have one.
  for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
    if (entry->ifa_addr && entry->ifa_addr->sa_family != AF_PACKET) continue;
    // The same name can turn up in several entries; the first one makes the interface's record.
    if (names.contains(entry->ifa_name)) continue;
    names << entry->ifa_name;
    // The lists names, addressed and list grow together, so one index is valid in all three.
    addressed << false;
    NetworkInterfaceFacts facts;
    if (entry->ifa_addr) facts.macAddress = HardwareText(entry->ifa_addr);
    list << facts;
  }
  for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || !entry->ifa_netmask ||
        (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6))
      continue;
    const qsizetype index = names.indexOf(entry->ifa_name);
    // The first IP address in the list wins, be it IPv4 or IPv6. An address under a name the first
    // pass did not record is passed over.
    if (index < 0 || addressed[index]) continue;
    addressed[index] = true;
    list[index].ipAddress = AddressText(entry->ifa_addr, entry->ifa_name);
    list[index].subnetMask = AddressText(entry->ifa_netmask);
  }
  ::freeifaddrs(all);
  return list;
}

QString LinuxProfileFacts::UserLibraryFolder() const {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Limited to the 500 newest entries, which journalctl prints oldest first.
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
// The slot is dereferenced without a check, so SetProfileFacts needs a real object, not null.
ProfileFacts& profileFacts() { return *Current(); }
void SetProfileFacts(std::unique_ptr<ProfileFacts> facts) { Current() = std::move(facts); }
}  // namespace Platform
