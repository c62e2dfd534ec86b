/*
 * Sets pixmaps to a device pixel ratio of 1; cloning changes the caller's pixmap too.
 */
#include "ui/controls/ExtensionGraphics.h"

namespace ExtensionGraphics {
void SetResolution72(QPixmap& picture) {
  if (!picture.isNull()) picture.setDevicePixelRatio(1.0);
}

QPixmap CloneTQR(QPixmap& picture) {
  SetResolution72(picture);
  return picture.copy();
}
}  // namespace ExtensionGraphics
