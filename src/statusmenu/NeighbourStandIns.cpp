/*
 * Each function appends its own name to one shared list and does nothing else, so repeated calls
 * appear repeatedly; no code here empties the list.
 */
#include "statusmenu/NeighbourStandIns.h"

namespace NeighbourStandIns {
QStringList sCalls;
}  // namespace NeighbourStandIns

namespace {
void Record(const QString& call) { NeighbourStandIns::sCalls << call; }
}  // namespace

namespace CoreWhiteLabel {
void ShowPreferencesWindow() { Record(QStringLiteral("ShowPreferencesWindow")); }
void ShowReleaseNotes() { Record(QStringLiteral("ShowReleaseNotes")); }
}  // namespace CoreWhiteLabel

namespace BugReporter {
void ShowInteractiveBugReporter() { Record(QStringLiteral("ShowInteractiveBugReporter")); }
}  // namespace BugReporter
