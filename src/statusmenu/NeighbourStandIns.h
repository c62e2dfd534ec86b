#pragma once
// Least stand-ins for calls into parts of the program that are still being
// built elsewhere: each goes when its part lands. Each call is recorded by
// its name.

#include <QString>
#include <QStringList>

class QWidget;

namespace NeighbourStandIns {
// The stand-ins called so far, oldest first.
extern QStringList sCalls;
}  // namespace NeighbourStandIns

namespace CoreBasicUI {
// The application-modal message box; here the plain message box.
void MsgBoxTQR(const QString& text, bool doubleQuotes, bool modal, bool asSheet, QWidget* parent);
// The interactive update check; there is no update engine yet, so it has
// nothing to check with.
void ShowCheckForUpdates(const QString& text, bool silent);
}  // namespace CoreBasicUI

namespace CoreWhiteLabel {
void ShowPreferencesWindow();
void ShowReleaseNotes();
}  // namespace CoreWhiteLabel

namespace BugReporter {
void ShowInteractiveBugReporter();
}  // namespace BugReporter
