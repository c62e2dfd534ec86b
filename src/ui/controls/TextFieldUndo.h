#pragma once
// A single-line text field with its own undo history of whole texts (Undo
// goes back one text at a time, no redo), a trailing line end removed from
// every change, optional Return, number, currency and link modes, and its
// part in the menu bar's Edit and Speech items while it has the focus.
//
// Events go to the owner's handlers (on...); one the owner left empty is
// skipped, and a Boolean one then counts as false.

#include <QLineEdit>
#include <QStringList>
#include <functional>

#include "ui/controls/UndoableText.h"

class TextFieldUndo : public UndoableText::Control<QLineEdit> {
  Q_OBJECT

 public:
  explicit TextFieldUndo(QWidget* parent = nullptr);

  bool CaptureEnterKey = false;
  bool CurrencyField = false;
  bool NumberField = false;
  bool NumberFieldAllowDecimal = false;
  bool NumberFieldAllowEmpty = false;
  bool NumberFieldAllowFirstPlus = false;
  bool NumberFieldAllowNegative = false;
  bool URLField = false;

  std::function<void(qint64, qint64)> onDoublePressed;

  // The history becomes the current text alone.
  void ResetHistory() override;
  // The texts to undo to, oldest first; the last is the text recorded last.
  QStringList History() const { return mUndoString; }
  bool CanUndo() const { return mUndoString.size() >= 2 && !isReadOnly(); }
  // Puts the text before the newest back; the newest is gone for good.
  void UndoAction();
  void ValidateFieldTQR() override;
  QString LastText() const { return mLastText; }
  // Switching it keeps the focus ring and read-only settings.
  void SetPassword(bool on);
  bool Password() const { return echoMode() == QLineEdit::Password; }
  // Widgets always clip to their bounds here; the setting is kept for the
  // field's own rule.
  void SetClipsToBounds(bool on) { mClipsToBounds = on; }
  bool ClipsToBounds() const { return mClipsToBounds; }
  bool AllowFocusRing = true;
  bool HasBorder() const { return hasFrame(); }
  void SetFocus();
  QString Text() const override { return text(); }
  void ReplaceRange(qsizetype at, qsizetype length, const QString& with) override;

  void HandleMenuAction(const QString& name) override;

  // The menu bar's Edit and Speech items while the field has the focus.
  void Event_MenuBarSelected() override;
  bool HandleMenuItem(const QString& itemName) override;

  // The framework's events, as the widget's own handlers deliver them.
  void Open() override;
  bool KeyDown(const QString& key);
  bool MouseDown(qint64 x, qint64 y, bool commandDown);
  void MouseUp();

 protected:
  void LeaveSelection() override;
  void FocusChanged() override { ApplyClipping(); }
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void HandleTextChanged();
  void ApplyClipping();
  bool PointerDown(QMouseEvent* event);

  QStringList mUndoString;
  QString mLastText;
  bool mUndoing = false;
  bool mClipsToBounds = false;
  bool mMouseCaptured = false;
};
