/*
 * Paints gradients and pictures with QPainter and makes new images from existing ones. Column
 * gradients, and row gradients without the native option, go through PaintSteps, which draws one
 * line per step in a weighted mix of two colours; PaintGlassTQR stacks two row gradients. Pictures
 * are shared pointers: a null one throws in some functions and is passed over in others. ScaleTQR
 * may return its source itself, so editing a result can change the original.
 */
#include "app/ExtensionGraphics.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

#include "app/PictureTQR.h"
#include "base/RuntimeException.h"

namespace ExtensionGraphics {
namespace {

constexpr double kInchesPerMeter = 0.0254;

// The painter's width in points: images painted at a device pixel ratio count
// in points, not pixels.
int ContextWidth(const QPainter& g) {
  const QPaintDevice* device = g.device();
  if (!device) throw NilObjectException();
  if (device->devType() == QInternal::Image) {
    // The device type makes this cast valid. An image 200 pixels wide at ratio 2 counts as 100.
    const auto* image = static_cast<const QImage*>(device);
    return static_cast<int>(image->width() / image->devicePixelRatio());
  }
  return device->width();
}

// The painter keeps this pen colour after the gradient is done; callers that need their old pen
// must save it.
void SetLineColour(QPainter& g, const QColor& colour) {
  QPen pen = g.pen();
  pen.setColor(colour);
  g.setPen(pen);
}

// Channels are truncated, not rounded: halfway from 0 to 255 gives 127. Alpha is dropped, so the
// step is opaque.
QColor RgbStep(const QColor& color1, const QColor& color2, double w1, double w2) {
  return QColor(static_cast<int>(color1.red() * w1 + color2.red() * w2),
                static_cast<int>(color1.green() * w1 + color2.green() * w2),
                static_cast<int>(color1.blue() * w1 + color2.blue() * w2));
}

// Hue is interpolated as a plain number, never the short way round.
QColor HsvStep(const QColor& color1, const QColor& color2, double w1, double w2) {
  // Qt reports a hue of -1 for greys, which is raised to 0 here. Halfway between hues 0.9 and 0.1
  // the result is 0.5, not 0.0.
  const auto hue = [](const QColor& c) { return std::max(0.0, double(c.hsvHueF())); };
  const double h = hue(color1) * w1 + hue(color2) * w2;
  const double s = color1.hsvSaturationF() * w1 + color2.hsvSaturationF() * w2;
  const double v = color1.valueF() * w1 + color2.valueF() * w2;
  return QColor::fromHsvF(std::clamp(h, 0.0, 1.0), std::clamp(s, 0.0, 1.0),
                          std::clamp(v, 0.0, 1.0));
}

// One line per step from `first` to `last`; a divisor of 0 paints nothing.
template <typename Line>
void PaintSteps(QPainter& g, int first, int last, int divisor, const QColor& color1,
                const QColor& color2, bool hsv, Line line) {
  if (divisor == 0) return;
  for (int i = first; i <= last; ++i) {
    // The weights depend on i itself, not on its distance from first: with first 5 and divisor 10,
    // painting starts at an even mix.
    const double w2 = double(i) / divisor;
    const double w1 = double(divisor - i) / divisor;
    SetLineColour(g, hsv ? HsvStep(color1, color2, w1, w2) : RgbStep(color1, color2, w1, w2));
    line(i);
  }
}

// A width of -1 means up to the context's width. Otherwise the end is inclusive: left 10 and width
// 20 end at 29.
int RightEnd(const QPainter& g, int left, int width) {
  return width == -1 ? ContextWidth(g) : left + width - 1;
}

QImage NewTransparent(int width, int height) {
  // At least one pixel each way, since a painter cannot work on a null image. The fill is needed
  // because a new QImage's pixels are uninitialised.
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

void PaintGradientTQR(QPainter& g, int first, int height, int top, const QColor& color1,
                      const QColor& color2, int left, int width, bool columns) {
  if (columns) {
    PaintSteps(g, first, width, width, color1, color2, true,
               [&](int i) { g.drawLine(left + i, top, left + i, height - top - 1); });
    return;
  }
  const int right = RightEnd(g, left, width);
  // The last step equals the divisor, so height 10 paints rows 0 to 10 and the final row is pure
  // color2.
  PaintSteps(g, first, height, height, color1, color2, false,
             [&](int i) { g.drawLine(left, top + i, right, top + i); });
}

void PaintGradientNewTQR(QPainter& g, bool columns, int left, int top, int width, int height,
                         const QColor& color1, const QColor& color2, int first,
                         bool useNativeGradient) {
  QPen pen = g.pen();
  pen.setWidth(1);
  g.setPen(pen);
  if (columns) {
    PaintSteps(g, first, width, width, color1, color2, true,
               [&](int i) { g.drawLine(left + i, top, left + i, top + height); });
    return;
  }
  if (useNativeGradient && height > 0) {
    // Both gradient points share this x, so the colour changes only from top to bottom.
    const double middle = ContextWidth(g) / 2.0;
    QLinearGradient gradient(middle, top, middle, top + height);
    // Rebuilding the colours from red, green and blue drops their alpha, as RgbStep does.
    gradient.setColorAt(0, QColor(color1.red(), color1.green(), color1.blue()));
    gradient.setColorAt(1, QColor(color2.red(), color2.green(), color2.blue()));
    g.save();
    g.fillRect(QRectF(0, top, ContextWidth(g), height), gradient);
    g.restore();
    return;
  }
  const int right = RightEnd(g, left, width);
  // Ends one row before the divisor: height 10 paints ten rows, with color2's weight running from
  // 0.0 to 0.9.
  PaintSteps(g, first, height - 1, height, color1, color2, false,
             [&](int i) { g.drawLine(left, top + i, right, top + i); });
}

void PaintGlassTQR(QPainter& g, int left, int top, int width, int height, const QColor& upper1,
                   const QColor& upper2, const QColor& lower1, const QColor& lower2,
                   bool useNativeGradient) {
  // The lower part takes the odd row: height 25 splits into 12 and 13, with no gap between them.
  const int upper = static_cast<int>(std::floor(height / 2.0));
  PaintGradientNewTQR(g, false, left, top, width, upper, upper1, upper2, 0, useNativeGradient);
  PaintGradientNewTQR(g, false, left, top + upper, width, height - upper, lower1, lower2, 0,
                      useNativeGradient);
}

void DrawPictureTQR(QPainter& g, const PictureTQRRef& pic, int x, int y, int scale) {
  if (!pic) return;
  if (scale <= 0) scale = 1;  // a scale of zero or less would divide by it
  // Any scale above 1 uses Pic2x: at scale 2 a 64-pixel image covers 32 units. If the chosen
  // picture is missing, nothing is drawn; the other one is not tried.
  const PictureRef& representation = scale > 1 ? pic->Pic2x : pic->Pic;
  if (!representation || representation->isNull()) return;
  // This changes the shared picture itself, not a copy.
  SetResolutionTQR(*representation, 72);
  g.drawImage(QRectF(x, y, double(representation->width()) / scale,
                     double(representation->height()) / scale),
              *representation);
}

PictureRef MakeDisabledTQR(const PictureRef& source) {
  if (!source) throw NilObjectException();
  QImage result = NewTransparent(source->width(), source->height());
  result.setDotsPerMeterX(source->dotsPerMeterX());
  result.setDotsPerMeterY(source->dotsPerMeterY());
  QPainter painter(&result);
  painter.setOpacity(0.25);
  painter.drawImage(0, 0, *source);
  // The painter must finish before the image it paints on is moved away.
  painter.end();
  return std::make_shared<QImage>(std::move(result));
}

PictureRef ScaleTQR(const PictureRef& source, qint64 width, qint64 height, bool enlarge,
                    bool /*center*/, bool exactSize, bool /*fourth*/) {
  if (!source) return nullptr;
  const qint64 sourceWidth = source->width();
  const qint64 sourceHeight = source->height();
  // An exact match still returns a separate copy, unlike the next shortcut, which hands back the
  // source itself.
  if (sourceWidth == width && sourceHeight == height) return CloneTQR(source);
  const bool fits = sourceWidth <= width && sourceHeight <= height;
  if (fits && !enlarge && !exactSize) return source;
  // The smaller ratio keeps the whole picture inside the box: 400 by 200 into 100 by 100 gives
  // 0.25, so 100 by 50. The lower bound of 1 avoids dividing by zero for an empty source.
  const double ratio = std::min(double(width) / std::max<qint64>(sourceWidth, 1),
                                double(height) / std::max<qint64>(sourceHeight, 1));
  // An exact size ignores the ratio and may distort the picture. Otherwise sizes round down but
  // stay at least 1: 1000 by 3 into 100 by 100 becomes 100 by 1.
  const int newWidth = exactSize ? int(std::max<qint64>(width, 1))
                                 : std::max(int(std::floor(sourceWidth * ratio)), 1);
  const int newHeight = exactSize ? int(std::max<qint64>(height, 1))
                                  : std::max(int(std::floor(sourceHeight * ratio)), 1);
  QImage result = NewTransparent(newWidth, newHeight);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, newWidth, newHeight), *source);
  painter.end();
  return std::make_shared<QImage>(std::move(result));
}

PictureRef CloneTQR(const PictureRef& source) {
  if (!source) throw NilObjectException();
  // The source is normalised too, so cloning can change its resolution and pixel ratio.
  SetResolutionTQR(*source, 72);
  // Without an alpha channel the copy is the opaque image; with one the
  // transparency comes along.
  QImage result =
      source->hasAlphaChannel()
          ? source->convertToFormat(QImage::Format_ARGB32)
          : source->convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
  result.detach();
  SetResolutionTQR(result, 72);
  return std::make_shared<QImage>(std::move(result));
}

void SetResolutionTQR(QImage& image, double dpi) {
  if (image.isNull()) return;
  // 72 dpi becomes 2835 dots per metre, from 2834.65.
  const int dotsPerMeter = qRound(dpi / kInchesPerMeter);
  // Each value is compared before it is written, since setting it would detach an image that
  // shares its data.
  if (image.dotsPerMeterX() != dotsPerMeter) image.setDotsPerMeterX(dotsPerMeter);
  if (image.dotsPerMeterY() != dotsPerMeter) image.setDotsPerMeterY(dotsPerMeter);
  if (image.devicePixelRatio() != 1.0) image.setDevicePixelRatio(1.0);
}

double HorizontalResolutionTQR(const QImage& image) {
  // Rounding undoes the conversion to whole dots: 2835 gives 72.009, reported as 72.
  return std::round(image.dotsPerMeterX() * kInchesPerMeter);
}

double VerticalResolutionTQR(const QImage& image) {
  return std::round(image.dotsPerMeterY() * kInchesPerMeter);
}

PictureRef PictureFrom(const QImage& image) {
  if (image.isNull()) return nullptr;
  QImage result = image.convertToFormat(QImage::Format_ARGB32);
  // The conversion may return shared data when the format already matches; detaching gives the new
  // picture its own pixels.
  result.detach();
  SetResolutionTQR(result, 72);
  return std::make_shared<QImage>(std::move(result));
}

PictureRef PictureFrom(const QPixmap& pixmap) {
  // The image overload then sets the ratio to 1, so a 64-pixel pixmap at ratio 2 becomes a picture
  // 64 units wide.
  return pixmap.isNull() ? nullptr : PictureFrom(pixmap.toImage());
}
}  // namespace ExtensionGraphics
