/*
 * Drives a TextAreaUndo without showing a window: a test sets the mode and text, opens the area,
 * sends it an event or a menu command and reads back text, selection or history. The mode decides
 * where undo comes from, the document itself when multi-line or the area's own History when
 * single-line, so SetMultiLine comes before Open. Menu tests run the fixture's Upkeep on an area
 * before reading the shared menu bar items. The last test needs no menu and checks how log text is
 * wrapped.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QTextBlock>
#include <QTextLayout>

#include "ui/controls/TextAreaUndo.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/controls/UndoableControlsTestSupport.h"

namespace {

class TextAreaUndoTest : public UndoableControlTest {};

// Leaving a field drops its selection, except for a menu: a contextual menu,
// or the menu bar taking the keyboard as Alt and a letter open Edit, whose
// Cut and Copy then act on it.
TEST_F(TextAreaUndoTest, TheSelectionStaysWhileAMenuHasTheKeyboard) {
  const struct {
    Qt::FocusReason reason;
    bool kept;
  } rows[] = {{Qt::MenuBarFocusReason, true},
              {Qt::PopupFocusReason, true},
              {Qt::TabFocusReason, false},
              {Qt::MouseFocusReason, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    TextAreaUndo area;
    area.Open();
    area.insertPlainText(QStringLiteral("Ada Lovelace"));
    area.selectAll();
    TextFieldUndo field;
    field.Open();
    field.setText(QStringLiteral("Ada Lovelace"));
    field.selectAll();
    // The event is built by hand and sendEvent delivers it before returning, so the focus reason
    // is exact and the selections can be read on the next lines.
    QFocusEvent out(QEvent::FocusOut, row.reason);
    QApplication::sendEvent(&area, &out);
    QApplication::sendEvent(&field, &out);
    EXPECT_EQ(area.textCursor().selectedText(), row.kept ? "Ada Lovelace" : "");
    EXPECT_EQ(field.selectedText(), row.kept ? "Ada Lovelace" : "");
  }
}

TEST_F(TextAreaUndoTest, AMultiLineAreaUndoesThroughItsTextView) {
  TextAreaUndo area;
  area.Open();
  // insertPlainText edits through the cursor and leaves a step on the document's undo stack, which
  // is what CanUndo and UndoAction work on here. The area's own History stays empty in this mode.
  area.insertPlainText(QStringLiteral("typed"));
  ASSERT_TRUE(area.CanUndo());
  area.UndoAction();
  EXPECT_EQ(area.Text(), QString());
  EXPECT_TRUE(area.History().isEmpty());

  area.insertPlainText(QStringLiteral("again"));
  // The insertion above could be undone, so the text staying "again" shows that the flag alone
  // stops UndoAction.
  area.DisableUndo = true;
  area.UndoAction();
  EXPECT_EQ(area.Text(), QStringLiteral("again"));
}

TEST_F(TextAreaUndoTest, ASingleLineAreaStripsLineEndsAndRaisesAction) {
  TextAreaUndo area;
  area.SetMultiLine(false);
  int actions = 0, changes = 0;
  area.onAction = [&actions] { ++actions; };
  area.onTextChanged = [&changes] { ++changes; };
  area.SetText(QStringLiteral("start"));
  area.Open();
  // The text present at opening becomes the first history entry, so SetText has to come before
  // Open here.
  EXPECT_EQ(area.History(), QStringList{"start"});
  EXPECT_EQ(area.LastText(), QStringLiteral("start"));
  // The setup's own calls may have counted, so both counters restart just before the text under
  // test.
  actions = changes = 0;
  area.SetText(QStringLiteral("abc\n\n"));
  EXPECT_EQ(area.Text(), QStringLiteral("abc"));
  // Both trailing line ends of "abc\n\n" are stripped and each raises the action once. The caret
  // then stands at 3, the end of "abc".
  EXPECT_EQ(actions, 2);
  EXPECT_EQ(area.textCursor().position(), 3);
  // Typing takes no snapshot, and there is nothing to go back to.
  EXPECT_EQ(area.History(), QStringList{"start"});
  area.UndoAction();
  EXPECT_EQ(area.Text(), QStringLiteral("abc"));
}

TEST_F(TextAreaUndoTest, TheMenuBarItemsFollowTheAreasMode) {
  const struct {
    const char* shows;
    bool multiLine;
    bool readOnly;
    const char* text;
    // The full list of enabled items in order; an extra, missing or misplaced name fails the row.
    QStringList on;
  } rows[] = {
      {"editable multi-line: Find, even when empty",
       true,
       false,
       "",
       {"EditFindSubMenu", "EditFind", "FindNext", "FindPrevious", "EditSpeech",
        "SpeechStopSpeaking"}},
      {"with text: Select All and Start Speaking",
       true,
       false,
       "text",
       {"EditSelectAll", "EditFindSubMenu", "EditFind", "FindNext", "FindPrevious", "EditSpeech",
        "SpeechStartSpeaking", "SpeechStopSpeaking"}},
      {"read-only multi-line: no Find", true, true, "", {"EditSpeech", "SpeechStopSpeaking"}},
      {"single-line: no Find, no Undo", false, false, "", {"EditSpeech", "SpeechStopSpeaking"}},
  };
  for (const auto& row : rows) {
    TextAreaUndo area;
    area.SetMultiLine(row.multiLine);
    area.setReadOnly(row.readOnly);
    // setPlainText clears the document's undo stack, so no row lists EditUndo even where there is
    // text. The typed area after the loop covers that case, since insertPlainText leaves a step to
    // undo.
    area.setPlainText(QString::fromUtf8(row.text));
    area.Open();
    Upkeep(area);
    EXPECT_EQ(EnabledItems(), row.on) << row.shows;
  }
  TextAreaUndo typed;
  typed.Open();
  typed.insertPlainText(QStringLiteral("x"));
  Upkeep(typed);
  EXPECT_TRUE(EditUndo()->Enabled());
}

TEST_F(TextAreaUndoTest, FindNextAndPreviousWalkTheMatchesAroundTheText) {
  TextAreaUndo area;
  area.Open();
  area.SetText(QStringLiteral("one two one two"));
  // In "one two one two" the matches start at 4 and 12. FindNext past the second wraps to 4, and
  // FindPrevious from the first wraps back to 12.
  area.FindPanel()->SetFindText(QStringLiteral("two"));
  EXPECT_TRUE(area.HandleMenuItem(QStringLiteral("FindNext")));
  EXPECT_EQ(area.SelectionStart(), 4);
  area.HandleMenuItem(QStringLiteral("FindNext"));
  EXPECT_EQ(area.SelectionStart(), 12);
  area.HandleMenuItem(QStringLiteral("FindNext"));
  EXPECT_EQ(area.SelectionStart(), 4);
  area.HandleMenuItem(QStringLiteral("FindPrevious"));
  EXPECT_EQ(area.SelectionStart(), 12);
}

TEST_F(TextAreaUndoTest, EditCommandsOfASingleLineAreaUseTheClipboard) {
  TextAreaUndo area;
  area.SetMultiLine(false);
  area.Open();
  area.SetText(QStringLiteral("hello"));
  // With an empty selection Cut must touch neither the text nor the clipboard.
  area.SetSelection(0, 0);
  area.HandleMenuItem(QStringLiteral("EditCut"));
  EXPECT_EQ(Clipboard(), QString());
  EXPECT_EQ(area.Text(), QStringLiteral("hello"));
  // The arguments are start and length: 1 and 3 select "ell" and leave "ho". Pasting at caret 1
  // then restores "hello".
  area.SetSelection(1, 3);
  area.HandleMenuItem(QStringLiteral("EditCut"));
  EXPECT_EQ(Clipboard(), QStringLiteral("ell"));
  EXPECT_EQ(area.Text(), QStringLiteral("ho"));
  area.SetSelection(1, 0);
  area.HandleMenuItem(QStringLiteral("EditPaste"));
  EXPECT_EQ(area.Text(), QStringLiteral("hello"));
  // Everything is selected, so only the read-only state keeps Delete from emptying the area.
  area.setReadOnly(true);
  area.SetSelection(0, 5);
  area.HandleMenuAction(QStringLiteral("Delete"));
  EXPECT_EQ(area.Text(), QStringLiteral("hello"));
}

TEST_F(TextAreaUndoTest, ParagraphAlignmentsAreCodesPerParagraph) {
  TextAreaUndo area;
  area.SetText(QStringLiteral("a\nb\nc"));
  // Two codes for three paragraphs: the one without a code reads back as -1.
  area.SetParaghraphAlignments({2, 0});
  EXPECT_EQ(area.ParaghraphAlignments(), (QList<qint64>{2, 0, -1}));
  // Only the 1 takes effect. After 7 and -2 the second and third paragraphs still read 0 and -1,
  // as they did before the call.
  area.SetParaghraphAlignments({1, 7, -2});
  EXPECT_EQ(area.ParaghraphAlignments(), (QList<qint64>{1, 0, -1}));
}

TEST_F(TextAreaUndoTest, ReplaceAllAndTheSelectionStylesNeedASelection) {
  TextAreaUndo area;
  area.SetText(QStringLiteral("aaa"));
  // Replaced text is not searched again: three matches give six letters, where a rescan would find
  // a new "a" without end. An empty search text changes nothing.
  area.StyleReplaceAll(QStringLiteral("a"), QStringLiteral("aa"));
  EXPECT_EQ(area.Text(), QStringLiteral("aaaaaa"));
  area.StyleReplaceAll(QString(), QStringLiteral("x"));
  EXPECT_EQ(area.Text(), QStringLiteral("aaaaaa"));
  // A zero-length selection gives the style nothing to act on, so bold stays off and the alignment
  // reads as left.
  area.SetSelection(0, 0);
  area.SetSelBold(true);
  EXPECT_FALSE(area.SelBold());
  EXPECT_EQ(area.SelAlignment(), Qt::AlignLeft);
  area.SetSelection(0, 2);
  area.SetSelBold(true);
  EXPECT_TRUE(area.SelBold());
}

// A log reads in whole words; only a text with a run too long to lay out at
// word boundaries in good time wraps anywhere.
TEST_F(TextAreaUndoTest, ALogWrapsInWholeWordsUnlessARunIsTooLong) {
  // A run of exactly the longest allowed length, so one more letter tips the mode to WrapAnywhere.
  // Line ends and tabs end a run, which is why three such runs in one text still wrap at words.
  const QString limit(TextAreaUndo::kLongestWrappedWord, u'a');
  const struct {
    QString text;
    QTextOption::WrapMode mode;
  } rows[] = {
      {"", QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"caused by a power interruption.", QTextOption::WrapAtWordBoundaryOrAnywhere},
      {limit, QTextOption::WrapAtWordBoundaryOrAnywhere},
      {limit + "\n" + limit + "\t" + limit, QTextOption::WrapAtWordBoundaryOrAnywhere},
      {limit + "b", QTextOption::WrapAnywhere},
      {"first line\n" + limit + "b\nlast", QTextOption::WrapAnywhere},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text.left(40).toStdString());
    EXPECT_EQ(TextAreaUndo::LogWrapMode(row.text), row.mode);
  }

  TextAreaUndo area;
  // Narrow enough for the message to need several lines.
  area.resize(160, 400);
  area.SetLogText(
      "The previous session ended unexpectedly. An unexpected shutdown can also be caused by "
      "the app being forced to quit or a power interruption.");
  QTextDocument* document = area.document();
  // The area is never shown, so the test sets the wrap width itself and asks for the document size
  // to have the lines laid out before it counts them.
  document->setTextWidth(area.viewport()->width());
  document->documentLayout()->documentSize();
  const QTextBlock block = document->firstBlock();
  const QString text = block.text();
  QTextLayout* layout = block.layout();
  // At least three lines, so that the loop below checks two breaks or more instead of passing on
  // none.
  ASSERT_GT(layout->lineCount(), 2);
  // The last line is left out: it ends with the text, on a full stop and not at a break.
  for (int i = 0; i + 1 < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    // One past the line's last character. A line broken between words keeps the space it broke at,
    // so the character before this position must be a space.
    const qsizetype end = line.textStart() + line.textLength();
    EXPECT_TRUE(text.at(end - 1).isSpace())
        << "line " << i
        << " breaks a word: " << text.mid(line.textStart(), line.textLength()).toStdString();
  }
}

}  // namespace
