/*
 * Puts a TextFieldUndo through edits, undo, menu commands, keys and mouse presses, and checks its
 * text, its history and the callbacks it raises. The shared fixture opens an empty field, so in
 * its tests the history starts with an empty entry and later texts are added behind it. Speech,
 * clipboard, clock and app launcher are replaced or read through test doubles and helpers. The
 * clock and the launcher are set for the whole program, so the tests that change them put another
 * in place before they end.
 */
#include <gtest/gtest.h>

#include "base/Scheduler.h"
#include "platform/launcher/AppLauncher.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/controls/UndoableControlsTestSupport.h"

namespace {

class TextFieldUndoTest : public UndoableControlTest {
 protected:
  void SetUp() override {
    UndoableControlTest::SetUp();
    // Counts from before Open onwards. The count is not reset between steps, so a test compares it
    // with an earlier reading or with the total since opening.
    field.onTextChanged = [this] { ++textChanged; };
    field.Open();
  }

  TextFieldUndo field;
  int textChanged = 0;
};

TEST_F(TextFieldUndoTest, TheHistoryKeepsTwentyOneTextsAndUndoesOneAtATime) {
  for (int i = 1; i <= 25; ++i) field.setText(QString::number(i));
  // The empty entry and 25 texts make 26, and the oldest five are dropped, leaving "5" to "25".
  // Twenty undos walk from "25" back to "5"; one more finds a single entry and changes nothing.
  ASSERT_EQ(field.History().size(), 21);
  EXPECT_EQ(field.History().first(), QStringLiteral("5"));
  for (int i = 0; i < 20; ++i) field.UndoAction();
  EXPECT_EQ(field.text(), QStringLiteral("5"));
  field.UndoAction();
  EXPECT_EQ(field.text(), QStringLiteral("5"));
  EXPECT_EQ(field.cursorPosition(), 1);
}

TEST_F(TextFieldUndoTest, ALetterCaseChangeIsRecordedAndReported) {
  field.setText(QStringLiteral("abc"));
  const int before = textChanged;
  field.setText(QStringLiteral("ABC"));
  // Texts are compared with regard to case, so "ABC" after "abc" is a change of its own with its
  // own entry.
  EXPECT_EQ(field.History(), (QStringList{"", "abc", "ABC"}));
  EXPECT_EQ(textChanged, before + 1);
  field.UndoAction();
  EXPECT_EQ(field.text(), QStringLiteral("abc"));
}

TEST_F(TextFieldUndoTest, ATrailingLineEndIsRecordedThenStripped) {
  field.setText(QStringLiteral("abc\n"));
  EXPECT_EQ(field.text(), QStringLiteral("abc"));
  // One change for the text as set and one for the stripped text, each with a history entry.
  EXPECT_EQ(textChanged, 2);
  EXPECT_EQ(field.History(), (QStringList{"", "abc\n", "abc"}));
  // This undo drops "abc" and goes back to "abc\n", which is stripped again without a new entry.
  // The visible text therefore stays the same, and it takes a second undo to reach the empty
  // field.
  field.UndoAction();
  EXPECT_EQ(field.text(), QStringLiteral("abc"));
  EXPECT_EQ(field.History(), (QStringList{"", "abc\n"}));
  field.UndoAction();
  EXPECT_EQ(field.text(), QString());

  field.setText(QStringLiteral("x\r\n\n"));
  EXPECT_EQ(field.text(), QStringLiteral("x"));
}

TEST_F(TextFieldUndoTest, ReadOnlyOrASingleEntryUndoesNothing) {
  field.UndoAction();
  EXPECT_EQ(field.History().size(), 1);
  field.setText(QStringLiteral("a"));
  // There are two entries by now, so only the read-only state can hold the undo back.
  field.setReadOnly(true);
  field.UndoAction();
  EXPECT_EQ(field.text(), QStringLiteral("a"));
}

TEST_F(TextFieldUndoTest, PastedControlCharactersAndHugeTextsLeaveAUsableField) {
  // The length is given because the text holds a null character, at which a plain C string would
  // end.
  SetClipboard(QString::fromLatin1("a\0b\x01\x1b\tc", 7));
  field.HandleMenuAction(QStringLiteral("Paste"));
  EXPECT_FALSE(field.text().isEmpty());
  // Over ten million characters. How much of them the field keeps is left open; the paste and the
  // undo must finish and the history must stay within its 21 entries.
  SetClipboard(QString(10 * 1024 * 1024, QLatin1Char('z')));
  field.HandleMenuAction(QStringLiteral("Paste"));
  field.UndoAction();
  EXPECT_LE(field.History().size(), 21);
}

TEST_F(TextFieldUndoTest, TheMenuBarItemsFollowTheFieldsState) {
  const struct {
    const char* shows;
    QString text;
    bool readOnly;
    bool password;
    bool selectAll;
    bool changed;
    QStringList on;
  } rows[] = {
      {"empty", "", false, false, false, false, {"EditSpeech", "SpeechStopSpeaking"}},
      {"text, one entry",
       "abc",
       false,
       false,
       false,
       false,
       {"EditSelectAll", "EditSpeech", "SpeechStartSpeaking", "SpeechStopSpeaking"}},
      {"all selected",
       "abc",
       false,
       false,
       true,
       false,
       {"EditSpeech", "SpeechStartSpeaking", "SpeechStopSpeaking"}},
      {"a change to undo",
       "abc",
       false,
       false,
       false,
       true,
       {"EditUndo", "EditSelectAll", "EditSpeech", "SpeechStartSpeaking", "SpeechStopSpeaking"}},
      {"read-only: no undo",
       "abc",
       true,
       false,
       false,
       true,
       {"EditSelectAll", "EditSpeech", "SpeechStartSpeaking", "SpeechStopSpeaking"}},
      {"password: not spoken",
       "abc",
       false,
       true,
       false,
       false,
       {"EditSelectAll", "EditSpeech", "SpeechStopSpeaking"}},
  };
  for (const auto& row : rows) {
    TextFieldUndo control;
    control.setText(row.text);
    // Opening after the text is set makes that text the first entry, so there is nothing to undo
    // yet. Only the change on the next line adds a second one.
    control.Open();
    if (row.changed) control.setText(row.text + QStringLiteral("!"));
    control.setReadOnly(row.readOnly);
    control.SetPassword(row.password);
    if (row.selectAll) control.selectAll();
    Upkeep(control);
    EXPECT_EQ(EnabledItems(), row.on) << row.shows;
    // Auto-enabled Undo and Select All keep their state; the rest switch off.
    EXPECT_FALSE(EditFind()->Enabled()) << row.shows;
  }
}

TEST_F(TextFieldUndoTest, WithoutASpeechEngineTheSpeechItemsStayOff) {
  speech->available = false;
  field.setText(QStringLiteral("abc"));
  Upkeep(field);
  EXPECT_FALSE(EditSpeech()->Enabled());
  EXPECT_FALSE(SpeechStartSpeaking()->Enabled());
  EXPECT_FALSE(SpeechStopSpeaking()->Enabled());
  // The command still counts as handled without an engine; it just speaks nothing.
  EXPECT_TRUE(field.HandleMenuItem(QStringLiteral("SpeechStartSpeaking")));
  EXPECT_TRUE(speech->spoken.isEmpty());
}

TEST_F(TextFieldUndoTest, SpeechSpeaksTheSelectionOrTheTextButNeverAPassword) {
  field.setText(QStringLiteral("hello world"));
  EXPECT_TRUE(field.HandleMenuItem(QStringLiteral("SpeechStartSpeaking")));
  field.setSelection(6, 5);
  field.HandleMenuItem(QStringLiteral("SpeechStartSpeaking"));
  EXPECT_TRUE(field.HandleMenuItem(QStringLiteral("SpeechStopSpeaking")));
  // For a password field a single space is spoken in place of the text, hence the third entry
  // below.
  field.SetPassword(true);
  field.HandleMenuItem(QStringLiteral("SpeechStartSpeaking"));
  EXPECT_EQ(speech->spoken, (QStringList{"hello world", "world", " "}));
  // The field leaves this menu bar item unhandled; its cutting goes through HandleMenuAction,
  // under the name Cut.
  EXPECT_FALSE(field.HandleMenuItem(QStringLiteral("EditCut")));
}

TEST_F(TextFieldUndoTest, ContextualActionsUseTheClipboardAsTheFieldAllows) {
  field.setText(QStringLiteral("hello"));
  field.setSelection(1, 3);
  field.HandleMenuAction(QStringLiteral("Copy"));
  EXPECT_EQ(Clipboard(), QStringLiteral("ell"));
  field.HandleMenuAction(QStringLiteral("Cut"));
  EXPECT_EQ(field.text(), QStringLiteral("ho"));
  field.setCursorPosition(1);
  field.HandleMenuAction(QStringLiteral("Paste"));
  EXPECT_EQ(field.text(), QStringLiteral("hello"));

  // A password field refuses both Copy and Cut, so the clipboard keeps what was put there and the
  // text stays whole.
  field.SetPassword(true);
  SetClipboard(QStringLiteral("kept"));
  field.selectAll();
  field.HandleMenuAction(QStringLiteral("Copy"));
  field.HandleMenuAction(QStringLiteral("Cut"));
  EXPECT_EQ(Clipboard(), QStringLiteral("kept"));
  EXPECT_EQ(field.text(), QStringLiteral("hello"));

  // Read-only bars the Delete but not the Copy, so the selected text reaches the clipboard.
  field.SetPassword(false);
  field.setReadOnly(true);
  field.selectAll();
  field.HandleMenuAction(QStringLiteral("Delete"));
  field.HandleMenuAction(QStringLiteral("Copy"));
  EXPECT_EQ(field.text(), QStringLiteral("hello"));
  EXPECT_EQ(Clipboard(), QStringLiteral("hello"));
  // A null menu item is accepted and reported as handled.
  EXPECT_TRUE(field.ContextualMenuAction(nullptr));
}

TEST_F(TextFieldUndoTest, StyleReplaceAllEndsAndRecordsEachReplacement) {
  field.setText(QStringLiteral("aXa"));
  field.StyleReplaceAll(QStringLiteral("a"), QStringLiteral("aa"));
  EXPECT_EQ(field.text(), QStringLiteral("aaXaa"));
  field.StyleReplaceAll(QString(), QStringLiteral("b"));
  EXPECT_EQ(field.text(), QStringLiteral("aaXaa"));
  // The two replacements were recorded one by one, "aaXa" and then "aaXaa", so a single undo takes
  // back only the second.
  field.UndoAction();
  EXPECT_EQ(field.text(), QStringLiteral("aaXa"));
}

TEST_F(TextFieldUndoTest, KeysPassTheOwnerFirstThenReturnCaptureAndTheNumberFilter) {
  int actions = 0;
  field.onAction = [&actions] { ++actions; };
  field.CaptureEnterKey = true;
  // True means the key was consumed. Carriage return and the character with code 3 both raise the
  // action while CaptureEnterKey is set.
  EXPECT_TRUE(field.KeyDown(QStringLiteral("\r")));
  EXPECT_TRUE(field.KeyDown(QString(QChar(3))));
  EXPECT_EQ(actions, 2);
  field.NumberField = true;
  // The number filter swallows a letter by returning true.
  EXPECT_TRUE(field.KeyDown(QStringLiteral("a")));
  // An owner that returns false lets the key go on to the field's own checks, and the filter
  // passes a digit. In the next case the owner returns true and the same digit is consumed.
  field.onKeyDown = [](const QString&) { return false; };
  EXPECT_FALSE(field.KeyDown(QStringLiteral("5")));
  field.onKeyDown = [](const QString& key) { return key == QLatin1String("5"); };
  EXPECT_TRUE(field.KeyDown(QStringLiteral("5")));
}

TEST_F(TextFieldUndoTest, FocusLossCleansANumberFieldOnce) {
  field.NumberField = true;
  field.setText(QStringLiteral("1,234"));
  field.ValidateFieldTQR();
  EXPECT_EQ(field.text(), QStringLiteral("1234"));
  // The text is already clean, so the second validation must not report another change.
  const int before = textChanged;
  field.ValidateFieldTQR();
  EXPECT_EQ(textChanged, before);
}

TEST_F(TextFieldUndoTest, DoublePressesAreTwoMouseDownsWithinASecond) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  clock.Advance(10000);
  int doubles = 0;
  field.onDoublePressed = [&doubles](qint64, qint64) { ++doubles; };
  // Presses come at 0, 500, 1000 and 2017 on the manual clock. The second completes a double
  // press; the third is as close but does not pair with a press already used. The fourth is 1017
  // after the third, which is too late.
  field.MouseDown(1, 1, false);
  clock.Advance(500);
  field.MouseDown(1, 1, false);
  clock.Advance(500);
  field.MouseDown(1, 1, false);
  EXPECT_EQ(doubles, 1);
  clock.Advance(1017);
  field.MouseDown(1, 1, false);
  EXPECT_EQ(doubles, 1);
  // The manual clock is shared by the program and would otherwise stay in force for later tests.
  Scheduler::UseSystemClock();
}

TEST_F(TextFieldUndoTest, ALinkFieldOpensWebAndMailAddressesOnACommandClickOnly) {
  auto launcher = std::make_unique<SimulatedAppLauncher>();
  // Ownership moves to Platform on the next line, so this pointer is good only until another
  // launcher is set. The calls are read before that happens.
  SimulatedAppLauncher* opened = launcher.get();
  Platform::SetAppLauncher(std::move(launcher));
  field.URLField = true;
  for (const char* text : {"example.com", "me@example.com", "file:///etc/passwd"}) {
    field.setText(QString::fromUtf8(text));
    EXPECT_FALSE(field.MouseDown(1, 1, false)) << text;
    ASSERT_TRUE(field.MouseDown(1, 1, true)) << text;
    field.MouseUp();
  }
  EXPECT_EQ(opened->calls,
            (QStringList{"OpenURL http://example.com", "OpenURL mailto:me%40example.com"}));
  Platform::SetAppLauncher(std::make_unique<SimulatedAppLauncher>());
}

}  // namespace
