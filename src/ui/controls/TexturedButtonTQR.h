#pragma once
// A push button that paints itself: a rounded grey gradient face in the light
// look, a two-band glass face in the dark look, and a centred one-line caption.

#include "ui/controls/PaintedButtonTQR.h"

class TexturedButtonTQR : public PaintedButtonTQR {
 public:
  explicit TexturedButtonTQR(QWidget* parent = nullptr);

  // Each setter stores the value and redraws at once, on every write.
  bool DrawPressed() const { return mDrawPressed; }
  void SetDrawPressed(bool value) { StoreAndRedraw(mDrawPressed, value); }
  bool DarkButton() const { return mDarkButton; }
  void SetDarkButton(bool value) { StoreAndRedraw(mDarkButton, value); }
  bool OnDarkBackground() const { return mOnDarkBackground; }
  void SetOnDarkBackground(bool value) { StoreAndRedraw(mOnDarkBackground, value); }
  bool DynamicHeight() const { return mDynamicHeight; }
  void SetDynamicHeight(bool value) { StoreAndRedraw(mDynamicHeight, value); }
  qint64 FontSize() const { return mFontSize; }
  void SetFontSize(qint64 value) { StoreAndRedraw(mFontSize, value); }
  bool Bold() const { return mBold; }
  void SetBold(bool value) { StoreAndRedraw(mBold, value); }

  // Written directly, it takes effect at the next paint.
  qint64 mFontSize = 0;

  // Fixes the small size once, at the first paint.
  void InitializeControl();

 protected:
  void Opening() override;
  void Paint(QPainter& g) override;
  bool MouseDown(qint64 x, qint64 y) override;
  void MouseUp(qint64 x, qint64 y) override;
  void MouseDrag(qint64 x, qint64 y) override;

 private:
  bool Inside(qint64 x, qint64 y) const;
  void PaintLightFace(QPainter& g, int s, int h, int r, bool pressed);
  void PaintDarkFace(QPainter& g, int s, int h, int r, bool pressed);
  void PaintCaption(QPainter& g, int h, int r, bool dark, bool pressed, bool enabled);

  bool mDrawPressed = false;
  bool mDarkButton = false;
  bool mOnDarkBackground = false;
  bool mDynamicHeight = false;
  bool mBold = false;

  bool MousePressed = false;
  bool MouseIn = false;
  bool HasInitialized = false;
  bool small_version = false;
};
