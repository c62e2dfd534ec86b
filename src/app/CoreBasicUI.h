#pragma once
// Small user-interface services every part uses: the debug log and its viewer.

#include <QString>
#include <QStringList>

class TimerUpdateDebugLog;

namespace CoreBasicUI {
// The delivery timer; created by the shared start-up before the first line.
extern TimerUpdateDebugLog* tmrUpdateDebugLog;

// Appends one line to the debug log. Safe from any thread.
void DebugLogTQR(const QString& text);
// Shows the debug-log viewer, or brings the open one forward.
void DebugLogShow();
}  // namespace CoreBasicUI

namespace GlobalMethods {
// A copy of the in-memory debug log, newest line first.
QStringList DebugLog();
void ClearDebugLog();
}  // namespace GlobalMethods
