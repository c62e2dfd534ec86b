#pragma once
// The details window's single-line name field, reduced to what the window
// asks of the undoable text field: a key hook asked before the field handles
// a key, and a focus-loss hook raised after the field collapsed its
// selection. A plain line edit until the undoable field can take its place.

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>

class ResolutionNameField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  // The key's character ("\r" for Return, "\x03" for Enter); true when the
  // window handled it.
  std::function<bool(const QString& key)> KeyDown;
  std::function<void()> FocusLost;

  void SetFocus() { setFocus(Qt::OtherFocusReason); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (KeyDown && KeyDown(KeyText(*event))) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    deselect();
    if (FocusLost) FocusLost();
  }

 private:
  static QString KeyText(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Return) return QStringLiteral("\r");
    if (event.key() == Qt::Key_Enter) return QStringLiteral("\x03");
    return event.text();
  }
};
