#pragma once
// Hands the lines logged since the last delivery to the open debug-log viewer,
// 100 ms after the last line of a burst, and lets them go then when no viewer
// is open: one that opens later takes the whole log. It is the debug log's
// listener from its construction, on the main thread, to its destruction.

#include <QPointer>
#include <QStringList>

#include "base/DebugLog.h"
#include "base/Scheduler.h"

// What the delivery needs of a viewer window.
class DebugLogSink {
 public:
  virtual ~DebugLogSink() = default;
  virtual void AddLog(const QString& line) = 0;
  // One delivery, oldest line first; the same as AddLog line by line.
  virtual void AddLogs(const QStringList& lines) {
    for (const QString& line : lines) AddLog(line);
  }
};

class TimerUpdateDebugLog : public Scheduler::Timer, public DebugLogListener {
 public:
  TimerUpdateDebugLog();
  ~TimerUpdateDebugLog() override;

  // The lines logged and not yet handed over, oldest first.
  QStringList NewLines() const;
  void AppendLine(const QString& line);
  void ClearNewLines();

  // The open viewer, or null; the viewer registers itself while it is open.
  static void SetOpenViewer(DebugLogSink* viewer);
  static DebugLogSink* OpenViewer();

  // Restarts the 100 ms wait.
  void DebugLogLinesQueued() override;

 protected:
  void Action() override;
};
