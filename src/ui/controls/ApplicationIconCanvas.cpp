/*
 * Fixes the control at 64 by 64 points and paints the application icon at its origin, looking it
 * up afresh on each paint. Opening does not call the base, so onOpening is not raised here, while
 * onPaint still draws over the icon.
 */
#include "ui/controls/ApplicationIconCanvas.h"

#include <QCoreApplication>
#include <QPainter>

#include "app/ExtensionGraphics.h"
#include "io/FolderItem.h"
#include "io/FolderItemExtension.h"
#include "ui/controls/ImageResources.h"

namespace {
PictureRef ProgramFolderIcon(int size) {
  const FolderItem folder(QCoreApplication::applicationDirPath());
  return ExtensionGraphics::PictureFrom(FolderItemExtension::IconTQR(folder, size));
}
}  // namespace

void ApplicationIconCanvas::Opening() { setFixedSize(64, 64); }

void ApplicationIconCanvas::Paint(QPainter& g) {
  PictureTQRRef icon;
  if (const PictureRef pic = ImageResources::Image(QStringLiteral("picAppIcon"))) {
    icon = std::make_shared<PictureTQR>(pic, ImageResources::Image(QStringLiteral("picAppIcon2x")));
  } else {
    // Only the 64 pixel icon is required: without it nothing is drawn, even if the larger one was
    // found.
    const PictureRef pic64 = ProgramFolderIcon(64);
    const PictureRef pic128 = ProgramFolderIcon(128);
    if (pic64) icon = std::make_shared<PictureTQR>(pic64, pic128);
  }
  if (icon) ExtensionGraphics::DrawPictureTQR(g, icon, 0, 0, ScaleTQR());
  CanvasTQR::Paint(g);
}
