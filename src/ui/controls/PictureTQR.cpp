/*
 * Fills in a missing resolution by scaling the other, so code holding a constructed picture can
 * use either one.
 */
#include "ui/controls/PictureTQR.h"

#include "foundation/RuntimeException.h"
#include "ui/controls/ExtensionGraphics.h"

PictureTQR::PictureTQR(const QPixmap& pic, const QPixmap& pic2x) {
  if (pic.isNull() && pic2x.isNull())
    throw NilObjectException(QStringLiteral("A picture needs at least one image."));
  // A lone 2x image of 36 x 36 pixels gives 18 x 18 here.
  Pic = pic.isNull()
            ? pic2x.scaled(pic2x.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            : pic;
  Pic2x = pic2x.isNull()
              ? pic.scaled(pic.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              : pic2x;
  ExtensionGraphics::SetResolution72(Pic);
  ExtensionGraphics::SetResolution72(Pic2x);
}
