#include "app/CoreBasicUI.h"

#include <QCoreApplication>
#include <QThread>

#include "app/DebugLogState.h"
#include "platform/systemlog/SystemLog.h"
#include "services/TimerUpdateDebugLog.h"

namespace DebugLogState {
QMutex& Mutex() {
  static QMutex mutex;
  return mutex;
}
QStringList& Buffer() {
  static QStringList buffer;
  return buffer;
}
QStringList& Queue() {
  static QStringList queue;
  return queue;
}
void AppendToQueue(const QString& line) {
  QStringList& queue = Queue();
  if (queue.size() > kKeptBeforeInsert) queue.remove(0, queue.size() - kKeptBeforeInsert);
  queue.append(line);
}
}  // namespace DebugLogState

namespace CoreBasicUI {

TimerUpdateDebugLog* tmrUpdateDebugLog = nullptr;

namespace {
void RestartDelivery() {
  if (!tmrUpdateDebugLog) return;
  tmrUpdateDebugLog->SetPeriod(100);
  if (tmrUpdateDebugLog->RunMode() == Scheduler::Timer::Mode::Off)
    tmrUpdateDebugLog->SetRunMode(Scheduler::Timer::Mode::Single);
  else
    tmrUpdateDebugLog->Reset();
}

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}
}  // namespace

void DebugLogTQR(const QString& text) {
  {
    QMutexLocker lock(&DebugLogState::Mutex());
    QStringList& buffer = DebugLogState::Buffer();
    if (buffer.size() > DebugLogState::kKeptBeforeInsert)
      buffer.resize(DebugLogState::kKeptBeforeInsert);
    Platform::systemLog().Write(text);
    buffer.prepend(text);
    if (tmrUpdateDebugLog) DebugLogState::AppendToQueue(text);
  }
  if (!tmrUpdateDebugLog) return;
  // The timer belongs to the main thread; a worker's line restarts it there.
  if (OnMainThread())
    RestartDelivery();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RestartDelivery, Qt::QueuedConnection);
}

void DebugLogShow() {
  // The viewer window arrives with the debug-log services; until then there
  // is nothing to show.
  if (TimerUpdateDebugLog::OpenViewer()) return;
}

}  // namespace CoreBasicUI

namespace GlobalMethods {
QStringList DebugLog() {
  QMutexLocker lock(&DebugLogState::Mutex());
  return DebugLogState::Buffer();
}
void ClearDebugLog() {
  QMutexLocker lock(&DebugLogState::Mutex());
  DebugLogState::Buffer().clear();
}
}  // namespace GlobalMethods
