#pragma once
// Hand-placed controls keep their designed geometry as a minimum and grow
// where the font in use needs more room for their text than the design gave:
// labels that wrap grow in height at their width, other labels and buttons
// in width and height. What lies below a grown control moves down, what lies
// beside it on its row moves along, and the owner grows by as much.

#include <QSize>

class QWidget;

namespace Windowing {

// Whether the control shows a text that must not be cut: a label with text,
// a push button, check box or radio button with a caption.
bool ShowsText(const QWidget* control);
// The size the control needs to show its whole text at its current width;
// its own size for any other control.
QSize TextNeeds(const QWidget* control);
// Grows the hand-placed controls inside owner, at every depth, to what their
// text needs, moves their neighbours and grows owner (a window keeps a fixed
// size fixed). Returns how much owner grew.
QSize FitToText(QWidget* owner);

}  // namespace Windowing
