#pragma once
// A push button that paints itself: a rounded grey gradient face in the light
// look, a two-band glass face in the dark look, and a centred one-line caption.

#include <QString>
#include <functional>

#include "ui/controls/CanvasTQR.h"

class QKeyEvent;

class TexturedButtonTQR : public CanvasTQR {
 public:
  explicit TexturedButtonTQR(QWidget* parent = nullptr);

  // Each setter stores the value and redraws at once, on every write.
  QString Caption() const { return mCaption; }
  void SetCaption(const QString& value);
  bool DrawPressed() const { return mDrawPressed; }
  void SetDrawPressed(bool value);
  bool TextBold() const { return mTextBold; }
  void SetTextBold(bool value);
  bool TextItalic() const { return mTextItalic; }
  void SetTextItalic(bool value);
  bool TextUnderline() const { return mTextUnderline; }
  void SetTextUnderline(bool value);
  bool DarkButton() const { return mDarkButton; }
  void SetDarkButton(bool value);
  bool OnDarkBackground() const { return mOnDarkBackground; }
  void SetOnDarkBackground(bool value);
  bool DynamicHeight() const { return mDynamicHeight; }
  void SetDynamicHeight(bool value);
  qint64 FontSize() const { return mFontSize; }
  void SetFontSize(qint64 value);
  bool Bold() const { return mBold; }
  void SetBold(bool value);

  // Written directly, it takes effect at the next paint.
  qint64 mFontSize = 0;

  // Raises Action (0, 0).
  virtual void Push();
  // Fixes the small size once, at the first paint.
  void InitializeControl();

  std::function<void(qint64, qint64)> onAction;

 protected:
  void Opening() override;
  void Paint(QPainter& g) override;
  bool MouseDown(qint64 x, qint64 y) override;
  void MouseUp(qint64 x, qint64 y) override;
  void MouseDrag(qint64 x, qint64 y) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The caption follows the activation of the window.
  bool event(QEvent* event) override;
  // Whether the button's window is the active one.
  virtual bool IsActiveTQR() const;

 private:
  bool Inside(qint64 x, qint64 y) const;
  void PaintLightFace(QPainter& g, int s, int h, int r, bool pressed);
  void PaintDarkFace(QPainter& g, int s, int h, int r, bool pressed);
  void PaintCaption(QPainter& g, int h, int r, bool dark, bool pressed, bool enabled);

  QString mCaption;
  bool mDrawPressed = false;
  bool mTextBold = false;
  bool mTextItalic = false;
  bool mTextUnderline = false;
  bool mDarkButton = false;
  bool mOnDarkBackground = false;
  bool mDynamicHeight = false;
  bool mBold = false;

  bool MousePressed = false;
  bool MouseIn = false;
  bool HasInitialized = false;
  bool small_version = false;
};
