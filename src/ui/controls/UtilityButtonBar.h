#pragma once
// A painted strip button: a grey gradient face with optional borders, icon and
// one-line caption. It acts as a push button, looks like a popup button, or
// serves as a resizer grip that asks its window to move it.

#include <QColor>
#include <QString>
#include <QVariant>
#include <functional>

#include "ui/controls/CanvasTQR.h"

class QKeyEvent;

class UtilityButtonBar : public CanvasTQR {
 public:
  explicit UtilityButtonBar(QWidget* parent = nullptr);

  QString Caption() const { return mCaption; }
  void SetCaption(const QString& value);
  bool TextItalic() const { return mTextItalic; }
  void SetTextItalic(bool value);
  bool TextUnderline() const { return mTextUnderline; }
  void SetTextUnderline(bool value);
  bool TextBold() const { return mTextBold; }
  void SetTextBold(bool value);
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
  void SetIcon(PictureTQRRef value);
  bool DarkModeInvertsIcon() const { return mDarkModeInvertsIcon; }
  void SetDarkModeInvertsIcon(bool value);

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
  virtual void Push();

  std::function<void(qint64, qint64)> onAction;
  std::function<PictureTQRRef()> onProvideIcons;
  std::function<void(qint64)> onRequestNewPosition;
  std::function<void(qint64, qint64)> onDoublePressed;

 protected:
  void Opening() override;
  void Paint(QPainter& g) override;
  bool MouseDown(qint64 x, qint64 y) override;
  void MouseUp(qint64 x, qint64 y) override;
  void MouseDrag(qint64 x, qint64 y) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The caption follows the activation of the window.
  bool event(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Whether the bar's window is the active one.
  virtual bool IsActiveTQR() const;

 private:
  void ChooseIcons();
  // Sixtieths of a second on the scheduler's clock.
  static double TicksTQR();

  QString mCaption;
  qint64 mCaptionAlignment = 0;
  PictureTQRRef pIcon;
  PictureTQRRef pIconDisabled;
  // The icon pIconDisabled was dimmed from, so a new icon gets a new one.
  PictureTQRRef pIconDisabledSource;
  qint64 xMouseDown = 0;
  qint64 yMouseDown = 0;
  qint64 iDownMode = 0;
  // No press yet: far enough back that the first press is never a double one.
  double lastClickTicks = -1e18;
  bool mTextItalic = false;
  bool mTextBold = false;
  bool mTextUnderline = false;
  bool mDrawPressed = false;
  QColor mBorderColor = QColor(0, 0, 0);
  PictureTQRRef mIcon;
  bool mDarkModeInvertsIcon = false;
};
