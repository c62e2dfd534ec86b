#pragma once
// Crash capture. Until it is built, crash reporting is never initialised, so
// marking the clean shutdown has no marker to remove.

namespace BugReporter {
// Removes this run's running-session marker, so the next launch does not take
// the run for a crash.
void MarkCleanShutdown();
}  // namespace BugReporter
