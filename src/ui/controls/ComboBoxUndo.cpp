/*
 * Keeps an editable combo box's text history, reports its changes and replaces the line edit's
 * contextual menu. Changes reach the owner either through editTextChanged or through
 * ForceCheckTextChanged, and both share mLastChangedText, so a text already reported by one is not
 * reported again by the other. Only the forced check adds to the history, whose last entry
 * UndoAction takes as the current state. The event filter on the line edit passes presses and menu
 * requests to MouseDown, which builds the menu and hands the chosen item to HandleItem.
 */
#include "ui/controls/ComboBoxUndo.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "base/RuntimeException.h"
#include "ui/controls/ExtensionMenu.h"
#include "ui/controls/UndoableText.h"

namespace {
constexpr qsizetype kHistoryLimit = 100;

void AppendPlain(QMenu* root, const QString& text, bool enabled) {
  ExtensionMenu::AppendTQR(root, text, QVariant(), enabled, nullptr, false, QString(), true, -1);
}
}  // namespace

ComboBoxUndo::ComboBoxUndo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // The line edit's own menu would bypass the box's history.
  lineEdit()->installEventFilter(this);
  connect(this, &QComboBox::editTextChanged, this, [this] { HandleTextChanged(); });
  // Seeds the comparison and the history with the starting text, so one entry means there is
  // nothing to undo.
  mLastChangedText = currentText();
  ResetHistory();
}

void ComboBoxUndo::ResetHistory() { mUndoString = {currentText()}; }

void ComboBoxUndo::HandleTextChanged() {
  mLastChangedText = currentText();
  if (onTextChanged) onTextChanged();
}

void ComboBoxUndo::ForceCheckTextChanged() {
  const QString current = currentText();
  // Letter case counts: "abc" to "ABC" is reported and recorded.
  if (current == mLastChangedText) return;
  if (!mUndoing) {
    mUndoString << current;
    while (mUndoString.size() > kHistoryLimit) mUndoString.removeFirst();
  }
  // Stored before the owner is called, so a check made from inside the handler finds no difference
  // and does not report again.
  mLastChangedText = current;
  if (onTextChanged) onTextChanged();
}

void ComboBoxUndo::AddRowWithTagTQR(const QString& text, const QVariant& tag) {
  addItem(text);
  setItemData(count() - 1, tag);
}

void ComboBoxUndo::UndoAction() {
  const qsizetype n = mUndoString.size();
  if (n < 2) return;
  mUndoing = true;
  // The last entry stands for the current state, so the one before it is restored. With "a", "ab",
  // "abc" the box shows "ab" and the history becomes "a", "ab".
  setEditText(mUndoString[n - 2]);
  mUndoString = mUndoString.mid(0, mUndoString.size() - 1);
  lineEdit()->setCursorPosition(int(currentText().size()));
  mUndoing = false;
}

