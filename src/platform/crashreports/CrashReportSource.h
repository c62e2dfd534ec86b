#pragma once
// Where the system keeps the crash reports it wrote for this program. The
// program only reads them: nothing here changes, moves or removes a report.
//
// Real backend: systemd-coredump's records of this program, listed with
// `coredumpctl --json` and read with `coredumpctl info`; without that
// command there are no reports. Simulated twin: a folder the tests fill, its
// files the reports.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// One entry of the source, as listed; nothing followed.
struct CrashReportEntry {
  QString name;  // the name only
  QString path;  // what the source needs to find it again
  bool isFolder = false;
  bool isLink = false;
};

// A fresh look at one entry.
struct CrashReportAttributes {
  bool isRegular = false;
  qint64 fileNumber = -1;    // -1: not known
  qint64 volumeNumber = -1;  // -1: not known
  qint64 size = 0;
  double creationSeconds = 0;      // 0: no creation date
  double modificationSeconds = 0;  // 0: no modification date
};

class CrashReportSource {
 public:
  virtual ~CrashReportSource() = default;
  // The name the program's reports start with; empty when not known.
  virtual QString ApplicationName() const = 0;
  // False when there is nowhere to look.
  virtual bool Available() const = 0;
  // The direct entries in the source's own order. Entries older than
  // sinceSeconds may be left out. Raises PlatformException when the listing
  // fails.
  virtual QList<CrashReportEntry> Entries(double sinceSeconds) const = 0;
  // Nothing when they cannot be read.
  virtual std::optional<CrashReportAttributes> Attributes(const QString& path) const = 0;
  // The whole content, or nothing when it cannot be read or is larger than
  // limit.
  virtual std::optional<QByteArray> Read(const QString& path, qint64 limit) const = 0;
};

// Every entry of one folder: the simulated twin.
class FolderCrashReports : public CrashReportSource {
 public:
  explicit FolderCrashReports(QString folder = {},
                              QString applicationName = QStringLiteral("lumetra"))
      : folder(std::move(folder)), applicationName(std::move(applicationName)) {}
  QString ApplicationName() const override { return applicationName; }
  bool Available() const override;
  QList<CrashReportEntry> Entries(double sinceSeconds) const override;
  std::optional<CrashReportAttributes> Attributes(const QString& path) const override;
  std::optional<QByteArray> Read(const QString& path, qint64 limit) const override;

  QString folder;  // empty: none
  QString applicationName;
  // Runs once, after the next read, before the caller looks again: lets a
  // test change the report behind the reader's back.
  std::function<void()> afterRead;
  int reads = 0;
  int listings = 0;
};

// A tool run for the platform: the tool's standard output, or nothing when it
// could not be run, failed or overran timeLimitMs. Installed at start-up
// (the runner lives above the platform); until then nothing is run.
using PlatformToolRunner = std::function<std::optional<QByteArray>(
    const QString& tool, const QStringList& arguments, int timeLimitMs)>;
PlatformToolRunner& platformToolRunner();

// systemd-coredump's records of the running executable.
class CoredumpCrashReports : public CrashReportSource {
 public:
  // executable: the program's full path; tool: coredumpctl's path (empty:
  // looked up in the system's folders).
  explicit CoredumpCrashReports(QString executable, QString tool = {});
  QString ApplicationName() const override;
  bool Available() const override;
  QList<CrashReportEntry> Entries(double sinceSeconds) const override;
  std::optional<CrashReportAttributes> Attributes(const QString& path) const override;
  std::optional<QByteArray> Read(const QString& path, qint64 limit) const override;

  // One record of `coredumpctl --json=short list`, kept when it is a crash
  // of executable: its time in microseconds and process id.
  struct Record {
    qint64 timeMicroseconds = 0;
    qint64 pid = 0;
  };
  static QList<Record> ParseRecords(const QByteArray& json, const QString& executable);
  // "<application>-<time in microseconds>-<pid>.crash"
  static QString NameOf(const QString& application, const Record& record);

 private:
  std::optional<QByteArray> Info(const Record& record) const;
  std::optional<Record> Find(const QString& path) const;
  QString mExecutable;
  QString mTool;
  mutable QList<Record> mRecords;
  mutable std::map<QString, QByteArray> mTexts;
};

namespace Platform {
// The simulated backend (an empty source) until start-up installs the real one.
CrashReportSource& crashReports();
void SetCrashReports(std::unique_ptr<CrashReportSource> source);
}  // namespace Platform
