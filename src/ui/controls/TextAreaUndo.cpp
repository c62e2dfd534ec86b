/*
 * A text edit with two modes in one widget: the multi-line mode relies on the text view's own
 * undo, the single-line mode switches that off and keeps a snapshot instead. Set the mode before
 * Open, which settles the undo handling to match it. Text changes arrive in HandleTextChanged,
 * which strips a closing line end from single-line text and raises the action. Menu commands come
 * in by name, and keys and presses are offered to the owner's handlers before QTextEdit sees them.
 * The find panel at the end searches through the area's own cursor.
 */
#include "ui/controls/TextAreaUndo.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

#include "app/MenuItemAccessors.h"
#include "base/TextCompare.h"
#include "foundation/UniversalExtension.h"
#include "ui/controls/UndoableText.h"

namespace {
qint64 AlignmentCode(const QTextBlockFormat& format) {
  // An alignment never set is the platform's natural one.
  if (!format.hasProperty(QTextFormat::BlockAlignment)) return -1;
  // The mask keeps the absolute flag, so left and right are tested with and without it. Justified
  // text matches none of the cases and gives -2.
  const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
  if (horizontal == Qt::AlignLeft || horizontal == (Qt::AlignLeft | Qt::AlignAbsolute)) return 0;
  if (horizontal == Qt::AlignHCenter) return 1;
  if (horizontal == Qt::AlignRight || horizontal == (Qt::AlignRight | Qt::AlignAbsolute)) return 2;
  if (horizontal == 0 || horizontal == Qt::AlignLeading) return -1;
  return -2;
}

void EnableIfPresent(DesktopMenuItemTQR* item) {
  if (item) item->Enable();
}
}  // namespace

// Stops at the first run that is too long. A run of 1000 characters still wraps at words; the
// 1001st switches the whole text to wrapping anywhere.
QTextOption::WrapMode TextAreaUndo::LogWrapMode(const QString& text) {
  qsizetype run = 0;
  for (const QChar c : text) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > kLongestWrappedWord) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void TextAreaUndo::SetLogText(const QString& text) {
  setLineWrapMode(QTextEdit::WidgetWidth);
  // The wrap mode is set before the text, so that the new text is never laid out in the costly
  // mode first.
  setWordWrapMode(LogWrapMode(text));
  setPlainText(text);
}

TextAreaUndo::TextAreaUndo(QWidget* parent) : Control(parent) {
  // This concerns what the user puts in: pasted text arrives plain, while the formatting setters
  // below can still change the document.
  setAcceptRichText(false);
  connect(this, &QTextEdit::textChanged, this, [this] { HandleTextChanged(); });
}

TextAreaUndo::~TextAreaUndo() = default;

void TextAreaUndo::SetMultiLine(bool on) {
  mMultiLine = on;
  setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  // HasScrollBars reads these policies, so they also decide whether FixScrollbars does anything.
  // The undo mode is not touched here but in Open.
  setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TextAreaUndo::Open() {
  if (mMultiLine && !isReadOnly()) {
    setUndoRedoEnabled(true);
  } else {
    // Only the multi-line, editable form undoes through the text view.
    setUndoRedoEnabled(false);
    // For a read-only multi-line area this returns at once and keeps no snapshot.
    ResetHistory();
  }
  // The owner is called last and finds the undo mode settled. Text it sets here is not in the
  // snapshot just taken.
  if (onOpening) onOpening();
}

// The three lists are replaced together and hold one entry each, so that an index means the same
// snapshot in all of them.
void TextAreaUndo::ResetHistory() {
  if (mMultiLine || DisableUndo) return;
  mUndoString = {toPlainText()};
  // The constructor turns rich text off, so this entry is empty unless rich text has been accepted
  // since.
  mUndoStringBinary = {acceptRichText() ? toHtml() : QString()};
  mUndoStringParagraphAlignments = {
      UniversalExtension::JoinIntegerArrayTQR(ParaghraphAlignments(), QStringLiteral(","))};
  mLastText = toPlainText();
}

void TextAreaUndo::UndoAction() {
  if (isReadOnly() || DisableUndo) return;
  if (mMultiLine) undo();
}

bool TextAreaUndo::CanUndo() const {
  if (mMultiLine) return document()->isUndoAvailable();
  // A step back needs an older snapshot besides the present one. ResetHistory leaves exactly one,
  // so this is false for a single-line area.
  return mUndoString.size() >= 2;
}

// For a single-line "abc\n", cut is 1 and SetText("abc") enters this method again; the inner pass
// finds nothing to cut and reports the change. The outer pass then raises the action and reports
// the change once more. Each pass shortens the text, so the recursion ends; "abc\n\n" takes two
// cuts and raises the action twice.
void TextAreaUndo::HandleTextChanged() {
  if (mMultiLine) {
    if (onTextChanged) onTextChanged();
    return;
  }
  const QString current = toPlainText();
  qsizetype cut = 0;
  if (current.endsWith(QStringLiteral("\r\n")))
    cut = 2;
  else if (current.endsWith(QLatin1Char('\r')) || current.endsWith(QLatin1Char('\n')) ||
           current.endsWith(QChar::ParagraphSeparator))
    cut = 1;
  if (cut > 0) {
    SetText(current.left(current.size() - cut));  // runs this handling again
    // setPlainText leaves the cursor at the start, so it is put back at the end for further
    // typing.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(0);
    if (onAction) onAction();
  }
  if (onTextChanged) onTextChanged();
}

void TextAreaUndo::ValidateFieldTQR() {
  const QString cleaned =
      UndoableText::CleanNumber(UndoableText::NumberModeOf(*this), toPlainText());
  // The text is set only when it differs, because setting it moves the cursor and signals a
  // change.
  if (cleaned != toPlainText()) SetText(cleaned);
}

// setPlainText also clears the text view's undo history, unlike the edits through a cursor below.
void TextAreaUndo::SetText(const QString& text) {
  setPlainText(text);
  FixScrollbars();
}

// Replaces the selection, inserts at the cursor when there is none, and deletes the selection when
// the text is empty. A cursor edit ignores the read-only state, so callers have to check that
// themselves.
void TextAreaUndo::SetSelectedText(const QString& text) {
  textCursor().insertText(text);
  FixScrollbars();
}

// The text goes in through a cursor of its own, so it lands at the end and replaces nothing,
// whatever is selected in the view.
void TextAreaUndo::AddText(const QString& text) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  FixScrollbars();
}