int ComboBoxUndo::SelectionStart() const {
  const QLineEdit* edit = lineEdit();
  // Without a selection QLineEdit gives -1 as its start; the cursor position lets Paste insert
  // there.
  return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int ComboBoxUndo::SelectionLength() const { return int(lineEdit()->selectedText().size()); }

void ComboBoxUndo::SetSelection(int start, int length) { lineEdit()->setSelection(start, length); }

void ComboBoxUndo::PopulateBase(QMenu* root) {
  if (!root) throw NilObjectException();
  const QString text = currentText();
  const int length = SelectionLength();
  const bool speech = UndoableText::SpeechAvailable();
  AppendPlain(root, QStringLiteral("Undo"), mUndoString.size() >= 2);
  ExtensionMenu::AddSeparatorTQR(root);
  AppendPlain(root, QStringLiteral("Cut"), length != 0);
  AppendPlain(root, QStringLiteral("Copy"), length != 0);
  AppendPlain(root, QStringLiteral("Paste"), !QGuiApplication::clipboard()->text().isEmpty());
  AppendPlain(root, QStringLiteral("Delete"), length != 0);
  ExtensionMenu::AddSeparatorTQR(root);
  // Off when the box is empty or the whole text is already selected.
  AppendPlain(root, QStringLiteral("Select All"), !text.isEmpty() && length != text.size());
  ExtensionMenu::AddSeparatorTQR(root);
  // Parented to root because addMenu does not take ownership; it is deleted along with root.
  auto* speechMenu = new QMenu(QStringLiteral("Speech"), root);
  // Without a speech engine both items stay off.
  AppendPlain(speechMenu, QStringLiteral("Start Speaking"), speech && !text.isEmpty());
  AppendPlain(speechMenu, QStringLiteral("Stop Speaking"), speech);
  root->addMenu(speechMenu);
}

void ComboBoxUndo::HandleItem(QAction* item) {
  if (!item) throw NilObjectException();
  using UndoableText::Action;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = currentText();
  const int s = SelectionStart();
  const int n = SelectionLength();
  auto setText = [this](const QString& newText, int start, int length) {
    // The text goes first: setting it clears the selection and moves the cursor, which would undo
    // a selection made earlier.
    setEditText(newText);
    SetSelection(start, length);
  };
  const Action action = UndoableText::ActionNamed(item->text());
  // A true result means the item was dealt with as speech, and no edit follows.
  if (UndoableText::SpeechAction(action, text.mid(s, n), text, true)) return;
  switch (action) {
    case Action::Undo:
      UndoAction();
      break;
    case Action::Cut:
      clipboard->setText(text.mid(s, n));
      // With "hello world", s 5 and n 6, "hello" remains and the cursor stands at 5.
      setText(text.left(s) + text.mid(s + n), s, 0);
      break;
    case Action::Copy:
      clipboard->setText(text.mid(s, n));
      break;
    case Action::Paste: {
      const QString pasted = clipboard->text();
      // Replaces the selection and leaves the pasted part selected: "XY!" over "bc" in "abcd"
      // gives "aXY!d" with three characters selected from 1.
      setText(text.left(s) + pasted + text.mid(s + n), s, int(pasted.size()));
      break;
    }
    case Action::Delete:
      setText(text.left(s) + text.mid(s + n), s, 0);
      break;
    case Action::SelectAll:
      SetSelection(0, int(text.size()));
      break;
    default:
      break;
  }
}

bool ComboBoxUndo::MouseDown(qint64 x, qint64 y, bool contextual, const QPoint& global) {
  if (!mHasFocus) setFocus(Qt::MouseFocusReason);
  if (contextual) {
    QMenu menu;
    PopulateBase(&menu);
    // The chosen action belongs to menu, so it must be handled before this block ends. A dismissed
    // menu returns null and changes nothing.
    if (QAction* chosen = menu.exec(global)) HandleItem(chosen);
    return true;
  }
  return onMouseDown && onMouseDown(x, y);
}

void ComboBoxUndo::showEvent(QShowEvent* event) {
  QComboBox::showEvent(event);
  if (mOpened) return;
  mOpened = true;
  if (onOpening) onOpening();
}

void ComboBoxUndo::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  mHasFocus = true;
  if (onFocusReceived) onFocusReceived();
}

void ComboBoxUndo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // A popup, such as the contextual menu, takes the focus only for a while: mHasFocus stays true,
  // and neither the text check nor onFocusLost runs.
  if (event->reason() == Qt::PopupFocusReason) return;
  mHasFocus = false;
  ForceCheckTextChanged();
  if (onFocusLost) onFocusLost();
}

void ComboBoxUndo::keyPressEvent(QKeyEvent* event) {
  // A true answer swallows the key, so the box never sees it.
  if (onKeyDown && onKeyDown(event->text())) return;
  QComboBox::keyPressEvent(event);
}

bool ComboBoxUndo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit()) {
    if (event->type() == QEvent::ContextMenu) {
      const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      MouseDown(menuEvent->pos().x(), menuEvent->pos().y(), true, menuEvent->globalPos());
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        const QPoint at = mouse->position().toPoint();
        // True from the owner stops the press here, and the line edit then neither moves its
        // cursor nor starts a selection.
        return MouseDown(at.x(), at.y(), false, mouse->globalPosition().toPoint());
      }
    }
  }
  return QComboBox::eventFilter(watched, event);
}
