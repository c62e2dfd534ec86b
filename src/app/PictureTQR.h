#pragma once
// A picture in two resolutions: 1x for ordinary screens, 2x for dense ones.
// Both are ARGB32 images held by counted reference, so whoever made them and
// every holder see the same pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>

using PictureRef = std::shared_ptr<QImage>;

class PictureTQR;
using PictureTQRRef = std::shared_ptr<PictureTQR>;

class PictureTQR {
 public:
  // Keeps the very images given. A missing one is scaled from the other
  // (twice the 1x; the 2x fitted into half its size). Both end at 72 dpi,
  // the given ones included. Given neither, the picture stays empty and every
  // operation but drawing through ExtensionGraphics throws NilObjectException.
  PictureTQR(PictureRef pic, PictureRef pic2x);
  // Wraps copies of plain images (null ones count as missing).
  PictureTQR(const QImage& pic, const QImage& pic2x);
  PictureTQR(const QPixmap& pic, const QPixmap& pic2x);
  virtual ~PictureTQR() = default;

  virtual qint64 WidthTQR() const;
  virtual qint64 HeightTQR() const;

  // Drawing and text settings act on both: coordinates, sizes and the font
  // size doubled on the 2x one.
  virtual void DrawTextTQR(const QString& text, qint64 x, qint64 y, qint64 wrapWidth,
                           bool condense);
  virtual void SetTextFontTQR(const QString& fontName);
  virtual QString TextFontTQR() const;
  virtual void SetFontSizeTQR(double fontSize);
  virtual double FontSizeTQR() const;
  virtual QColor ForeColorTQR() const;
  virtual void SetForeColorTQR(const QColor& color);
  virtual void FillRectangleTQR(qint64 x, qint64 y, qint64 width, qint64 height);
  virtual void SetBoldTQR(bool bold);

  // Measurements come from the 1x representation alone.
  virtual double TextWidthTQR(const QString& text) const;
  virtual qint64 TextHeightTQR() const;
  virtual qint64 StringHeightTQR(const QString& text, qint64 wrapWidth) const;
  virtual qint64 FontAscentTQR() const;

  // New pictures, each made per representation.
  virtual PictureTQRRef CreateDisabledTQR() const;
  virtual PictureTQRRef HMirrorTQR() const;
  virtual PictureTQRRef ScaleTQR(qint64 width, qint64 height, bool enlarge, bool center,
                                 bool exactSize, bool fourth) const;
  virtual PictureTQRRef InvertTQR() const;
  virtual PictureTQRRef MakeDisabledTQR() const;
  virtual PictureTQRRef CloneTQR() const;

  PictureRef Pic;
  PictureRef Pic2x;

 private:
  // Text state of each representation's drawing context.
  struct TextState {
    QString name;
    float size = 0;  // 0: the font's standard size
    bool bold = false;
    QColor color = Qt::black;
    QFont Font() const;
  };
  // A new picture of make applied to each representation (factor 1, then 2).
  PictureTQRRef EachTQR(
      const std::function<PictureRef(const PictureRef&, qint64 factor)>& make) const;
  const QImage& Need1x() const;
  const QImage& Need2x() const;

  TextState mText1x;
  TextState mText2x;
};
