#pragma once
// A painted strip button: a grey gradient face with optional borders, icon and
// one-line caption. It acts as a push button, looks like a popup button, or
// serves as a resizer grip that asks its window to move it.

#include <QColor>
#include <QVariant>
#include <functional>

#include "ui/controls/PaintedButtonTQR.h"

class UtilityButtonBar : public PaintedButtonTQR {
 public:
  explicit UtilityButtonBar(QWidget* parent = nullptr);

  bool DrawPressed() const { return mDrawPressed; }
  // Redraws only when the value changes.
  void SetDrawPressed(bool value);
  // 1: caption at the left; anything else: centred. Not redrawn.
  qint64 CaptionAlignment() const { return mCaptionAlignment; }
  void SetCaptionAlignment(qint64 value) { mCaptionAlignment = value; }
  // Border colour of the light appearance. Not redrawn.
  QColor BorderColor() const { return mBorderColor; }
  void SetBorderColor(const QColor& value) { mBorderColor = value; }
  PictureTQRRef Icon() const { return mIcon; }
  void SetIcon(PictureTQRRef value) { StoreAndRedraw(mIcon, value); }
  bool DarkModeInvertsIcon() const { return mDarkModeInvertsIcon; }
  void SetDarkModeInvertsIcon(bool value) { StoreAndRedraw(mDarkModeInvertsIcon, value); }

  QString FontName;
  qint64 FontSize = 0;
  bool IsButton = false;
  bool HasLeftBorder = false;
  bool HasBottomBorder = false;
  bool HasRightBorder = false;
  bool IsPopupButton = false;
  QVariant CaptionTag;
  bool HasTopBorder = false;
  bool IsResizerHandle = false;

  // Raises Action (0, 0) on a button; nothing otherwise.
  void Push() override;

  std::function<PictureTQRRef()> onProvideIcons;
  std::function<void(qint64)> onRequestNewPosition;
  std::function<void(qint64, qint64)> onDoublePressed;

 protected:
  void Opening() override;
  void Paint(QPainter& g) override;
  bool MouseDown(qint64 x, qint64 y) override;
  void MouseUp(qint64 x, qint64 y) override;
  void MouseDrag(qint64 x, qint64 y) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool TakesPushKeysTQR() const override { return IsButton; }

 private:
  void ChooseIcons();
  PictureTQRRef InvertedIcon(const PictureTQRRef& icon);
  // Sixtieths of a second on the scheduler's clock.
  static double TicksTQR();

  qint64 mCaptionAlignment = 0;
  PictureTQRRef pIcon;
  PictureTQRRef pIconDisabled;
  // The icon pIconDisabled was dimmed from, so a new icon gets a new one.
  PictureTQRRef pIconDisabledSource;
  // The dark appearance's inverted copy and the icon it was made from.
  PictureTQRRef pIconInverted;
  PictureTQRRef pIconInvertedSource;
  qint64 xMouseDown = 0;
  qint64 yMouseDown = 0;
  qint64 iDownMode = 0;
  // No press yet: far enough back that the first press is never a double one.
  double lastClickTicks = -1e18;
  bool mDrawPressed = false;
  QColor mBorderColor = QColor(0, 0, 0);
  PictureTQRRef mIcon;
  bool mDarkModeInvertsIcon = false;
};
