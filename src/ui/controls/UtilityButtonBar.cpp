/*
 * Paints a strip button and turns presses and drags on it into callbacks and actions. Paint reads
 * the current fields afresh, works from the face through arrow, icon and caption to the borders,
 * and lets ChooseIcons refresh the icon first. The dimmed and inverted copies are kept between
 * paints and remade when the source images differ. The mouse handlers share the press point, the
 * time of the last press and iDownMode, so MouseDown has to come before a drag can be measured. A
 * resizer never moves itself: it asks through onRequestNewPosition.
 */
#include "ui/controls/UtilityButtonBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/ExtensionGraphics.h"
#include "base/Scheduler.h"
#include "platform/appearance/Appearance.h"
#include "ui/controls/ImageResources.h"

namespace {
// A new wrapper of the same images counts as the same picture.
bool SameImages(const PictureTQRRef& a, const PictureTQRRef& b) {
  // Null on either side never matches, so a copy without a recorded source is made anew.
  return a && b && (a == b || (a->Pic == b->Pic && a->Pic2x == b->Pic2x));
}
}  // namespace

UtilityButtonBar::UtilityButtonBar(QWidget* parent) : PaintedButtonTQR(parent) {}

void UtilityButtonBar::SetDrawPressed(bool value) {
  if (value == mDrawPressed) return;
  mDrawPressed = value;
  repaint();
}

void UtilityButtonBar::Push() {
  if (IsButton) RaiseAction(0, 0);
}

// Milliseconds to sixtieths: 500 ms are 30 ticks, the span MouseDown allows for a double press.
double UtilityButtonBar::TicksTQR() { return Scheduler::CurrentClock().NowMs() * 60.0 / 1000.0; }

void UtilityButtonBar::Opening() {
  // A bar wider than tall is dragged up and down, a taller one sideways. MouseDrag makes the same
  // test, so the two must stay in step.
  if (IsResizerHandle) setCursor(height() < width() ? Qt::SplitVCursor : Qt::SplitHCursor);
  if (IsButton) ApplyFocusSettingTQR();
  // Replaces whatever was set before the opening; an owner that wants the icon's own colours has
  // to say so afterwards.
  SetDarkModeInvertsIcon(true);
  CanvasTQR::Opening();
}

void UtilityButtonBar::ChooseIcons() {
  if (IsResizerHandle) {
    pIcon = std::make_shared<PictureTQR>(
        ImageResources::Image(QStringLiteral("picBorderlessResizer")),
        ImageResources::Image(QStringLiteral("picBorderlessResizer2x")));
    // The resources may be missing; an empty picture draws nothing.
    if (!pIcon->Pic) pIcon = nullptr;
  } else {
    pIcon = mIcon;
    // Asked at each paint while no icon is set, so the callback should be cheap.
    if (!pIcon && onProvideIcons) pIcon = onProvideIcons();
  }
  if (!pIcon) return;
  // The dimmed copy follows the icon: a new icon gets a new one. The resizer
  // grip is a new wrapper of the same images at every paint.
  if (pIconDisabled && SameImages(pIconDisabledSource, pIcon)) return;
  pIconDisabled = std::make_shared<PictureTQR>(ExtensionGraphics::MakeDisabledTQR(pIcon->Pic),
                                               ExtensionGraphics::MakeDisabledTQR(pIcon->Pic2x));
  pIconDisabledSource = pIcon;
}

// One slot serves both the normal and the dimmed icon, so a change of the enabled look costs one
// new inversion. The icon must not be null.
PictureTQRRef UtilityButtonBar::InvertedIcon(const PictureTQRRef& icon) {
  // Inverting walks every pixel: once per icon, not once per paint.
  if (!pIconInverted || !SameImages(pIconInvertedSource, icon)) {
    pIconInverted = icon->InvertTQR();
    pIconInvertedSource = icon;
  }
  return pIconInverted;
}

