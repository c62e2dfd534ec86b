/*
 * Text changes reach HandleTextChanged through QLineEdit's textChanged signal, whether they are
 * typed, pasted or set by code, and it adds them to a list of whole texts. Undo steps back in that
 * list by setting the text itself, with a flag raised so that the handler does not record it as a
 * new change. Apart from Undo and Redo, keys and mouse presses go first to the owner's handlers
 * and the field's modes, and reach QLineEdit when none of these takes them. A press that is taken
 * also claims its release. Menu commands become action names and run through one switch.
 */
#include "ui/controls/TextFieldUndo.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/MenuItemAccessors.h"
#include "base/TextCompare.h"
#include "platform/appearance/ReadableColour.h"
#include "platform/launcher/AppLauncher.h"
#include "ui/controls/UndoableText.h"

namespace {
// The text on show takes one of the 21 places, so up to 20 steps can be undone.
constexpr qsizetype kHistoryLimit = 21;
const QColor kLinkBlue(0, 0, 255);
const QColor kLinkRed(255, 0, 0);

void SetTextColor(QLineEdit* field, const QColor& color) {
  QPalette palette = field->palette();
  // The link's blue or red, as far as it reads on the field's background.
  palette.setColor(QPalette::Text, ReadableColour::On(color, palette.color(QPalette::Base)));
  field->setPalette(palette);
}
}  // namespace

TextFieldUndo::TextFieldUndo(QWidget* parent) : Control(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { HandleTextChanged(); });
}

void TextFieldUndo::ResetHistory() {
  mUndoString = {text()};
  mLastText = text();
}

void TextFieldUndo::HandleTextChanged() {
  const QString current = text();
  // Letter case counts: "abc" to "ABC" is a change to undo.
  if (!mUndoing && current != mLastText) {
    mUndoString << current;
    while (mUndoString.size() > kHistoryLimit) mUndoString.removeFirst();
  }
  qsizetype cut = 0;
  // The pair is tested before the single characters, or "abc\r\n" would lose just its line feed in
  // this pass.
  if (current.endsWith(QStringLiteral("\r\n")))
    cut = 2;
  else if (current.endsWith(QLatin1Char('\r')) || current.endsWith(QLatin1Char('\n')))
    cut = 1;
  if (cut > 0) {
    const QString shorter = current.left(current.size() - cut);
    setText(shorter);  // runs this handling again for the shorter text
    setCursorPosition(int(shorter.size()));
  }
  // Read afresh, because the cut may have replaced the text while current still holds the line
  // end.
  mLastText = text();
  if (onTextChanged) onTextChanged();
}

void TextFieldUndo::UndoAction() {
  const qsizetype n = mUndoString.size();
  // The last entry stands for the text on show, so going back takes at least two.
  if (n < 2 || isReadOnly()) return;
  mUndoing = true;
  // With "a", "ab", "abc" recorded, n is 3: entry 1, "ab", is set and the list shrinks to "a",
  // "ab". setText runs HandleTextChanged at once; without mUndoing it would append "ab" as a new
  // change and, at the limit, drop the oldest text to make room.
  setText(mUndoString[n - 2]);
  mUndoString = mUndoString.mid(0, n - 1);
  setCursorPosition(int(text().size()));
  mUndoing = false;
}

// Runs on focus loss. The comparison spares a text already in form a change event; a cleaned text
// is recorded like typing, so Undo can bring back what was typed.
void TextFieldUndo::ValidateFieldTQR() {
  const QString cleaned = UndoableText::CleanNumber(UndoableText::NumberModeOf(*this), text());
  if (cleaned != text()) setText(cleaned);
}

void TextFieldUndo::SetPassword(bool on) {
  const bool ring = AllowFocusRing;
  const bool readOnly = isReadOnly();
  setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
  AllowFocusRing = ring;
  setReadOnly(readOnly);
}

void TextFieldUndo::SetFocus() {
  setFocus();
  ApplyClipping();
}

void TextFieldUndo::ApplyClipping() {
  // Switched on here but not off again: giving the field its frame or focus ring back leaves the
  // setting as it is.
  if (!HasBorder() && !AllowFocusRing) SetClipsToBounds(true);
}

void TextFieldUndo::ReplaceRange(qsizetype at, qsizetype length, const QString& with) {
  setSelection(int(at), int(length));
  // Inserting over the selection is one change with one signal, so each replaced match becomes its
  // own step in the history.
  insert(with);
}

void TextFieldUndo::HandleMenuAction(const QString& name) {
  using UndoableText::Action;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const Action action = UndoableText::ActionNamed(name);
  // True means the action was a speech one, even if a password field kept it from speaking, so
  // nothing is left for the switch.
  if (UndoableText::SpeechAction(action, selectedText(), text(), !Password())) return;
  switch (action) {
    case Action::Undo:
      UndoAction();
      break;
    case Action::Cut:
      // A password must not reach the clipboard, so Cut and Copy both leave it alone.
      if (isReadOnly() || Password()) break;
      clipboard->setText(selectedText());
      // Inserting an empty string deletes the selection.
      insert(QString());
      break;
    case Action::Copy:
      if (!Password()) clipboard->setText(selectedText());
      break;
    case Action::Paste:
      if (!isReadOnly()) insert(clipboard->text());
      break;
    case Action::Delete:
      if (!isReadOnly()) insert(QString());
      break;
    case Action::SelectAll:
      selectAll();
      break;
    default:
      break;
  }
}

