#pragma once
// An editable combo box with a coarse undo history: a text is recorded when
// the focus leaves (or the undo reset asks) and the text differs from the one
// last reported to the owner. Its contextual menu offers Undo, the edit
// actions and Speech. The history keeps the newest 100 texts.
//
// Events go to the owner's handlers (on...); one the owner left empty is
// skipped, and a Boolean one then counts as false.

#include <QComboBox>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "ui/windowing/UndoResetHook.h"

class QAction;
class QMenu;

class ComboBoxUndo : public QComboBox, public UndoResettable {
  Q_OBJECT

 public:
  explicit ComboBoxUndo(QWidget* parent = nullptr);

  std::function<void()> onFocusLost;
  std::function<void()> onFocusReceived;
  std::function<bool(qint64, qint64)> onMouseDown;
  std::function<void()> onTextChanged;
  std::function<bool(const QString&)> onKeyDown;
  std::function<void()> onOpening;

  // The history becomes the current text alone.
  void ResetHistory() override;
  QStringList History() const { return mUndoString; }
  // Reports and records a change the framework did not report.
  void ForceCheckTextChanged() override;
  void AddRowWithTagTQR(const QString& text, const QVariant& tag);
  void UndoAction();

  // The contextual menu on root; the chosen item's action. NilObjectException
  // for no item.
  void PopulateBase(QMenu* root);
  void HandleItem(QAction* item);

  QString Text() const { return currentText(); }
  int SelectionStart() const;
  int SelectionLength() const;
  void SetSelection(int start, int length);

  // The framework's mouse-down; a contextual one shows the menu at global.
  bool MouseDown(qint64 x, qint64 y, bool contextual, const QPoint& global);

 protected:
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void HandleTextChanged();

  QStringList mUndoString;
  bool mUndoing = false;
  bool mHasFocus = false;
  bool mOpened = false;
  QString mLastChangedText;
};
