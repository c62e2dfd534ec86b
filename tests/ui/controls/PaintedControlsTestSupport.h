#pragma once
// Rendering a painted control into an image at a chosen scale, with the
// appearance and the window's activation chosen by the test.

#include <QImage>
#include <QWidget>
#include <memory>

#include "app/PictureTQR.h"
#include "platform/appearance/Appearance.h"

namespace PaintedControlsTest {

inline const QColor kBlank(1, 2, 3);

// A control whose window scale and activation the test chooses.
template <class Base>
class Controlled : public Base {
 public:
  double factor = 1;
  bool active = true;
  using Base::MouseDown;
  using Base::MouseDrag;
  using Base::MouseUp;
  using Base::Opening;

 protected:
  double WindowScaleFactor() const override { return factor; }
  bool IsActiveTQR() const override { return active; }
};

inline QImage Render(QWidget& control, int scale) {
  QImage image(control.width() * scale, control.height() * scale, QImage::Format_ARGB32);
  image.fill(kBlank);
  image.setDevicePixelRatio(scale);
  control.render(&image, {}, {}, QWidget::DrawChildren);
  image.setDevicePixelRatio(1);
  return image;
}

// Pixel at a point of the control, read at the given scale.
inline QColor At(const QImage& image, int x, int y, int scale) {
  return image.pixelColor(x * scale, y * scale);
}

inline bool Holds(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

// A square picture of `side` points: one colour at 1x, another at 2x.
inline PictureTQRRef FilledPicture(int side, const QColor& colour1x, const QColor& colour2x) {
  auto pic = std::make_shared<QImage>(side, side, QImage::Format_ARGB32);
  pic->fill(colour1x);
  auto pic2x = std::make_shared<QImage>(side * 2, side * 2, QImage::Format_ARGB32);
  pic2x->fill(colour2x);
  return std::make_shared<PictureTQR>(pic, pic2x);
}

// Installs a simulated appearance for one test; light unless told.
class ScopedAppearance {
 public:
  explicit ScopedAppearance(bool dark = false) {
    auto appearance = std::make_unique<SimulatedAppearance>();
    appearance->dark = dark;
    simulated = appearance.get();
    Platform::SetAppearance(std::move(appearance));
  }
  ~ScopedAppearance() { Platform::SetAppearance(std::make_unique<SimulatedAppearance>()); }
  SimulatedAppearance* simulated;
};

}  // namespace PaintedControlsTest
