#pragma once
// Helpers on painters and pictures: gradients, glass, scale-aware drawing of
// two-resolution pictures and dimmed, scaled and plain copies.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <memory>

class PictureTQR;
using PictureTQRRef = std::shared_ptr<PictureTQR>;
using PictureRef = std::shared_ptr<QImage>;

namespace ExtensionGraphics {
// Gradient lines, one per step: columns interpolate hue, saturation and value
// left to right; rows interpolate red, green and blue top to bottom. A width
// of -1 in row mode runs every row to the painter's right edge.
void PaintGradientTQR(QPainter& g, int first, int height, int top, const QColor& color1,
                      const QColor& color2, int left, int width, bool columns);
void PaintGradientNewTQR(QPainter& g, bool columns, int left, int top, int width, int height,
                         const QColor& color1, const QColor& color2, int first,
                         bool useNativeGradient);
// Two stacked row gradients; the lower band takes the odd row.
void PaintGlassTQR(QPainter& g, int left, int top, int width, int height, const QColor& upper1,
                   const QColor& upper2, const QColor& lower1, const QColor& lower2,
                   bool useNativeGradient);
// Draws the 2x representation at 1/scale of its pixel size when scale > 1,
// else the 1x one. Nothing for a null or empty picture; scale <= 0 counts as 1.
void DrawPictureTQR(QPainter& g, const PictureTQRRef& pic, int x, int y, int scale);

// A transparent copy of the same size and resolution showing the source at a
// quarter of its opacity.
PictureRef MakeDisabledTQR(const PictureRef& source);
// The source fitted into width x height keeping its aspect; the source itself
// when it fits and neither enlarge nor exactSize is set; null for null.
PictureRef ScaleTQR(const PictureRef& source, qint64 width, qint64 height, bool enlarge,
                    bool center, bool exactSize, bool fourth);
// A 72-dpi ARGB32 copy; sets the source to 72 dpi too.
PictureRef CloneTQR(const PictureRef& source);

// Resolution in dots per inch, as stored in the image.
void SetResolutionTQR(QImage& image, double dpi);
double HorizontalResolutionTQR(const QImage& image);
double VerticalResolutionTQR(const QImage& image);
// An ARGB32 72-dpi image of a pixmap's pixels; null for a null pixmap.
PictureRef PictureFrom(const QPixmap& pixmap);
PictureRef PictureFrom(const QImage& image);
}  // namespace ExtensionGraphics
