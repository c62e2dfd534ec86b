#pragma once
// The system log: where the debug log echoes its lines and where low-level
// helpers leave notes the user never sees.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // Safe from any thread.
  virtual void Write(const QString& text) = 0;
};

// syslog(3) under the bundle identifier, user facility.
class LinuxSystemLog : public SystemLog {
 public:
  LinuxSystemLog();
  void Write(const QString& text) override;
};

// Keeps every line for tests to read.
class SimulatedSystemLog : public SystemLog {
 public:
  void Write(const QString& text) override;
  QStringList Lines() const;
  void Clear();

 private:
  mutable QMutex mMutex;
  QStringList mLines;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
SystemLog& systemLog();
void SetSystemLog(std::unique_ptr<SystemLog> log);
}  // namespace Platform
