#pragma once
// A label whose window names a colour for its text (a red warning, a grey
// status line) keeps that colour only as far as it reads on the window's
// background, now and after the desktop's palette changes.

#include <QColor>

class QWidget;

namespace Windowing {

void KeepNamedTextColour(QWidget* label, const QColor& wanted);

}  // namespace Windowing
