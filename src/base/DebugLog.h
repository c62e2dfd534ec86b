#pragma once
// The program's one debug log: an in-memory log (newest line first), echoed
// to the system log once the platform has registered it, and a queue of the lines not yet handed to
// the viewer. Any thread may log; the listener, the viewer's delivery timer, is told on the main
// thread.

#include <QString>
#include <QStringList>

// Told on the main thread after lines were queued for it. Registers on the
// main thread, and unregisters before it is destroyed.
class DebugLogListener {
 public:
  virtual ~DebugLogListener() = default;
  virtual void DebugLogLinesQueued() = 0;
};

namespace DebugLog {
// The log keeps 10,000 older lines plus the newest one.
inline constexpr qsizetype kKeptBeforeInsert = 10000;

// Lines are queued only while a listener is registered; the newest
// registration wins. Main thread only.
void SetListener(DebugLogListener* listener);
// Drops the registration when it is still this listener's.
void RemoveListener(DebugLogListener* listener);

// The queued lines, oldest first.
QStringList QueuedLines();
// Takes them out of the queue.
QStringList TakeQueuedLines();
void AppendQueuedLine(const QString& line);
// Where every line is echoed as it is logged: the platform's system log,
// which registers itself when it is installed. Nothing until then. Called
// under the log's lock, from any thread.
void SetEcho(void (*echo)(const QString& text));
void ClearQueuedLines();
// The whole log, newest first, for a viewer that fills itself from it; the
// queue, whose lines the log already holds, is emptied with the same lock.
QStringList TakeLogForViewer();
}  // namespace DebugLog

namespace CoreBasicUI {
// Appends one line to the debug log. Safe from any thread.
void DebugLogTQR(const QString& text);
}  // namespace CoreBasicUI

namespace GlobalMethods {
// A copy of the in-memory debug log, newest line first.
QStringList DebugLog();
void ClearDebugLog();
}  // namespace GlobalMethods
