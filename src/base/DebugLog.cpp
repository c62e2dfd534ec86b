#include "base/DebugLog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace {
// The buffer, the queue and whether anybody listens, behind one lock.
QMutex gMutex;
QStringList gBuffer;
QStringList gQueue;
DebugLogListener* gListener = nullptr;
void (*gEcho)(const QString&) = nullptr;

// Drops the queue's oldest lines beyond the log's own cap: a viewer that
// opens loads the whole log anyway. Callers hold the lock.
void AppendToQueue(const QString& line) {
  if (gQueue.size() > DebugLog::kKeptBeforeInsert)
    gQueue.remove(0, gQueue.size() - DebugLog::kKeptBeforeInsert);
  gQueue.append(line);
}

// A line equal to one of the newest is kept as a copy of that one, sharing
// its text: a window opened again and again writes the same few lines each
// time, and a full log of them then costs a slot per line, not a text.
// Callers hold the lock.
QString SharedWithRecent(const QString& text) {
  constexpr qsizetype kRecent = 16;
  const qsizetype recent = std::min(gBuffer.size(), kRecent);
  for (qsizetype i = 0; i < recent; ++i)
    if (gBuffer.at(i) == text) return gBuffer.at(i);
  return text;
}

// On the main thread: whoever listens now; a listener gone since the line was
// logged is not told.
void TellListener() {
  DebugLogListener* listener = nullptr;
  {
    QMutexLocker lock(&gMutex);
    listener = gListener;
  }
  if (listener) listener->DebugLogLinesQueued();
}

// One notice on its way to the main thread stands for every worker line
// queued before it arrives, so a flood of lines is not a flood of events.
std::atomic<bool> gNoticePending{false};

void TellListenerFromWorker() {
  gNoticePending = false;
  TellListener();
}

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}
}  // namespace

namespace DebugLog {
void SetListener(DebugLogListener* listener) {
  QMutexLocker lock(&gMutex);
  gListener = listener;
}

void RemoveListener(DebugLogListener* listener) {
  QMutexLocker lock(&gMutex);
  if (gListener == listener) gListener = nullptr;
}

QStringList QueuedLines() {
  QMutexLocker lock(&gMutex);
  return gQueue;
}

QStringList TakeQueuedLines() {
  QStringList lines;
  QMutexLocker lock(&gMutex);
  lines.swap(gQueue);
  return lines;
}

void AppendQueuedLine(const QString& line) {
  QMutexLocker lock(&gMutex);
  AppendToQueue(line);
}

void ClearQueuedLines() {
  QMutexLocker lock(&gMutex);
  gQueue.clear();
}

void SetEcho(void (*echo)(const QString& text)) {
  QMutexLocker lock(&gMutex);
  gEcho = echo;
}

QStringList TakeLogForViewer() {
  QMutexLocker lock(&gMutex);
  gQueue.clear();
  return gBuffer;
}
}  // namespace DebugLog

namespace CoreBasicUI {
void DebugLogTQR(const QString& text) {
  bool queued = false;
  {
    QMutexLocker lock(&gMutex);
    if (gBuffer.size() > DebugLog::kKeptBeforeInsert) gBuffer.resize(DebugLog::kKeptBeforeInsert);
    if (gEcho) gEcho(text);
    const QString line = SharedWithRecent(text);
    gBuffer.prepend(line);
    if (gListener) {
      AppendToQueue(line);
      queued = true;
    }
  }
  if (!queued) return;
  if (OnMainThread())
    TellListener();
  else if (QCoreApplication* app = QCoreApplication::instance();
           app && !gNoticePending.exchange(true))
    QMetaObject::invokeMethod(app, &TellListenerFromWorker, Qt::QueuedConnection);
}
}  // namespace CoreBasicUI

namespace GlobalMethods {
QStringList DebugLog() {
  QMutexLocker lock(&gMutex);
  return gBuffer;
}

void ClearDebugLog() {
  QMutexLocker lock(&gMutex);
  gBuffer.clear();
}
}  // namespace GlobalMethods
