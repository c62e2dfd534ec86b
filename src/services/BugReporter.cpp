#include "services/BugReporter.h"

namespace BugReporter {
void MarkCleanShutdown() {}
}  // namespace BugReporter
