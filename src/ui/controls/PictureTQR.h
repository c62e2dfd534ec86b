#pragma once
// A picture in two resolutions: 1x for ordinary screens, 2x for dense ones.

#include <QPixmap>
#include <memory>

class PictureTQR {
 public:
  // Keeps both; a missing one is scaled from the other. Both are set to one
  // device pixel per pixel (the framework's 72 dpi). Throws NilObjectException
  // when both are missing.
  PictureTQR(const QPixmap& pic, const QPixmap& pic2x);

  QPixmap Pic;
  QPixmap Pic2x;
};

using PictureTQRRef = std::shared_ptr<PictureTQR>;