void TextAreaUndo::Paste() {
  paste();
  FixScrollbars();
}

int TextAreaUndo::SelectionLength() const {
  const QTextCursor cursor = textCursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

// The first call sets the anchor and the second moves the cursor: start 3 and length 4 select from
// 3 to 7. QTextCursor refuses a position outside the document and stays where it was.
void TextAreaUndo::SetSelection(int start, int length) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(start);
  cursor.setPosition(start + length, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

bool TextAreaUndo::HasScrollBars() const {
  return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
         horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// Switching the area off and on makes it refresh. Disabling a widget takes its focus away, so the
// focus is noted first and given back at the end. An area that is its own window is left alone.
void TextAreaUndo::FixScrollbars() {
  if (!window() || window() == this || !mMultiLine || !HasScrollBars()) return;
  const bool hadFocus = HasFocus;
  setEnabled(false);
  setEnabled(true);
  if (hadFocus) setFocus();
}

// Works through the visible selection, so the user's selection is lost and the cursor ends up
// after the new text. A length of 0 just inserts.
void TextAreaUndo::ReplaceRange(qsizetype at, qsizetype length, const QString& with) {
  SetSelection(int(at), int(length));
  SetSelectedText(with);
}

QList<qint64> TextAreaUndo::ParaghraphAlignments() const {
  QList<qint64> codes;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    codes << AlignmentCode(block.blockFormat());
  return codes;
}

// Codes are matched to paragraphs in order. Paragraphs beyond the end of the list keep their
// alignment, surplus codes are ignored, and an unknown code skips its paragraph.
void TextAreaUndo::SetParaghraphAlignments(const QList<qint64>& codes) {
  qsizetype index = 0;
  for (QTextBlock block = document()->begin(); block.isValid() && index < codes.size();
       block = block.next(), ++index) {
    QTextBlockFormat format = block.blockFormat();
    switch (codes[index]) {
      case 0:
        format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
      case 1:
        format.setAlignment(Qt::AlignHCenter);
        break;
      case 2:
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
      case -1:
      // -2 does not say which alignment it was read from, so a justified paragraph comes back with
      // the natural alignment.
      case -2:
        format.clearProperty(QTextFormat::BlockAlignment);
        break;
      default:
        continue;
    }
    // This replaces the whole block format, which is why the loop starts from the block's present
    // one: indents and margins survive.
    QTextCursor(block).setBlockFormat(format);
  }
}

// The format comes from a single character next to the cursor, so for a mixed selection the answer
// does not speak for all of it. The italic and underline getters work alike.
bool TextAreaUndo::SelBold() const {
  return SelectionLength() != 0 && textCursor().charFormat().fontWeight() >= QFont::Bold;
}

void TextAreaUndo::SetSelBold(bool on) {
  if (SelectionLength() == 0) return;
  QTextCharFormat format;
  format.setFontWeight(on ? QFont::Bold : QFont::Normal);
  // Merging changes just the weight and leaves the other character formats in the selection as
  // they are.
  textCursor().mergeCharFormat(format);
}

bool TextAreaUndo::SelItalic() const {
  return SelectionLength() != 0 && textCursor().charFormat().fontItalic();
}

void TextAreaUndo::SetSelItalic(bool on) {
  if (SelectionLength() == 0) return;
  QTextCharFormat format;
  format.setFontItalic(on);
  textCursor().mergeCharFormat(format);
}

bool TextAreaUndo::SelUnderline() const {
  return SelectionLength() != 0 && textCursor().charFormat().fontUnderline();
}

void TextAreaUndo::SetSelUnderline(bool on) {
  if (SelectionLength() == 0) return;
  QTextCharFormat format;
  format.setFontUnderline(on);
  textCursor().mergeCharFormat(format);
}

Qt::Alignment TextAreaUndo::SelAlignment() const {
  if (SelectionLength() == 0) return Qt::AlignLeft;
  return textCursor().blockFormat().alignment();
}

void TextAreaUndo::SetSelAlignment(Qt::Alignment alignment) {
  if (SelectionLength() == 0) return;
  setAlignment(alignment);
}

void TextAreaUndo::SaveSelectionTQR() {
  // Kept as plain numbers, which do not follow edits: text inserted before the selection in the
  // meantime shifts what RestoreSelectionTQR selects.
  mSavedSelStart = SelectionStart();
  mSavedSelLength = SelectionLength();
}

void TextAreaUndo::RestoreSelectionTQR() { SetSelection(mSavedSelStart, mSavedSelLength); }

void TextAreaUndo::CocoaBeginEditingTQR() {
  // A second begin is ignored rather than nested, so one CocoaEndEditingTQR closes the batch
  // however often it was begun.
  if (mEditing) return;
  mEditing = std::make_unique<QTextCursor>(document());
  mEditing->beginEditBlock();
}

void TextAreaUndo::CocoaEndEditingTQR() {
  if (!mEditing) return;
  mEditing->endEditBlock();
  mEditing.reset();
}

TextFindPanel* TextAreaUndo::FindPanel() {
  // Built on first use with the area as its parent, so Qt deletes it together with the area.
  if (!mFindPanel) mFindPanel = new TextFindPanel(this);
  return mFindPanel;
}

void TextAreaUndo::PerformFindPanelAction(int code) {
  switch (code) {
    case 1:
      FindPanel()->show();
      FindPanel()->raise();
      break;
    case 2:
    case 3:
      FindPanel()->FindAgain(code == 3);
      break;
    default:
      break;
  }
}

void TextAreaUndo::HandleMenuAction(const QString& name) {
  using UndoableText::Action;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The single-line branches edit through SetSelectedText, which does not look at the read-only
  // state, so they test it first. QTextEdit's own cut and paste do that test themselves.
  const bool single = !mMultiLine;
  const Action action = UndoableText::ActionNamed(name);
  if (UndoableText::SpeechAction(action, SelectedText(), toPlainText(), true)) return;
  switch (action) {
    case Action::Undo:
      UndoAction();
      break;
    case Action::Cut:
      if (!single) {
        cut();
      } else if (!isReadOnly()) {
        clipboard->setText(SelectedText());
        SetSelectedText(QString());
      }
      break;
    case Action::Copy:
      if (!single)
        copy();
      else
        clipboard->setText(SelectedText());
      break;
    // Pasting "abc\n" at the end of a single-line text leads to HandleTextChanged, which removes
    // the line end and raises the action.
    case Action::Paste:
      if (!single)
        paste();
      else if (!isReadOnly())
        SetSelectedText(clipboard->text());
      break;
    case Action::Delete:
      if (!single)
        textCursor().removeSelectedText();
      else if (!isReadOnly())
        SetSelectedText(QString());
      break;
    case Action::SelectAll:
      selectAll();
      break;
    default:
      break;
  }
}

void TextAreaUndo::Event_MenuBarSelected() {
  bool canUndo = false;
  if (!isReadOnly() && EditUndo()) {
    canUndo = CanUndo();
    if (mMultiLine) {
      // Enabled before Undo is, in the order the menu lists them.
      if (canUndo) EnableIfPresent(EditUndo());
      EnableIfPresent(EditFind());
      EnableIfPresent(FindNext());
      EnableIfPresent(FindPrevious());
      EnableIfPresent(EditFindSubMenu());
    }
  }
  UndoableText::EnableEditItems(canUndo, toPlainText(), SelectionLength(), true);
  // Called after the items are set, so the owner has the last word on them.
  if (onMenuBarSelected) onMenuBarSelected();
}

// Returns true for each name it knows, even if the command had nothing to do: Undo in a
// single-line area changes nothing and still counts as handled.
bool TextAreaUndo::HandleMenuItem(const QString& itemName) {
  auto is = [&itemName](const char* name) { return TextEquals(itemName, QLatin1String(name)); };
  if (is("EditUndo")) {
    UndoAction();
  } else if (is("EditCut")) {
    if (mMultiLine) {
      cut();
    } else {
      QGuiApplication::clipboard()->setText(SelectedText());
      SetSelectedText(QString());
    }
  } else if (is("EditPaste")) {
    Paste();
  } else if (is("EditClear")) {
    if (mMultiLine)
      textCursor().removeSelectedText();
    else
      SetSelectedText(QString());
  } else if (is("EditSelectAll")) {
    selectAll();
  } else if (is("EditFind")) {
    PerformFindPanelAction(1);
  } else if (is("FindNext")) {
    PerformFindPanelAction(2);
  } else if (is("FindPrevious")) {
    PerformFindPanelAction(3);
  } else if (is("SpeechStartSpeaking")) {
    HandleMenuAction(QStringLiteral("Start Speaking"));
  } else if (is("SpeechStopSpeaking")) {
    HandleMenuAction(QStringLiteral("Stop Speaking"));
  } else {
    return false;
  }
  return true;
}

bool TextAreaUndo::KeyDown(const QString& key) {
  // When the owner takes the key, neither the action nor the number filter below runs.
  if (onKeyDown && onKeyDown(key)) return true;
  // An empty key becomes code 0, which matches neither of the codes that raise the action.
  const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
  if (!mMultiLine && (code == 3 || code == 13) && onAction) onAction();
  return UndoableText::KeyRefused(UndoableText::NumberModeOf(*this), key, toPlainText(),
                                  SelectionStart());
}

bool TextAreaUndo::MouseDown(qint64 x, qint64 y) {
  // Stamped before the owner is asked, so that a press the owner takes is still on record when the
  // next one is timed.
  const double previous = UndoableText::StampMouseDown(LastMouseDownTicks);
  if (onMouseDown && onMouseDown(x, y)) return true;
  if (UndoableText::IsDoublePress(LastMouseDownTicks, previous) && onDoubleClick)
    onDoubleClick(x, y);
  return false;
}

void TextAreaUndo::keyPressEvent(QKeyEvent* event) {
  if (KeyDown(UndoableText::KeyText(event))) return;
  QTextEdit::keyPressEvent(event);
}

void TextAreaUndo::LeaveSelection() {
  // Collapses the selection to its start.
  if (!mKeepSelection && SelectionLength() > 0) SetSelection(SelectionStart(), 0);
}

void TextAreaUndo::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!MouseDown(at.x(), at.y())) QTextEdit::mousePressEvent(event);
}

void TextAreaUndo::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Qt delivers the second press of a pair here and not in mousePressEvent, so it must go through
  // MouseDown as well to be timed.
  if (!MouseDown(at.x(), at.y())) QTextEdit::mouseDoubleClickEvent(event);
}

