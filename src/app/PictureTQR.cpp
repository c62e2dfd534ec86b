/*
 * Keeps a 1x and a 2x image in step: each drawing or text setting is applied to the 1x first and
 * then, with lengths doubled, to the 2x. The constructor fills in a missing image and sets both to
 * the same resolution, on which the doubling of font sizes rests. Measurements use the 1x image
 * and its text state, so their results are in the coordinates callers draw with. Operations that
 * give a new picture run through EachTQR, which applies one function to both images and leaves the
 * text settings behind.
 */
#include "app/PictureTQR.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/ExtensionGraphics.h"
#include "base/RuntimeException.h"

namespace {

// Turns an image without pixels into a null pointer, so that later checks need to test the pointer
// alone.
PictureRef Present(PictureRef picture) {
  return picture && !picture->isNull() ? std::move(picture) : nullptr;
}

// The image's own metrics: at 72 dpi a point is a pixel.
QFontMetricsF MetricsOn(const QFont& font, QImage& image) { return QFontMetricsF(font, &image); }

// y is the baseline of the first line in all three ways of drawing. A wrapWidth of 0 or less means
// no limit; otherwise the text is cut with an ellipsis (condense) or wrapped.
void DrawText(QImage& image, const QFont& font, const QColor& color, const QString& text, double x,
              double y, double wrapWidth, bool condense) {
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(color);
  if (wrapWidth <= 0) {
    painter.drawText(QPointF(x, y), text);
  } else if (condense) {
    const QFontMetricsF metrics = MetricsOn(font, image);
    painter.drawText(QPointF(x, y), metrics.elidedText(text, Qt::ElideRight, wrapWidth));
  } else {
    const QFontMetricsF metrics = MetricsOn(font, image);
    // A rectangle is filled from its top, so the ascent is taken off to keep the first baseline at
    // y: with y 20 and an ascent of 12 the top is 8. The height of 1e6 leaves room for any usual
    // number of lines.
    painter.drawText(QRectF(x, y - metrics.ascent(), wrapWidth, 1e6),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  }
}

void Fill(QImage& image, const QColor& color, double x, double y, double width, double height) {
  QPainter painter(&image);
  painter.fillRect(QRectF(x, y, width, height), color);
}

// Detaching gives the image its own pixels before it is shared by reference; a plain QImage copy
// may still share them with its source.
PictureRef Wrap(QImage image) {
  image.detach();
  return std::make_shared<QImage>(std::move(image));
}

}  // namespace

// An empty name or a size of 0 leaves Qt's default in place; setPointSizeF accepts only sizes
// above 0.
QFont PictureTQR::TextState::Font() const {
  QFont font;
  if (!name.isEmpty()) font.setFamily(name);
  if (size > 0) font.setPointSizeF(size);
  font.setBold(bold);
  return font;
}

PictureTQR::PictureTQR(PictureRef pic, PictureRef pic2x)
    : Pic(Present(std::move(pic))), Pic2x(Present(std::move(pic2x))) {
  if (!Pic && !Pic2x) return;
  // Halves are cut to whole pixels: a 2x image of 33 by 20 is fitted into 16 by 10.
  if (!Pic)
    Pic = ExtensionGraphics::ScaleTQR(Pic2x, qint64(Pic2x->width() / 2.0),
                                      qint64(Pic2x->height() / 2.0), false, false, false, false);
  // Runs only when the 1x image was given, as one made just above implies a 2x. Enlarging is
  // switched on here: 16 by 16 is scaled to 32 by 32.
  if (!Pic2x)
    Pic2x = ExtensionGraphics::ScaleTQR(Pic, 2 * qint64(Pic->width()), 2 * qint64(Pic->height()),
                                        true, false, false, false);
  // Both need the same resolution, or a doubled point size would not give letters twice as many
  // pixels high on the 2x image.
  ExtensionGraphics::SetResolutionTQR(*Pic, 72);
  ExtensionGraphics::SetResolutionTQR(*Pic2x, 72);
}

// Whether PictureFrom gives a null pointer or an empty image, the constructor above treats it as
// missing.
PictureTQR::PictureTQR(const QImage& pic, const QImage& pic2x)
    : PictureTQR(ExtensionGraphics::PictureFrom(pic), ExtensionGraphics::PictureFrom(pic2x)) {}

PictureTQR::PictureTQR(const QPixmap& pic, const QPixmap& pic2x)
    : PictureTQR(ExtensionGraphics::PictureFrom(pic), ExtensionGraphics::PictureFrom(pic2x)) {}

// Checked at each use and not just once, since Pic and Pic2x are public and may be cleared after
// construction.
const QImage& PictureTQR::Need1x() const {
  if (!Pic) throw NilObjectException();
  return *Pic;
}

const QImage& PictureTQR::Need2x() const {
  if (!Pic2x) throw NilObjectException();
  return *Pic2x;
}

qint64 PictureTQR::WidthTQR() const { return Need1x().width(); }
qint64 PictureTQR::HeightTQR() const { return Need1x().height(); }

// A call with x 10, y 20 and wrapWidth 50 draws at 20, 40 with 100 on the 2x image; a width of 0
// stays 0, so neither is limited. The 1x image is already drawn on when a missing 2x one throws.
void PictureTQR::DrawTextTQR(const QString& text, qint64 x, qint64 y, qint64 wrapWidth,
                             bool condense) {
  Need1x();
  DrawText(*Pic, mText1x.Font(), mText1x.color, text, x, y, wrapWidth, condense);
  Need2x();
  DrawText(*Pic2x, mText2x.Font(), mText2x.color, text, 2.0 * x, 2.0 * y, 2.0 * wrapWidth,
           condense);
}

void PictureTQR::SetTextFontTQR(const QString& fontName) {
  Need1x();
  mText1x.name = fontName;
  Need2x();
  mText2x.name = fontName;
}

QString PictureTQR::TextFontTQR() const {
  Need1x();
  return mText1x.name;
}

// Sizes are kept as float, so FontSizeTQR may return a slightly rounded value; 12.5 is stored as
// 12.5 and 25.
void PictureTQR::SetFontSizeTQR(double fontSize) {
  Need1x();
  mText1x.size = static_cast<float>(fontSize);
  Need2x();
  mText2x.size = static_cast<float>(fontSize * 2);
}

double PictureTQR::FontSizeTQR() const {
  Need1x();
  return mText1x.size;
}

QColor PictureTQR::ForeColorTQR() const {
  Need1x();
  return mText1x.color;
}

void PictureTQR::SetForeColorTQR(const QColor& color) {
  Need1x();
  mText1x.color = color;
  Need2x();
  mText2x.color = color;
}

// Fills with the text colour, as there is no separate fill colour: a 10 by 5 rectangle at 3, 4
// becomes 20 by 10 at 6, 8 on the 2x image.
void PictureTQR::FillRectangleTQR(qint64 x, qint64 y, qint64 width, qint64 height) {
  Need1x();
  Fill(*Pic, mText1x.color, x, y, width, height);
  Need2x();
  Fill(*Pic2x, mText2x.color, 2.0 * x, 2.0 * y, 2.0 * width, 2.0 * height);
}

void PictureTQR::SetBoldTQR(bool bold) {
  Need1x();
  mText1x.bold = bold;
  Need2x();
  mText2x.bold = bold;
}

double PictureTQR::TextWidthTQR(const QString& text) const {
  Need1x();
  return MetricsOn(mText1x.Font(), *Pic).horizontalAdvance(text);
}

// The line spacing, not the height of the letters alone, with its fraction dropped: 14.9 gives 14.
qint64 PictureTQR::TextHeightTQR() const {
  Need1x();
  return static_cast<qint64>(MetricsOn(mText1x.Font(), *Pic).lineSpacing());
}

// Without a wrapWidth above 0 lines end only at breaks in the text itself, and 1e6 stands for an
// unlimited width.
qint64 PictureTQR::StringHeightTQR(const QString& text, qint64 wrapWidth) const {
  Need1x();
  const QFontMetricsF metrics = MetricsOn(mText1x.Font(), *Pic);
  const int flags = wrapWidth > 0 ? int(Qt::TextWordWrap) : 0;
  const double width = wrapWidth > 0 ? double(wrapWidth) : 1e6;
  return static_cast<qint64>(metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text).height());
}

