#include "statusmenu/NeighbourStandIns.h"

#include "platform/messagebox/PlainMessageBox.h"

namespace NeighbourStandIns {
QStringList sCalls;
}  // namespace NeighbourStandIns

namespace {
void Record(const QString& call) { NeighbourStandIns::sCalls << call; }
}  // namespace

namespace CoreBasicUI {
void MsgBoxTQR(const QString& text, bool, bool, bool, QWidget*) {
  Record(QStringLiteral("MsgBoxTQR"));
  Platform::plainMessageBox().Show(text);
}
void ShowCheckForUpdates(const QString&, bool silent) {
  Record(QStringLiteral("ShowCheckForUpdates %1").arg(silent));
}
}  // namespace CoreBasicUI

namespace CoreWhiteLabel {
void ShowPreferencesWindow() { Record(QStringLiteral("ShowPreferencesWindow")); }
void ShowReleaseNotes() { Record(QStringLiteral("ShowReleaseNotes")); }
}  // namespace CoreWhiteLabel

namespace BugReporter {
void ShowInteractiveBugReporter() { Record(QStringLiteral("ShowInteractiveBugReporter")); }
}  // namespace BugReporter
