#include "services/TimerUpdateDebugLog.h"

#include "app/DebugLogState.h"

namespace {
DebugLogSink* gOpenViewer = nullptr;
}

QStringList TimerUpdateDebugLog::NewLines() const {
  QMutexLocker lock(&DebugLogState::Mutex());
  return DebugLogState::Queue();
}

void TimerUpdateDebugLog::AppendLine(const QString& line) {
  QMutexLocker lock(&DebugLogState::Mutex());
  DebugLogState::AppendToQueue(line);
}

void TimerUpdateDebugLog::ClearNewLines() {
  QMutexLocker lock(&DebugLogState::Mutex());
  DebugLogState::Queue().clear();
}

void TimerUpdateDebugLog::SetOpenViewer(DebugLogSink* viewer) { gOpenViewer = viewer; }
DebugLogSink* TimerUpdateDebugLog::OpenViewer() { return gOpenViewer; }

void TimerUpdateDebugLog::Action() {
  DebugLogSink* viewer = gOpenViewer;
  if (!viewer) return;  // keep the queue until a viewer opens
  QStringList lines;
  {
    QMutexLocker lock(&DebugLogState::Mutex());
    lines.swap(DebugLogState::Queue());
  }
  for (const QString& line : lines) viewer->AddLog(line);
}