qint64 PictureTQR::FontAscentTQR() const {
  Need1x();
  return static_cast<qint64>(MetricsOn(mText1x.Font(), *Pic).ascent());
}

// Both images are checked before make runs, so it never receives null. If make gives nothing for
// one of them, the constructor scales it from the other. The result is a plain PictureTQR with
// default text settings, even when called on a derived class.
PictureTQRRef PictureTQR::EachTQR(
    const std::function<PictureRef(const PictureRef&, qint64 factor)>& make) const {
  Need1x();
  Need2x();
  PictureRef pic = make(Pic, 1);
  PictureRef pic2x = make(Pic2x, 2);
  return std::make_shared<PictureTQR>(pic, pic2x);
}

// Only the box grows with the factor: 16 by 16 becomes 32 by 32 for the 2x image, while the flags
// are the same for both.
PictureTQRRef PictureTQR::ScaleTQR(qint64 width, qint64 height, bool enlarge, bool center,
                                   bool exactSize, bool fourth) const {
  return EachTQR([&](const PictureRef& source, qint64 factor) {
    return ExtensionGraphics::ScaleTQR(source, factor * width, factor * height, enlarge, center,
                                       exactSize, fourth);
  });
}

// Passes on the held images themselves, where CreateDisabledTQR passes clones.
PictureTQRRef PictureTQR::MakeDisabledTQR() const {
  return EachTQR(
      [](const PictureRef& source, qint64) { return ExtensionGraphics::MakeDisabledTQR(source); });
}

