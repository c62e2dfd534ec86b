#pragma once
// What the system profile of a bug report tells beyond the system
// information service: the program's and the machine's memory, the network
// interfaces, the program's own log lines and a hardware summary.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct ProcessMemoryFacts {
  qint64 residentBytes = 0;
  qint64 virtualBytes = 0;
  qint64 maxResidentBytes = 0;
  double pageIns = 0;  // pages read in from disk (major faults)
};

struct HostMemoryFacts {
  qint64 pageSize = 4096;
  qint64 freePages = 0;
  qint64 inactivePages = 0;
  qint64 activePages = 0;
  qint64 wiredPages = 0;  // locked in memory, never paged out
  qint64 availableBytes = 0;
};

struct NetworkInterfaceFacts {
  QString ipAddress;
  QString macAddress;
  QString subnetMask;
};

class ProfileFacts {
 public:
  virtual ~ProfileFacts() = default;
  virtual ProcessMemoryFacts ProcessMemory() const = 0;
  virtual HostMemoryFacts HostMemory() const = 0;
  virtual QList<NetworkInterfaceFacts> NetworkInterfaces() const = 0;
  // The user's own library of program data (the data home).
  virtual QString UserLibraryFolder() const = 0;
  // This program's own lines of the system log, oldest first; empty when
  // there are none or the log cannot be read.
  virtual QString OwnLogLines() const = 0;
  // A hardware summary from the system's tool; empty when it gave nothing.
  virtual QString HardwareReport() const = 0;
};

// /proc, Qt's network interfaces, journalctl (only lines under the program's
// identifier) and lscpu, both through the platform's tool runner.
class LinuxProfileFacts : public ProfileFacts {
 public:
  ProcessMemoryFacts ProcessMemory() const override;
  HostMemoryFacts HostMemory() const override;
  QList<NetworkInterfaceFacts> NetworkInterfaces() const override;
  QString UserLibraryFolder() const override;
  QString OwnLogLines() const override;
  QString HardwareReport() const override;
};

class SimulatedProfileFacts : public ProfileFacts {
 public:
  ProcessMemoryFacts ProcessMemory() const override { return process; }
  HostMemoryFacts HostMemory() const override { return host; }
  QList<NetworkInterfaceFacts> NetworkInterfaces() const override { return interfaces; }
  QString UserLibraryFolder() const override { return userLibrary; }
  QString OwnLogLines() const override { return logLines; }
  QString HardwareReport() const override { return hardware; }

  ProcessMemoryFacts process;
  HostMemoryFacts host;
  QList<NetworkInterfaceFacts> interfaces;
  QString userLibrary = QStringLiteral("/home/user/.local/share");
  QString logLines;
  QString hardware;
};

namespace ProfileFactsText {
// "VmRSS:   1234 kB" lines of /proc/<pid>/status and /proc/meminfo, in bytes.
qint64 KilobyteValue(const QByteArray& content, const QByteArray& key);
}  // namespace ProfileFactsText

namespace Platform {
ProfileFacts& profileFacts();
void SetProfileFacts(std::unique_ptr<ProfileFacts> facts);
}  // namespace Platform