void UtilityButtonBar::Paint(QPainter& g) {
  QPen pen = g.pen();
  pen.setCapStyle(Qt::SquareCap);
  g.setPen(pen);
  ChooseIcons();
  const double W = width(), H = height();
  if (W < 1 || H < 1) return;
  const bool dark = Platform::appearance().IsDarkMode();
  const bool enabled = EnabledLookTQR();

  int v = 0;
  if (HasBottomBorder) v -= 1;
  if (HasTopBorder) v += 1;

  QFont font = g.font();
  if (!FontName.isEmpty()) font.setFamily(FontName);
  // A size of 0 or less keeps the size of the painter's font.
  if (FontSize > 0) font.setPointSizeF(float(FontSize));
  if (mTextBold) font.setBold(true);
  if (mTextItalic) font.setItalic(true);
  if (mTextUnderline) font.setUnderline(true);
  g.setFont(font);

  // Dragging off a held button gives it back its released face; mDrawPressed keeps it pressed
  // wherever the pointer is.
  const bool pressed = (MouseIsWithin && MouseIsDown) || mDrawPressed;
  const int t = HasTopBorder ? 1 : 0;
  QColor color1, color2;
  if (pressed) {
    color1 = dark ? QColor(81, 81, 81) : QColor(179, 179, 179);
    color2 = dark ? QColor(70, 70, 70) : QColor(166, 166, 166);
  } else {
    color1 = dark ? QColor(58, 58, 58) : QColor(249, 249, 249);
    color2 = dark ? QColor(51, 51, 51) : QColor(242, 242, 242);
  }
  ExtensionGraphics::PaintGradientTQR(g, 0, int(H - t), t, color1, color2, -1, -1, false);

  // The arrow is 6 wide and ends 8 before the right edge: with W 100 it runs from 86 to 92, its
  // tip at 89.
  const int ax = int(W - 8 - 6);
  const int ay = int(H / 2 - 1);
  if (IsPopupButton) {
    QPainterPath arrow;
    arrow.moveTo(ax, ay);
    arrow.lineTo(ax + 6, ay);
    arrow.lineTo(ax + 3, ay + 3);
    arrow.lineTo(ax, ay);
    g.fillPath(arrow, dark ? Platform::appearance().TextColor() : QColor(Qt::black));
  }

  const QColor captionColour =
      enabled ? Platform::appearance().TextColor() : Platform::appearance().DisabledTextColor();
  g.setPen(captionColour);
  const QFontMetricsF metrics(font, this);
  // Only a top border without a bottom one moves the text. With H 25, text height 14 and ascent
  // 11, it gives (25 + 1 - 14) / 2 = 6 and baseline 17; otherwise 5.5, cut to baseline 16.
  const double u = v > 0 ? (H + v - metrics.height()) / 2 : (H - metrics.height()) / 2;
  const int b = int(metrics.ascent() + u);

  // In the dark appearance a disabled icon is dimmed first and then inverted.
  PictureTQRRef icon = enabled ? pIcon : pIconDisabled;
  if (icon && dark && mDarkModeInvertsIcon) icon = InvertedIcon(icon);
  // The room the icon takes before the caption: 24 for an icon 16 wide, 0 without an icon or a
  // caption.
  int m = 0;
  if (icon && icon->Pic) {
    const int iconWidth = icon->Pic->width(), iconHeight = icon->Pic->height();
    const int iy = int((H - iconHeight) / 2);
    if (mCaption.isEmpty()) {
      ExtensionGraphics::DrawPictureTQR(g, icon, int((W - iconWidth) / 2), iy, ScaleTQR());
    } else {
      ExtensionGraphics::DrawPictureTQR(g, icon, 8, iy, ScaleTQR());
      m = iconWidth + 8;
    }
  }

  const auto drawCondensed = [&](int x, int width) {
    g.drawText(QPointF(x, b), metrics.elidedText(mCaption, Qt::ElideRight, width));
  };
  if (IsPopupButton) {
    if (ax > 0) drawCondensed(m + 8, ax);
  } else if (!mCaption.isEmpty()) {
    if (mCaptionAlignment == 1) {
      // Without an icon, 12 pixels stay free inside each border: with W 100 and both borders the
      // text starts at 13 and may be 74 wide, ending at 87.
      int x = m == 0 ? 12 : m + 4;
      int width = int(W);
      if (HasLeftBorder) {
        x += 1;
        width -= 1;
      }
      if (HasRightBorder) width -= 1;
      width -= 24;
      if (width > 0) drawCondensed(x, width);
    } else {
      int o = 0;
      if (HasLeftBorder) o += 1;
      if (HasRightBorder) o -= 1;
      // Centred text is not shortened. With W 100, a caption 40 wide and only a left border, it
      // starts at 30 + 1 = 31.
      const int x = int((int(W) - metrics.horizontalAdvance(mCaption)) / 2 + o + m);
      g.drawText(QPointF(x, b), mCaption);
    }
  }

  // Without antialiasing the one-pixel lines on whole coordinates stay sharp; W - 1 and H - 1 are
  // the last column and row.
  g.setRenderHint(QPainter::Antialiasing, false);
  g.setPen(QPen(dark ? QColor(99, 99, 99) : mBorderColor, 1, Qt::SolidLine, Qt::SquareCap));
  if (HasTopBorder) g.drawLine(QLineF(0, 0, W - 1, 0));
  g.setPen(QPen(dark ? QColor(81, 81, 81) : mBorderColor, 1, Qt::SolidLine, Qt::SquareCap));
  if (HasLeftBorder) g.drawLine(QLineF(0, 0, 0, H - 1));
  if (HasRightBorder) g.drawLine(QLineF(W - 1, 0, W - 1, H - 1));
  if (HasBottomBorder) g.drawLine(QLineF(0, H - 1, W - 1, H - 1));
}