TextFindPanel::TextFindPanel(TextAreaUndo* area)
    : QWidget(area, Qt::Tool), mArea(area), mText(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Find"));
  auto* layout = new QHBoxLayout(this);
  auto* previous = new QPushButton(QStringLiteral("Previous"), this);
  auto* next = new QPushButton(QStringLiteral("Next"), this);
  layout->addWidget(mText);
  layout->addWidget(previous);
  layout->addWidget(next);
  connect(next, &QPushButton::clicked, this, [this] { FindAgain(false); });
  connect(previous, &QPushButton::clicked, this, [this] { FindAgain(true); });
  connect(mText, &QLineEdit::returnPressed, this, [this] { FindAgain(false); });
}

QString TextFindPanel::FindText() const { return mText->text(); }

void TextFindPanel::SetFindText(const QString& text) { mText->setText(text); }

bool TextFindPanel::FindAgain(bool backwards) {
  const QString text = mText->text();
  if (text.isEmpty()) return false;
  // No case flag is set, so "abc" also finds "ABC".
  const QTextDocument::FindFlags flags =
      backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  if (mArea->find(text, flags)) return true;
  // Around the end (or the start) once.
  QTextCursor cursor = mArea->textCursor();
  // In "ab x ab" with the second "ab" selected, a forward search fails, restarts here from the
  // start and selects the first one. If nothing matches at all, the cursor stays at this end and
  // the former selection is gone.
  cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
  mArea->setTextCursor(cursor);
  return mArea->find(text, flags);
}
