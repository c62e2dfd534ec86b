#pragma once
// Hands the lines logged since the last delivery to the open debug-log viewer,
// 100 ms after the last line of a burst.

#include <QPointer>
#include <QStringList>

#include "foundation/Scheduler.h"

// What the delivery needs of a viewer window.
class DebugLogSink {
 public:
  virtual ~DebugLogSink() = default;
  virtual void AddLog(const QString& line) = 0;
};

class TimerUpdateDebugLog : public Scheduler::Timer {
 public:
  // The lines logged and not yet handed over, oldest first.
  QStringList NewLines() const;
  void AppendLine(const QString& line);
  void ClearNewLines();

  // The open viewer, or null; the viewer registers itself while it is open.
  static void SetOpenViewer(DebugLogSink* viewer);
  static DebugLogSink* OpenViewer();

 protected:
  void Action() override;
};
