// The system profile that travels with a bug report, in its safe form: the
// values that would identify the machine or its user read "(removed)".
#include <malloc.h>

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "BuildInfo.h"
#include "base/Scheduler.h"
#include "foundation/ExtensionDate.h"
#include "foundation/GlobalMethods.h"
#include "foundation/UniversalExtension.h"
#include "io/FolderItemExtension.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/crashreports/ProfileFacts.h"
#include "platform/sysinfo/SystemInfo.h"
#include "services/BugReporter.h"

namespace BugReporter {
namespace {

const QString kRemoved = QStringLiteral("(removed)");
constexpr qsizetype kLogTailCharacters = 10000;

std::atomic<qint64> gLiveObjects{0};

#if defined(__clang__)
const QString kCompiler = QStringLiteral("Clang " __clang_version__);
#elif defined(__GNUC__)
const QString kCompiler = QStringLiteral("GCC " __VERSION__);
#else
const QString kCompiler = QStringLiteral("C++");
#endif

QString Size(double bytes) { return FolderItemExtension::FormatFileSize(bytes, 0, true); }

QString Stamp(const QDateTime& date) {
  return date.isValid() ? ExtensionDate::ISO8601TimeStampTQR(date) : QString();
}

// A value that must not leave the machine: "(removed)", unless there is none.
QString Private(const QString& value) { return value.isEmpty() ? value : kRemoved; }

qint64 CountObjects(const QObject* object) {
  qint64 count = 1;
  for (const QObject* child : object->children()) count += CountObjects(child);
  return count;
}

qint64 LiveObjects() {
  QCoreApplication* app = QCoreApplication::instance();
  // Only the main thread may walk the object trees; a worker takes the
  // count its creator noted.
  if (!app || QThread::currentThread() != app->thread()) return gLiveObjects.load();
  NoteLiveObjects();
  return gLiveObjects.load();
}

}  // namespace

void NoteLiveObjects() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  qint64 count = CountObjects(app);
  if (qobject_cast<QApplication*>(app))
    for (const QWidget* widget : QApplication::topLevelWidgets())
      if (!widget->parent()) count += CountObjects(widget);
  gLiveObjects = count;
}

namespace {
bool IsWordCharacter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// Every occurrence of secret that is not part of a longer word, replaced.
// A plain search: a pattern made of the secret breaks on characters such as
// NUL, whose escape a following digit turns into another character.
QString ReplaceWhole(const QString& text, const QString& secret) {
  QString result;
  qsizetype copied = 0;
  for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at)) {
    const qsizetype end = at + secret.size();
    if ((at > 0 && IsWordCharacter(text.at(at - 1))) ||
        (end < text.size() && IsWordCharacter(text.at(end)))) {
      ++at;
      continue;
    }
    result += QStringView(text).mid(copied, at - copied);
    result += kRemoved;
    copied = at = end;
  }
  if (copied == 0) return text;
  result += QStringView(text).mid(copied);
  return result;
}

QString RemoveSecrets(const QString& text, const QStringList& secrets) {
  QStringList sorted;
  for (const QString& secret : secrets)
    if (!secret.trimmed().isEmpty() && !sorted.contains(secret)) sorted << secret;
  // Longest first, so a home folder goes before the user name inside it.
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString result = text;
  for (const QString& secret : sorted) result = ReplaceWhole(result, secret);
  return result;
}
}  // namespace

QString RemovePrivateValues(const QString& text, const QStringList& secrets) {
  // E-mail addresses first: a user name inside one would otherwise leave its
  // domain behind.
  static const QRegularExpression email(
      QStringLiteral("[\\w.!#$%&'*+?^`{|}~-]+@[\\w-]+(?:\\.[\\w-]+)*"),
      QRegularExpression::UseUnicodePropertiesOption);
  // The patterns match nothing in text with a broken surrogate pair: such a
  // character becomes the replacement character first.
  QString whole = text.isValidUtf16() ? text : QString::fromUtf8(text.toUtf8());
  QString result = RemoveSecrets(whole.replace(email, kRemoved), secrets);
  // An address ends where no further group follows: "10.1.2.3." ends a
  // sentence, "aa:bb:cc:dd:ee:ff:" a label.
  static const QRegularExpression mac(
      QStringLiteral("(?<![0-9A-Fa-f])(?<![0-9A-Fa-f][:-])[0-9A-Fa-f]{2}(?:[:-][0-9A-Fa-f]{2}){5}"
                     "(?![:-]?[0-9A-Fa-f])"));
  static const QRegularExpression ipv4(
      QStringLiteral("(?<!\\d)(?<!\\d\\.)(?:\\d{1,3}\\.){3}\\d{1,3}(?!\\.?\\d)"));
  // Written with "::", or as eight groups. It may follow a name and a colon
  // ("alice:fe80::1", "(removed):fe80::1"): the name, which holds a letter
  // no address has, stays as the first group. The name is taken whole at
  // once, so a long word costs one pass, not one for each of its letters.
  static const QRegularExpression ipv6(QStringLiteral(
      "(?<![\\w.])(?<![\\w:.]:)(?!:[0-9A-Fa-f])((?:(?=\\w*[G-Zg-z_])\\w++:(?=[0-9A-Fa-f]))?)"
      "(?:(?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}|"
      "(?:[0-9A-Fa-f]{1,4}:){1,7}:|(?:[0-9A-Fa-f]{1,4}:){0,6}:(?::?[0-9A-Fa-f]{1,4}){1,7})"
      "(?!:?\\w)"));
  result.replace(mac, kRemoved).replace(ipv4, kRemoved);
  result.replace(ipv6, QStringLiteral("\\1") + kRemoved);
  return result;
}

