#pragma once
// What the painted push buttons share: a one-line caption with its styles,
// the Action event, the push keys, keyboard focus by the user's navigation
// setting, and the enabled look that follows the window's activation.

#include <QString>
#include <functional>

#include "ui/controls/CanvasTQR.h"

class QKeyEvent;

class PaintedButtonTQR : public CanvasTQR {
 public:
  using CanvasTQR::CanvasTQR;

  // Each setter stores the value and redraws at once, on every write.
  QString Caption() const { return mCaption; }
  void SetCaption(const QString& value) { StoreAndRedraw(mCaption, value); }
  bool TextBold() const { return mTextBold; }
  void SetTextBold(bool value) { StoreAndRedraw(mTextBold, value); }
  bool TextItalic() const { return mTextItalic; }
  void SetTextItalic(bool value) { StoreAndRedraw(mTextItalic, value); }
  bool TextUnderline() const { return mTextUnderline; }
  void SetTextUnderline(bool value) { StoreAndRedraw(mTextUnderline, value); }

  // Raises Action (0, 0). Return, Enter and space call it.
  virtual void Push();

  std::function<void(qint64, qint64)> onAction;

 protected:
  // Whether the control's window is the active one.
  virtual bool IsActiveTQR() const;
  // Whether Return, Enter and space push the control.
  virtual bool TakesPushKeysTQR() const { return true; }
  // Active window, the control and every enclosing control enabled.
  bool EnabledLookTQR() const;
  // Takes the keyboard focus only under full keyboard access.
  void ApplyFocusSettingTQR();
  void RaiseAction(qint64 x, qint64 y);
  // The setters' shared step: store and repaint at once, even when unchanged.
  template <class T>
  void StoreAndRedraw(T& field, const T& value) {
    field = value;
    repaint();
  }

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  QString mCaption;
  bool mTextBold = false;
  bool mTextItalic = false;
  bool mTextUnderline = false;
};
