#include "services/TimerUpdateDebugLog.h"

namespace {
DebugLogSink* gOpenViewer = nullptr;
}

TimerUpdateDebugLog::TimerUpdateDebugLog() { DebugLog::SetListener(this); }

TimerUpdateDebugLog::~TimerUpdateDebugLog() { DebugLog::RemoveListener(this); }

QStringList TimerUpdateDebugLog::NewLines() const { return DebugLog::QueuedLines(); }

void TimerUpdateDebugLog::AppendLine(const QString& line) { DebugLog::AppendQueuedLine(line); }

void TimerUpdateDebugLog::ClearNewLines() { DebugLog::ClearQueuedLines(); }

void TimerUpdateDebugLog::SetOpenViewer(DebugLogSink* viewer) { gOpenViewer = viewer; }
DebugLogSink* TimerUpdateDebugLog::OpenViewer() { return gOpenViewer; }

void TimerUpdateDebugLog::DebugLogLinesQueued() {
  SetPeriod(100);
  if (RunMode() == Scheduler::Timer::Mode::Off)
    SetRunMode(Scheduler::Timer::Mode::Single);
  else
    Reset();
}

void TimerUpdateDebugLog::Action() {
  DebugLogSink* viewer = gOpenViewer;
  // Without a viewer the queue only repeats the log, which a viewer takes
  // whole as it opens: kept, it would hold a second slot for every line.
  if (!viewer) return DebugLog::ClearQueuedLines();
  viewer->AddLogs(DebugLog::TakeQueuedLines());
}
