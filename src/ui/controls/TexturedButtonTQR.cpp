/*
 * The button paints its face into a picture at a multiple of the widget's size, clears the corners
 * and draws it back at widget size, then puts the caption on top. Paint chooses the look, face
 * height and corner size and passes them to one of two face routines and then to the caption
 * routine. The mouse handlers keep two flags, button held and pointer inside, and the pressed look
 * needs both unless it is forced. The action waits for a release with the pointer inside.
 */
#include "ui/controls/TexturedButtonTQR.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>

#include "app/ExtensionGraphics.h"
#include "app/SystemFonts.h"
#include "foundation/GlobalMethods.h"
#include "platform/appearance/Appearance.h"

namespace {

// Everything outside a rounded rectangle of the face's full size becomes
// transparent; the arcs are `arc` pixels wide and high.
void ClipToRoundedCorners(QImage& face, int arc) {
  QImage mask(face.size(), QImage::Format_ARGB32);
  // Nothing is kept to begin with; the black shape marks what stays, and just its alpha matters.
  mask.fill(Qt::transparent);
  QPainter m(&mask);
  m.setPen(Qt::NoPen);
  m.setBrush(Qt::black);
  m.drawRoundedRect(QRectF(0, 0, face.width(), face.height()), arc / 2.0, arc / 2.0);
  // Ended here so that no painter is still active on the mask when it is drawn from.
  m.end();
  QPainter f(&face);
  // This mode keeps the face's colours and multiplies their alpha by the mask's, which is zero in
  // the corners.
  f.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  f.drawImage(0, 0, mask);
}

QImage NewFace(int width, int height) {
  // At least one pixel each way, since a painter cannot open on an image of no size.
  QImage face(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
  // A new QImage has undefined pixels until it is filled.
  face.fill(Qt::transparent);
  return face;
}

}  // namespace

TexturedButtonTQR::TexturedButtonTQR(QWidget* parent) : PaintedButtonTQR(parent) {}

void TexturedButtonTQR::InitializeControl() {
  if (HasInitialized) return;
  // A height of 22 or less is small, and a later resize does not change the answer.
  small_version = height() < 23;
  HasInitialized = true;
}

void TexturedButtonTQR::Opening() {
  CanvasTQR::Opening();
  ApplyFocusSettingTQR();
}

// Unlike the base's test, the right and bottom edges count as inside.
bool TexturedButtonTQR::Inside(qint64 x, qint64 y) const {
  // On a button 100 wide, x = 100 is still inside and 101 is not.
  return !(x < 0 || y < 0 || x > width() || y > height());
}

bool TexturedButtonTQR::MouseDown(qint64, qint64) {
  MousePressed = true;
  MouseIn = true;
  update();
  return true;
}

void TexturedButtonTQR::MouseDrag(qint64 x, qint64 y) {
  const bool inside = Inside(x, y);
  // Repaints when the pointer crosses the edge, not on each move; dragging back in restores the
  // pressed look.
  if (inside == MouseIn) return;
  MouseIn = inside;
  update();
}

void TexturedButtonTQR::MouseUp(qint64 x, qint64 y) {
  MousePressed = false;
  MouseIn = Inside(x, y);
  update();
  // The action comes last, once the flags already show the button as released.
  if (MouseIn) RaiseAction(x, y);
}

void TexturedButtonTQR::Paint(QPainter& g) {
  const int s = ScaleTQR();
  InitializeControl();
  const bool dark = mDarkButton || Platform::appearance().IsDarkMode();
  // r is the full width of a corner arc, twice the radius drawn.
  int r = dark ? 6 : 8;
  if (width() < 1 || height() < 1) return;
  // A taller button keeps a face 23 high at its top unless its height is dynamic.
  int h = 23;
  if (small_version) {
    // The small size wins over the dynamic height.
    h = height() == 18 ? 18 : 19;
  } else if (mDynamicHeight) {
    h = height();
    // A face 60 high gets arcs of 20.
    r = h / 3;
  }
  // A face needs at least a row of its own below the border.
  if ((dark && h < 2) || (!dark && h < 3)) return;
  const bool pressed = mDrawPressed || (MouseIn && MousePressed);
  const bool enabled = EnabledLookTQR();
  // The face routines change the pen, brush and antialiasing; the caption starts from the state
  // before them.
  g.save();
  if (dark)
    PaintDarkFace(g, s, h, r, pressed);
  else
    PaintLightFace(g, s, h, r, pressed);
  g.restore();
  PaintCaption(g, h, r, dark, pressed, enabled);
}

void TexturedButtonTQR::PaintLightFace(QPainter& g, int s, int h, int r, bool pressed) {
  const QColor top = pressed ? QColor(0x7A787A) : QColor(0xFDFEFD);
  const QColor bottom = pressed ? QColor(0xB2B3B3) : QColor(0xBBB9B9);
  // The top and bottom rows are left to the border: with h 23 and s 2, a button 100 wide gets a
  // picture of 200 by 42 pixels, drawn 100 by 21 from y = 1.
  QImage face = NewFace(width() * s, (h - 2) * s);
  {
    // This painter must be gone before ClipToRoundedCorners opens its own, as an image takes one
    // at a time; the block ends it.
    QPainter f(&face);
    ExtensionGraphics::PaintGradientNewTQR(f, false, 0, 0, face.width(), face.height(), top, bottom,
                                           0, false);
  }
  ClipToRoundedCorners(face, r * s);
  g.drawImage(QRectF(0, 1, double(face.width()) / s, double(face.height()) / s), face);
  g.setRenderHint(QPainter::Antialiasing, false);
  g.setPen(QPen(QColor(0x6A6A6A), 1));
  g.setBrush(Qt::NoBrush);
  g.drawRoundedRect(QRectF(0, 0, width() - 1, h - 1), r / 2.0, r / 2.0);
}

void TexturedButtonTQR::PaintDarkFace(QPainter& g, int s, int h, int r, bool pressed) {
  // One row stays free below the face for the highlight line.
  QImage face = NewFace(width() * s, (h - 1) * s);
  const int fw = face.width(), fh = face.height();
  {
    QPainter f(&face);
    if (pressed)
      ExtensionGraphics::PaintGlassTQR(f, 0, 0, fw, fh, QColor(0x161616), QColor(0x151515),
                                       QColor(0x131313), QColor(0x1C1C1C), false);
    else
      ExtensionGraphics::PaintGlassTQR(f, 0, 0, fw, fh, QColor(0x444444), QColor(0x2B2B2B),
                                       QColor(0x222222), QColor(0x2A2A2A), false);
    // Lines s pixels thick, reaching past both sides of the picture.
    f.fillRect(QRect(-2 * s, s, fw + 4 * s, s), pressed ? QColor(0x131313) : QColor(0x626262));
    f.fillRect(QRect(-2 * s, fh - 2 * s, fw + 4 * s, s), QColor(0x2F2F2F));
    f.setPen(QPen(Qt::black, s));
    f.setBrush(Qt::NoBrush);
    // Drawn after the two lines to cover their ends. The rectangle is inset by half the pen: with
    // s 2 and fw 200 it runs from 1 to 199, and the stroke fills 0 to 200.
    f.drawRoundedRect(QRectF(s / 2.0, s / 2.0, fw - s, fh - s), r * s / 2.0, r * s / 2.0);
  }
  ClipToRoundedCorners(face, r * s);
  g.drawImage(QRectF(0, 0, double(fw) / s, double(fh) / s), face);
  // A layer without alpha blending takes an opaque stand-by grey.
  const bool blends = !g.paintEngine() || g.paintEngine()->hasFeature(QPaintEngine::AlphaBlend);
  // The blended white has an alpha of 17, so the background shows through almost fully.
  const QColor highlight = blends              ? QColor(255, 255, 255, 255 - 238)
                           : mOnDarkBackground ? QColor(0x666666)
                                               : QColor(0xCCCCCC);
  g.setRenderHint(QPainter::Antialiasing, false);
  g.setPen(QPen(highlight, 1));
  g.drawLine(QPointF(r / 2.0, h - 1), QPointF(width() - r / 2.0, h - 1));
}

void TexturedButtonTQR::PaintCaption(QPainter& g, int h, int r, bool dark, bool pressed,
                                     bool enabled) {
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setRenderHint(QPainter::TextAntialiasing, true);
  QFont font =
      small_version ? SystemFonts::Small() : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  const QString fontName = small_version ? QStringLiteral("SmallSystem") : QStringLiteral("System");
  if (mFontSize > 0) font.setPointSizeF(double(mFontSize));
  // Whole points only where the fix changes the size: the small font's
  // size has a fraction.
  const int fixed = GlobalMethods::Win32FixFontSize(fontName, int(font.pointSizeF()));
  // A size of 8.25 is compared as 8, so an answer of 8 keeps the fraction.
  if (fixed > 0 && fixed != int(font.pointSizeF())) font.setPointSize(fixed);
  g.setFont(font);

  QColor colour;
  if (dark)
    colour = enabled ? QColor(0xE5E5E5) : QColor(0x666666);
  else
    colour = enabled ? Platform::appearance().TextColor() : QColor(0x606060);

  const QFontMetricsF plain(font, this);
  // Centres the line of text: with ascent 12, line height 16 and h 23, the baseline is 12 + 3.5,
  // cut to 15. It is measured before the styles below are set, so they do not move it.
  int b = int(plain.ascent() + (h - plain.height()) / 2.0);
  if (small_version) b -= 1;
  if (mCaption.isEmpty()) return;

  font.setBold(mTextBold);
  font.setItalic(mTextItalic);
  font.setUnderline(mTextUnderline);
  g.setFont(font);
  const QFontMetricsF metrics(font, this);
  const int W = width();
  // With W 100 and r 8, a caption 60 wide starts at 20. One 120 wide would start at -10, so it
  // starts at 8 and is shortened to fit 84.
  const int x = std::max(r, int((W - metrics.horizontalAdvance(mCaption)) / 2));
  const int m = W - 2 * r;
  if (m <= 0) return;
  const QString shown = metrics.elidedText(mCaption, Qt::ElideRight, m);
  // Drawn first and one unit lower, so that the caption covers it and a pale lower edge remains.
  if (!dark && enabled) {
    g.setPen(pressed ? QColor(0xC5C5C5) : QColor(0xDCDCDC));
    g.drawText(QPointF(x, b + 1), shown);
  }
  g.setPen(colour);
  g.drawText(QPointF(x, b), shown);
}
