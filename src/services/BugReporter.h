#pragma once
// Stand-in for crash capture: the running-session marker that tells a clean
// from an unclean end of the previous run, the crash file of an unhandled
// failure, and the entry points the start-up, the quit path and the Help menu
// call. Crash capture replaces it.

#include <QString>
#include <exception>

#include "io/FolderItem.h"

namespace BugReporter {
// Once per launch: makes "Crash Reports" in the support folder, notes whether
// the previous run left its marker (it did not quit cleanly) and writes this
// run's marker "RunningSession.txt" (session identifier, then the start time).
// Without a usable folder crash capture is off for the run.
void Initialize();
// Writes the crash file of this session and ends the process with exit code
// 1; a second call ends it at once. Does not return.
[[noreturn]] void HandleCrash(const QString& context, const std::exception_ptr& error,
                              const FolderItem& file, const QString& extra);
// Gathers the reports not yet sent.
void CrashLogCheck();
// Their joined text; empty when there is none.
QString PendingCrashText();
// The previous run ended without a clean quit and left no report.
bool HasUnreportedDirtyShutdown();
// Removes this run's running-session marker, so the next launch does not take
// the run for a crash.
void MarkCleanShutdown();
// Opens a new contact-support form.
void ShowInteractiveBugReporter();

// Back to a launch that never initialised (for tests).
void ResetState();
}  // namespace BugReporter