PictureTQRRef PictureTQR::CreateDisabledTQR() const {
  return EachTQR([](const PictureRef& source, qint64) {
    return ExtensionGraphics::MakeDisabledTQR(ExtensionGraphics::CloneTQR(source));
  });
}

PictureTQRRef PictureTQR::CloneTQR() const {
  return EachTQR(
      [](const PictureRef& source, qint64) { return ExtensionGraphics::CloneTQR(source); });
}

// Inverting and mirroring choose their way once, by the 2x representation:
// with an alpha channel the transparency is kept with the image, without one
// the plain opaque image is used.
PictureTQRRef PictureTQR::InvertTQR() const {
  Need1x();
  // Asked once, outside the function, so that both images are treated alike even if only one has
  // an alpha channel.
  const bool alpha = Need2x().hasAlphaChannel();
  return EachTQR([alpha](const PictureRef& source, qint64) {
    QImage image = source->convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // convertToFormat may return an image that shares the source's pixels when the format already
    // fits; the inversion must not reach the source.
    image.detach();
    // Alpha stays as it is: a pixel with alpha 128 and red 10 becomes alpha 128 and red 245.
    image.invertPixels(QImage::InvertRgb);
    return Wrap(image.convertToFormat(QImage::Format_ARGB32));
  });
}

PictureTQRRef PictureTQR::HMirrorTQR() const {
  Need1x();
  const bool alpha = Need2x().hasAlphaChannel();
  return EachTQR([alpha](const PictureRef& source, qint64) {
    const QImage image =
        source->convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Swaps left and right only: in an image 16 wide, column 0 moves to column 15. Going back to
    // ARGB32 keeps the format the class promises; pixels from RGB32 become fully opaque.
    return Wrap(image.mirrored(true, false).convertToFormat(QImage::Format_ARGB32));
  });
}
