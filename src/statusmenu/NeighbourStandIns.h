#pragma once
// Least stand-ins for calls into parts of the program that are still being
// built elsewhere: each goes when its part lands. Each call is recorded by
// its name.

#include <QStringList>

namespace NeighbourStandIns {
// The stand-ins called so far, oldest first.
extern QStringList sCalls;
}  // namespace NeighbourStandIns

namespace CoreWhiteLabel {
void ShowPreferencesWindow();
void ShowReleaseNotes();
}  // namespace CoreWhiteLabel

namespace BugReporter {
void ShowInteractiveBugReporter();
}  // namespace BugReporter
