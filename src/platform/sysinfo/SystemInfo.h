#pragma once
// Facts about the running system: the operating system's name and version,
// the machine, the user, the boot volume and the installed fonts.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

struct OSVersion {
  qint64 major = 0;
  qint64 minor = 0;
  qint64 patch = 0;
};

struct MachineFacts {
  QString model;
  QString processor;
  QString architecture;
  int processorCount = 0;
  qint64 physicalMemoryBytes = 0;
  QString hostName;
  QString computerName;
  QString machineId;
  QString kernelVersion;
};

struct VolumeInfo {
  QString name;
  QString rootPath;
  qint64 freeBytes = -1;  // -1: unknown
  qint64 totalBytes = -1;
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual QString OSName() const = 0;
  // Always three numbers; a system that gives fewer has the rest as 0.
  virtual OSVersion OperatingSystemVersion() const = 0;
  // The version as the system writes it ("12.11", "24.04.1"); empty when it
  // gives none fit to show.
  virtual QString OSVersionText() const = 0;
  virtual MachineFacts Machine() const = 0;
  // The login name of the user running the process.
  virtual QString UserShortName() const = 0;
  virtual QString UserFullName() const = 0;
  // The home folder as the process sees it: $HOME, else the account's home;
  // empty when there is none.
  virtual QString HomeFolder() const = 0;
  // The volume the system started from; the first of the system's volumes.
  virtual VolumeInfo BootVolume() const = 0;
  // Family names of the installed fonts, in the system's order.
  virtual QStringList InstalledFontNames() const = 0;
};

// Reads /etc/os-release, /proc, /sys and Qt's system information.
class LinuxSystemInfo : public SystemInfo {
 public:
  // osReleaseFiles: tried in order; the first that exists is read. Debian
  // gives its point release only in debianVersionFile.
  explicit LinuxSystemInfo(QStringList osReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"},
                           QString debianVersionFile = "/etc/debian_version");
  QString OSName() const override;
  OSVersion OperatingSystemVersion() const override;
  QString OSVersionText() const override;
  MachineFacts Machine() const override;
  QString UserShortName() const override;
  QString UserFullName() const override;
  QString HomeFolder() const override;
  VolumeInfo BootVolume() const override;
  QStringList InstalledFontNames() const override;

 private:
  QMap<QString, QString> OsRelease() const;
  QStringList mOsReleaseFiles;
  QString mDebianVersionFile;
};

// Answers what the test set.
class SimulatedSystemInfo : public SystemInfo {
 public:
  QString OSName() const override { return osName; }
  OSVersion OperatingSystemVersion() const override { return version; }
  QString OSVersionText() const override { return versionText; }
  MachineFacts Machine() const override { return machine; }
  QString UserShortName() const override { return userShortName; }
  QString UserFullName() const override { return userFullName; }
  QString HomeFolder() const override { return homeFolder; }
  VolumeInfo BootVolume() const override { return bootVolume; }
  QStringList InstalledFontNames() const override { return fonts; }

  QString osName = "Linux";
  OSVersion version{1, 0, 0};
  QString versionText;
  MachineFacts machine;
  QString userShortName = "user";
  QString userFullName = "User";
  QString homeFolder = "/home/user";
  VolumeInfo bootVolume{"Root", "/", -1, -1};
  QStringList fonts;
};

namespace SystemInfoText {
// The variables of an os-release file; values unquoted as the shell would.
QMap<QString, QString> ParseOsRelease(const QByteArray& content);
// Each "."-separated part read by its leading digits (none: 0), padded or cut
// to three parts: "12" gives 12.0.0, "rolling" 0.0.0.
OSVersion ParseVersion(const QString& text);
// The system's full version from its os-release variables: VERSION_ID, or
// where that has only the leading numbers ("12", "24.04"), the longer
// version that begins with them in VERSION ("24.04.1 LTS") or, on Debian,
// in the content of /etc/debian_version ("12.11"). Only a short version
// word is taken; empty when there is none.
QString FullVersion(const QMap<QString, QString>& osRelease, const QByteArray& debianVersion);
}  // namespace SystemInfoText

namespace Platform {
// The simulated backend until start-up installs the real one.
SystemInfo& systemInfo();
void SetSystemInfo(std::unique_ptr<SystemInfo> info);
// Changes whenever a backend is installed, so caches of its answers can tell.
quint64 SystemInfoGeneration();
}  // namespace Platform
