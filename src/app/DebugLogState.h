#pragma once
// The debug log's shared state: the buffer (newest first) and the queue for
// the viewer (oldest first). Worker threads log too, so both sit behind one lock.

#include <QMutex>
#include <QStringList>

namespace DebugLogState {
// The log keeps 10,000 older lines plus the newest one.
inline constexpr qsizetype kKeptBeforeInsert = 10000;
QMutex& Mutex();
// Callers hold Mutex().
QStringList& Buffer();
QStringList& Queue();
// Appends to the queue, dropping its oldest line beyond the log's own cap: a
// viewer that opens loads the whole log anyway.
void AppendToQueue(const QString& line);
}  // namespace DebugLogState
