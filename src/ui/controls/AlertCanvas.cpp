/*
 * Fixes the control at 16 by 16 points on first show, then draws the alert icon's 1x and 2x
 * pictures at its origin for the window's whole-number scale.
 */
#include "ui/controls/AlertCanvas.h"

#include <QPainter>

#include "app/ExtensionGraphics.h"
#include "ui/controls/ImageResources.h"

void AlertCanvas::Opening() { setFixedSize(16, 16); }

void AlertCanvas::Paint(QPainter& g) {
  const auto icon =
      std::make_shared<PictureTQR>(ImageResources::Image(QStringLiteral("picModernAlert16px")),
                                   ImageResources::Image(QStringLiteral("picModernAlert16px2x")));
  ExtensionGraphics::DrawPictureTQR(g, icon, 0, 0, ScaleTQR());
}
