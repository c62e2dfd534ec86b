#pragma once
// Helpers on pictures.

#include <QPixmap>

namespace ExtensionGraphics {
// One device pixel per pixel: the framework's 72 dpi.
void SetResolution72(QPixmap& picture);
// A copy of the same size with its alpha channel, after setting the source to 72 dpi.
QPixmap CloneTQR(QPixmap& picture);
}  // namespace ExtensionGraphics
