#pragma once
// A colour a window names for its text (the red of a warning, the grey of a
// status line), made readable on the background it is drawn on: dark themes
// turn a fixed colour meant for a white window into one that cannot be read.

#include <QColor>
#include <QPalette>
#include <memory>

class QObject;

namespace ReadableColour {

// How far apart two colours are to the eye: 1 (the same) to 21 (black on
// white), as the web's accessibility guidelines measure it.
double Contrast(const QColor& a, const QColor& b);

// `wanted` itself when it reads on `background` with at least `ratio`, else
// the same hue made lighter (on a dark background) or darker (on a light one)
// just enough to read.
QColor On(const QColor& wanted, const QColor& background, double ratio = 4.5);

// The palette with the hint text of empty text boxes made readable on the
// boxes' background. A desktop scheme that names no such colour leaves Qt's
// half-transparent black, which vanishes in a dark box.
QPalette WithReadablePlaceholder(const QPalette& palette);

// Gives the application's palette a readable placeholder colour now and each
// time the desktop's palette changes: the application's style polishes the
// desktop's palette from now on, and a palette set on the application is made
// readable for as long as the returned keeper lives.
std::unique_ptr<QObject> KeepPlaceholderReadable();

}  // namespace ReadableColour
