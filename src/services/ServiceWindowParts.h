#pragma once
// Parts the notice and rating windows share: a page for hand-placed controls
// below the menu bar each window gets when shown, plain push buttons, and
// placement in the middle of the main screen.

class QPushButton;
class QString;
class QWidget;

namespace ServiceWindowParts {
// The window's page, filling it below its menu bar.
QWidget* AddPage(QWidget* window);
// A push button named name that Return never presses by focus alone.
QPushButton* Button(QWidget* parent, const QString& name, const QString& text);
void CentreOnMainScreen(QWidget* window);
}  // namespace ServiceWindowParts
