/*
 * Checks an editable combo box that keeps a text history for undo and offers a menu for editing
 * and speech. Reported changes and ForceCheckTextChanged both raise onTextChanged, but only
 * changes found by the forced check enter the history here. Tests therefore block the box's
 * signals, change the text unnoticed and then force the check. Menu entries are read through
 * PopulateBase and chosen through HandleItem, with the clipboard and speech supplied by the
 * fixture.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>

#include "base/RuntimeException.h"
#include "ui/controls/ComboBoxUndo.h"
#include "ui/controls/UndoableControlsTestSupport.h"

namespace {

class ComboBoxUndoTest : public UndoableControlTest {
 protected:
  // The text and enabled state of each entry, "-" for a separator; the
  // Speech submenu's entries follow it indented.
  static QStringList Menu(ComboBoxUndo& box) {
    QMenu root;
    box.PopulateBase(&root);
    QStringList entries;
    for (QAction* action : root.actions()) {
      const QString state = action->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off");
      entries << (action->isSeparator() ? QStringLiteral("-") : action->text() + state);
      if (QMenu* sub = action->menu())
        for (QAction* inner : sub->actions())
          entries << QStringLiteral("  ") + inner->text() +
                         (inner->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    return entries;
  }

  static void Choose(ComboBoxUndo& box, const QString& text) {
    // The action is made here and belongs to no menu, so HandleItem has only its text to go by.
    QAction item(text);
    box.HandleItem(&item);
  }
};

TEST_F(ComboBoxUndoTest, OnlyUnreportedChangesAreRecordedAndLetterCaseCounts) {
  ComboBoxUndo box;
  int changes = 0;
  box.onTextChanged = [&changes] { ++changes; };
  box.setEditText(QStringLiteral("abc"));
  EXPECT_EQ(changes, 1);
  box.ForceCheckTextChanged();
  // The reported change left nothing for the check to find, so the history still holds just the
  // starting text.
  EXPECT_EQ(box.History(), QStringList{""});

  // A change the framework did not report: the text set behind its back.
  const QSignalBlocker quiet(&box);
  box.lineEdit()->setText(QStringLiteral("ABC"));
  box.ForceCheckTextChanged();
  // The second check finds the text that was just recorded and adds nothing.
  box.ForceCheckTextChanged();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(box.History(), (QStringList{"", "ABC"}));
}

TEST_F(ComboBoxUndoTest, UndoPutsBackThePreviousTextAndTheHistoryIsCapped) {
  ComboBoxUndo box;
  {
    const QSignalBlocker quiet(&box);
    for (int i = 1; i <= 150; ++i) {
      box.lineEdit()->setText(QString::number(i));
      box.ForceCheckTextChanged();
    }
  }
  // The starting text and 150 numbers would make 151 entries; the newest 100 stay, "51" to "150".
  ASSERT_EQ(box.History().size(), 100);
  // Undo drops "150", puts back the entry before it and sets the cursor at its end.
  box.UndoAction();
  EXPECT_EQ(box.Text(), QStringLiteral("149"));
  EXPECT_EQ(box.lineEdit()->cursorPosition(), 3);
  EXPECT_EQ(box.History().size(), 99);
}

TEST_F(ComboBoxUndoTest, TheContextualMenuFollowsTheText) {
  ComboBoxUndo empty;
  EXPECT_EQ(Menu(empty), (QStringList{"Undo off", "-", "Cut off", "Copy off", "Paste off",
                                      "Delete off", "-", "Select All off", "-", "Speech on",
                                      "  Start Speaking off", "  Stop Speaking on"}));
  SetClipboard(QStringLiteral("p"));
  ComboBoxUndo box;
  box.setEditText(QStringLiteral("hello"));
  box.SetSelection(0, 5);
  // Select All is off because all five characters are selected already, and Undo because the
  // change by setEditText was not recorded.
  EXPECT_EQ(Menu(box), (QStringList{"Undo off", "-", "Cut on", "Copy on", "Paste on", "Delete on",
                                    "-", "Select All off", "-", "Speech on", "  Start Speaking on",
                                    "  Stop Speaking on"}));
  speech->available = false;
  EXPECT_TRUE(Menu(box).contains(QStringLiteral("  Stop Speaking off")));
}

TEST_F(ComboBoxUndoTest, CutPasteAndSpeechActOnTheSelection) {
  ComboBoxUndo box;
  box.setEditText(QStringLiteral("abcde"));
  box.SetSelection(1, 3);
  // SetSelection takes a start and a length, so 1 and 3 pick "bcd".
  Choose(box, QStringLiteral("Cut"));
  EXPECT_EQ(Clipboard(), QStringLiteral("bcd"));
  EXPECT_EQ(box.Text(), QStringLiteral("ae"));
  EXPECT_EQ(box.SelectionStart(), 1);

  box.setEditText(QStringLiteral("xyz"));
  box.SetSelection(1, 1);
  SetClipboard(QStringLiteral("123"));
  Choose(box, QStringLiteral("Paste"));
  EXPECT_EQ(box.Text(), QStringLiteral("x123z"));
  // The pasted text has replaced the "y" and stays selected.
  EXPECT_EQ(box.SelectionStart(), 1);
  EXPECT_EQ(box.SelectionLength(), 3);

  Choose(box, QStringLiteral("Start Speaking"));
  box.SetSelection(0, 0);
  Choose(box, QStringLiteral("Start Speaking"));
  Choose(box, QStringLiteral("Stop Speaking"));
  Choose(box, QStringLiteral("Speech"));
  // The first start speaks the selection and the second, with nothing selected, the whole text.
  // Stopping speaks a single space, and Speech, the entry that holds the submenu, adds nothing.
  EXPECT_EQ(speech->spoken, (QStringList{"123", "x123z", " "}));
  EXPECT_THROW(box.HandleItem(nullptr), NilObjectException);
}

TEST_F(ComboBoxUndoTest, RowsAddedWithTagsKeepThem) {
  ComboBoxUndo box;
  box.AddRowWithTagTQR(QStringLiteral("one"), 1);
  box.AddRowWithTagTQR(QStringLiteral("two"), QStringLiteral("tag"));
  EXPECT_EQ(box.itemData(0), QVariant(1));
  EXPECT_EQ(box.itemData(1), QVariant(QStringLiteral("tag")));
}

}  // namespace
