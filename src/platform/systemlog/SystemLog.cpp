#include "platform/systemlog/SystemLog.h"

#include <syslog.h>

#include "BuildInfo.h"
#include "base/DebugLog.h"
#include "platform/ServiceSlot.h"

LinuxSystemLog::LinuxSystemLog() { openlog(BuildInfo::kBundleIdentifier, LOG_PID, LOG_USER); }

void LinuxSystemLog::Write(const QString& text) {
  // Always through "%s": the text is data, never a format.
  syslog(LOG_DEBUG, "%s", text.toUtf8().constData());
}

void SimulatedSystemLog::Write(const QString& text) {
  QMutexLocker lock(&mMutex);
  mLines.append(text);
}

QStringList SimulatedSystemLog::Lines() const {
  QMutexLocker lock(&mMutex);
  return mLines;
}

void SimulatedSystemLog::Clear() {
  QMutexLocker lock(&mMutex);
  mLines.clear();
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<SystemLog, SimulatedSystemLog>(); }
}  // namespace

SystemLog& systemLog() { return *Current(); }
void SetSystemLog(std::unique_ptr<SystemLog> log) {
  Current() = std::move(log);
  // The debug log sits below the platform and echoes through this.
  DebugLog::SetEcho([](const QString& text) { systemLog().Write(text); });
}
}  // namespace Platform