void TextFieldUndo::Event_MenuBarSelected() {
  UndoableText::EnableEditItems(EditUndo() && CanUndo(), text(), selectedText().size(),
                                !Password());
  if (onMenuBarSelected) onMenuBarSelected();
}

// True means the item is one of the four below, not that anything changed: Undo with nothing to
// undo still counts as handled.
bool TextFieldUndo::HandleMenuItem(const QString& itemName) {
  static const struct {
    const char* item;
    const char* action;
  } kItems[] = {{"EditUndo", "Undo"},
                {"EditSelectAll", "Select All"},
                {"SpeechStartSpeaking", "Start Speaking"},
                {"SpeechStopSpeaking", "Stop Speaking"}};
  for (const auto& entry : kItems) {
    if (!TextEquals(itemName, QLatin1String(entry.item))) continue;
    HandleMenuAction(QLatin1String(entry.action));
    return true;
  }
  return false;
}

void TextFieldUndo::Open() {
  if (URLField) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    SetTextColor(this, kLinkBlue);
  }
  // Starting over before onOpening drops texts set before the first show, while a text the owner
  // sets in onOpening can be undone.
  ResetHistory();
  if (onOpening) onOpening();
  ApplyClipping();
}

bool TextFieldUndo::KeyDown(const QString& key) {
  if (onKeyDown && onKeyDown(key)) return true;
  const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
  // 13 is Return and 3 is Enter, as KeyText reports them.
  if (CaptureEnterKey && (code == 13 || code == 3)) {
    if (onAction) onAction();
    return true;
  }
  UndoableText::NumberMode mode = UndoableText::NumberModeOf(*this);
  // NumberModeOf leaves this setting out, so the key filter gets it here; the clean-up drops a
  // plus sign either way.
  mode.allowFirstPlus = NumberFieldAllowFirstPlus;
  return UndoableText::KeyRefused(mode, key, text(), cursorPosition());
}

bool TextFieldUndo::MouseDown(qint64 x, qint64 y, bool commandDown) {
  // Stamped before the owner's handler runs, so a press the owner takes still counts as the first
  // of a pair.
  const double previous = UndoableText::StampMouseDown(LastMouseDownTicks);
  if (onMouseDown && onMouseDown(x, y)) return true;
  if (UndoableText::IsDoublePress(LastMouseDownTicks, previous) && onDoublePressed)
    onDoublePressed(x, y);
  // Returning true claims the press, which sends its release to MouseUp, where the link opens.
  if (URLField && !text().isEmpty() && commandDown) {
    SetTextColor(this, kLinkRed);
    return true;
  }
  return false;
}

void TextFieldUndo::MouseUp() {
  if (!URLField) return;
  SetTextColor(this, kLinkBlue);
  // Only web and mail addresses: a field's text never starts a program.
  const QString address = UndoableText::LinkAddress(text());
  if (!address.isEmpty()) Platform::appLauncher().OpenURL(address);
}

void TextFieldUndo::keyPressEvent(QKeyEvent* event) {
  // The field's own history answers Undo; there is no redo.
  if (event->matches(QKeySequence::Undo)) {
    UndoAction();
    return;
  }
  // Swallowed so that QLineEdit's own redo cannot bypass this history.
  if (event->matches(QKeySequence::Redo)) return;
  if (KeyDown(UndoableText::KeyText(event))) return;
  QLineEdit::keyPressEvent(event);
}

void TextFieldUndo::LeaveSelection() {
  // Placing the caret clears the selection.
  if (hasSelectedText()) setCursorPosition(selectionStart());
}

bool TextFieldUndo::PointerDown(QMouseEvent* event) {
  const bool command = event->modifiers().testFlag(Qt::ControlModifier) ||
                       QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  const QPoint at = event->position().toPoint();
  // Kept until the release, so that a press and its release are handled by the same side.
  mMouseCaptured = MouseDown(at.x(), at.y(), command);
  return mMouseCaptured;
}

void TextFieldUndo::mousePressEvent(QMouseEvent* event) {
  if (!PointerDown(event)) QLineEdit::mousePressEvent(event);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so the
// double-press check depends on this path.
void TextFieldUndo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!PointerDown(event)) QLineEdit::mouseDoubleClickEvent(event);
}

void TextFieldUndo::mouseReleaseEvent(QMouseEvent* event) {
  if (!mMouseCaptured) {
    QLineEdit::mouseReleaseEvent(event);
    return;
  }
  mMouseCaptured = false;
  MouseUp();
}
