#pragma once
// The program's two text fonts: the application's font, and the small one of
// the windows' notes and help lines. A control's font counts as one of them
// by its family and size alone; bold or italic is a style of the same font.

#include <QFont>

namespace SystemFonts {
// The application's font at 85 % of its size: 11 points beside 13, 7.65
// beside 9, so notes keep their proportion to the text at any font size.
QFont Small();
// Whether the font is the application's font at its size, in any style.
bool IsSystem(const QFont& font);
// Whether the font is the small font at its size, in any style.
bool IsSmallSystem(const QFont& font);
}  // namespace SystemFonts