bool UtilityButtonBar::MouseDown(qint64 x, qint64 y) {
  xMouseDown = x;
  yMouseDown = y;
  // A press that completed a double one cannot begin another: of presses at ticks 0, 20 and 40
  // only the second is double.
  const bool doublePress = lastClickTicks + 30 >= TicksTQR() && iDownMode == 0;
  lastClickTicks = TicksTQR();
  if (doublePress) {
    if (onDoublePressed) onDoublePressed(x, y);
    // Mode 1 also keeps MouseDrag from moving a resizer until the next single press.
    iDownMode = 1;
  } else {
    iDownMode = 0;
  }
  if (IsButton) {
    update();
    CanvasTQR::MouseDown(x, y);
    return true;
  }
  if (IsResizerHandle) {
    CanvasTQR::MouseDown(x, y);
    return true;
  }
  return CanvasTQR::MouseDown(x, y);
}

void UtilityButtonBar::MouseDrag(qint64 x, qint64 y) {
  if (IsButton) {
    update();
  } else if (IsResizerHandle && iDownMode == 0) {
    // The pointer in the window; the grab point stays where the press caught
    // the bar.
    const QPoint inWindow =
        window() == this ? QPoint(int(x), int(y)) : mapTo(window(), QPoint(int(x), int(y)));
    if (height() < width()) {
      // A pointer at 250 in the window, on a bar caught 3 below its top, asks for 247. Leaving out
      // the grab offset would make the bar jump to the pointer.
      const qint64 p = inWindow.y() - yMouseDown;
      if (p != this->y() && onRequestNewPosition) onRequestNewPosition(p);
    } else {
      const qint64 p = inWindow.x() - xMouseDown;
      if (p != this->x() && onRequestNewPosition) onRequestNewPosition(p);
    }
  }
  CanvasTQR::MouseDrag(x, y);
}

void UtilityButtonBar::MouseUp(qint64 x, qint64 y) {
  if (!IsButton) {
    CanvasTQR::MouseUp(x, y);
    return;
  }
  update();
  CanvasTQR::MouseUp(x, y);
  // A release outside the button cancels the press.
  if (MouseIsWithin) RaiseAction(x, y);
}

void UtilityButtonBar::mouseDoubleClickEvent(QMouseEvent* event) {
  CanvasTQR::mouseDoubleClickEvent(event);
  if (onDoublePressed) {
    const QPointF at = event->position();
    onDoublePressed(qint64(std::floor(at.x())), qint64(std::floor(at.y())));
  }
}
