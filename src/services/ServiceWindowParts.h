#pragma once
// Parts the service windows share: a page for hand-placed controls
// (below the menu bar where the window has one), plain push buttons, and
// placement in the middle of the main screen.

#include <QSize>

class LockedPage;
class QPushButton;
class QString;
class QTextEdit;
class QWidget;

namespace ServiceWindowParts {
// The window's page, filling it (below its menu bar, if any).
QWidget* AddPage(QWidget* window);
// The same for controls that keep to the edges they are locked to, placed
// for a page of the design size; one that scrolls keeps its minimum and
// scrolls in a window made smaller (ui/windowing/ScrollingPage.h).
LockedPage* AddLockedPage(QWidget* window, QSize design, bool scrolls = false);
// A push button named name that Return never presses by focus alone.
QPushButton* Button(QWidget* parent, const QString& name, const QString& text);
void CentreOnMainScreen(QWidget* window);
// The Edit menu's commands on a read-only page: Copy and Select All act, Cut,
// Paste and Clear change nothing. False for any other command.
bool HandleViewerEdit(QTextEdit* viewer, const QString& itemName);
}  // namespace ServiceWindowParts