QStringList PrivateValuesOfThisMachine() {
  const SystemInfo& system = Platform::systemInfo();
  const MachineFacts machine = system.Machine();
  QStringList secrets{machine.computerName,   machine.hostName,      machine.machineId,
                      system.UserShortName(), system.UserFullName(), system.HomeFolder()};
  for (const NetworkInterfaceFacts& interface : Platform::profileFacts().NetworkInterfaces())
    secrets << interface.ipAddress << interface.macAddress;
  return secrets;
}

QString RemovePrivateValues(const QString& text) {
  return RemovePrivateValues(text, PrivateValuesOfThisMachine());
}

QString GetSystemProfile(bool detailed, bool quiet, const std::function<void()>& checkStop) {
  (void)quiet;  // the log is read by a tool: a failure only leaves it out
  const auto stopPoint = [&] {
    if (checkStop) checkStop();
  };
  const SystemInfo& system = Platform::systemInfo();
  const ProfileFacts& facts = Platform::profileFacts();
  const MachineFacts machine = system.Machine();
  const QList<NetworkInterfaceFacts> interfaces = facts.NetworkInterfaces();
  const QStringList secrets = PrivateValuesOfThisMachine();

  QStringList lines;
  const QDateTime now = Scheduler::CurrentClock().CurrentDateTime().toLocalTime();
  const VolumeInfo volume = system.BootVolume();
  const HostMemoryFacts host = facts.HostMemory();
  const struct mallinfo2 heap = ::mallinfo2();
  const QStringList version = QString::fromLatin1(BuildInfo::kVersion).split(QLatin1Char('.'));
  lines << QStringLiteral("==> Basic Information <==")
        << QStringLiteral("Current date: ") + Stamp(now)
        << QStringLiteral("Version: %1.%2.%3.0")
               .arg(version.value(0, QStringLiteral("0")), version.value(1, QStringLiteral("0")),
                    version.value(2, QStringLiteral("0")))
        << QStringLiteral("Retail Build: ") + UniversalExtension::ToEnglishTQR(true)
        << QStringLiteral("Orbisto Build: ") + UniversalExtension::ToEnglishTQR(false)
        << QStringLiteral("Sandboxed: ") +
               UniversalExtension::ToEnglishTQR(GlobalMethods::IsSandboxed())
        << QStringLiteral("Qt build: ") + QString::fromLatin1(qVersion())
        << QStringLiteral("Available HDD: ") + Size(static_cast<double>(volume.freeBytes))
        << QStringLiteral("Available RAM: ") + Size(static_cast<double>(host.availableBytes))
        << QStringLiteral("Runtime.MemoryUsed: ") +
               Size(static_cast<double>(heap.uordblks + heap.hblkhd))
        << QStringLiteral("Runtime.ObjectCount: ") + QString::number(LiveObjects())
        << QStringLiteral("Compiler Version: ") + kCompiler
        << QStringLiteral("User Data Folder: ") + facts.UserLibraryFolder();
  stopPoint();

  lines << QString() << QStringLiteral("==> Version Information <==")
        << QStringLiteral("Description: ") + QString::fromUtf8(BuildInfo::kProductLabel)
        << QStringLiteral("Version: ") + QString::fromLatin1(BuildInfo::kVersion)
        << QStringLiteral("Copyright: ") + QStringLiteral("Tesmer")
        << QStringLiteral("Build Date: ") + Stamp(Platform::applicationBundle().BuildDate());
  const QStringList arguments =
      QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
  lines << QString() << QStringLiteral("==> Host Information <==")
        << QStringLiteral("Computer name: ") + Private(machine.computerName)
        << QStringLiteral("Short Username: ") + Private(system.UserShortName())
        << QStringLiteral("User Name: ") + Private(system.UserFullName())
        << QStringLiteral("Command Line: ") + arguments.join(QLatin1Char(' '))
        << QStringLiteral("Distribution: ") + system.OSName()
        << QStringLiteral("OS Version: ") + GlobalMethods::GetSystemVersion(false)
        << QStringLiteral("Computer model: ") + machine.model;

  lines << QString() << QStringLiteral("==> Executable Information <==");
  const QString executable = Platform::applicationBundle().ExecutablePath();
  const QFileInfo file(executable);
  if (!executable.isEmpty() && file.exists()) {
    lines << QStringLiteral("Executable Name: ") + file.fileName()
          << QStringLiteral("Executable Path: ") + file.absoluteFilePath()
          << QStringLiteral("Executable Size: ") +
                 FolderItemExtension::FormatFileSize(static_cast<double>(file.size()), 1, true)
          << QStringLiteral("Executable Modification Date: ") + Stamp(file.lastModified())
          << QStringLiteral("Executable Creation Date: ") +
                 Stamp(file.birthTime().isValid() ? file.birthTime() : file.metadataChangeTime());
  }
  stopPoint();

  QString firstMac;
  for (const NetworkInterfaceFacts& interface : interfaces)
    if (firstMac.isEmpty() && !interface.macAddress.isEmpty() &&
        interface.macAddress != QLatin1String("00:00:00:00:00:00"))
      firstMac = interface.macAddress;
  lines << QString() << QStringLiteral("==> Hardware Information <==")
        << QStringLiteral("CPU Brand: ") + machine.processor
        << QStringLiteral("MAC Address: ") + Private(firstMac)
        << QStringLiteral("Machine ID: ") + Private(machine.machineId)
        << QStringLiteral("Processor Count: ") + QString::number(machine.processorCount);

  lines << QString() << QStringLiteral("==> Memory Information <==")
        << QStringLiteral("RAM: ") + Size(static_cast<double>(machine.physicalMemoryBytes));
  const ProcessMemoryFacts process = facts.ProcessMemory();
  const double page = static_cast<double>(host.pageSize);
  lines << QStringLiteral("Application Resident Size: ") + Size(process.residentBytes)
        << QStringLiteral("Application Virtual Size: ") + Size(process.virtualBytes)
        << QStringLiteral("Application Integral Max Resident Size: ") +
               Size(process.maxResidentBytes)
        << QStringLiteral("Application Page Ins: ") + QString::number(process.pageIns)
        << QStringLiteral("Computer Free Memory: ") + Size(host.freePages * page)
        << QStringLiteral("Computer Inactive Memory: ") + Size(host.inactivePages * page)
        << QStringLiteral("Computer Active Memory: ") + Size(host.activePages * page)
        << QStringLiteral("Computer Wired Memory: ") + Size(host.wiredPages * page)
        << QStringLiteral("Computer Total Free Memory: ") +
               Size(static_cast<double>(host.freePages + host.inactivePages) * page)
        << QStringLiteral("Computer Total Used Memory: ") +
               Size(static_cast<double>(host.activePages + host.wiredPages) * page);

  lines << QString() << QStringLiteral("==> Network Information <==")
        << QStringLiteral("Network Interface count: ") + QString::number(interfaces.size());
  for (qsizetype i = 0; i < interfaces.size(); ++i) {
    const QString index = QString::number(i);
    lines << index + QStringLiteral("> IPAddress: ") + Private(interfaces[i].ipAddress)
          << index + QStringLiteral("> MACAddress: ") + Private(interfaces[i].macAddress)
          << index + QStringLiteral("> SubnetMask: ") + interfaces[i].subnetMask;
    stopPoint();
  }

  // Paths and the command line may still name the user or the machine. The
  // labels are the program's own words and stay, whatever the names are.
  for (QString& line : lines) {
    const qsizetype value = line.indexOf(QStringLiteral(": "));
    if (value >= 0) line = line.left(value + 2) + RemoveSecrets(line.mid(value + 2), secrets);
  }

  if (detailed && !GlobalMethods::IsSandboxed()) {
    lines << QString() << QStringLiteral("==> Detailed Information <==");
    const QString log = facts.OwnLogLines();
    if (!log.isEmpty())
      lines << QStringLiteral("===> System log <===")
            << QStringLiteral("...") + RemovePrivateValues(log.right(kLogTailCharacters), secrets);
    stopPoint();
    const QString hardware = facts.HardwareReport();
    if (!hardware.isEmpty())
      lines << QStringLiteral("===> Hardware report (lscpu) <===")
            << RemovePrivateValues(hardware, secrets);
  }
  return lines.join(QLatin1Char('\n'));
}

QString SystemProfileForReading(const QString& profile) {
  // Captions the service knows, and what a Linux user calls them; an empty
  // name drops a line that is never a fact here.
  static const std::pair<const char*, const char*> kWords[] = {
      {"Retail Build: ", ""},
      {"Orbisto Build: ", ""},
      {"Sandboxed: ", ""},
      {"Runtime.MemoryUsed: ", "Heap in use: "},
      {"Runtime.ObjectCount: ", "Qt objects: "},
      {"Available HDD: ", "Free disk space: "},
      {"Application Page Ins: ", "Application major page faults: "},
      {"Computer Wired Memory: ", "Computer unevictable memory: "},
  };
  QStringList lines = profile.split(QLatin1Char('\n'));
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    for (const auto& [caption, words] : kWords) {
      if (!lines[i].startsWith(QLatin1String(caption))) continue;
      if (*words == '\0')
        lines.removeAt(i);
      else
        lines[i].replace(0, qsizetype(std::strlen(caption)), QString::fromLatin1(words));
      break;
    }
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace BugReporter
