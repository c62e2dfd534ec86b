#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalBlocker>

#include "ui/controls/ComboBoxUndo.h"
#include "ui/controls/TextAreaUndo.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/controls/UndoableControlsTestSupport.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/WindowTQR.h"

namespace {

class UndoResetOfControlsTest : public UndoableControlTest {};

// The reset finds the controls by what they are, so the real ones must be
// found, not only stand-ins.
TEST_F(UndoResetOfControlsTest, APanesResetReachesItsFieldAreaAndComboBox) {
  ContainerTQR pane;
  auto* field = new TextFieldUndo(&pane);
  field->Open();
  field->setText(QStringLiteral("one"));
  field->setText(QStringLiteral("two"));
  auto* area = new TextAreaUndo(&pane);
  area->SetMultiLine(false);
  area->SetText(QStringLiteral("old"));
  area->Open();
  area->SetText(QStringLiteral("new"));
  auto* combo = new ComboBoxUndo(&pane);
  int comboChanges = 0;
  combo->onTextChanged = [&comboChanges] { ++comboChanges; };
  {
    const QSignalBlocker quiet(combo);
    combo->lineEdit()->setText(QStringLiteral("typed"));
  }
  ASSERT_EQ(field->History(), (QStringList{"", "one", "two"}));
  ASSERT_EQ(area->History(), QStringList{"old"});

  pane.ResetUndo();
  EXPECT_EQ(field->History(), QStringList{"two"});
  EXPECT_EQ(area->History(), QStringList{"new"});
  // The text not yet reported is reported once and recorded after the reset.
  EXPECT_EQ(comboChanges, 1);
  EXPECT_EQ(combo->History(), (QStringList{"typed", "typed"}));
}

TEST_F(UndoResetOfControlsTest, AWindowsResetReachesItsField) {
  WindowTQR window;
  auto* field = new TextFieldUndo(&window);
  field->Open();
  field->setText(QStringLiteral("edited"));
  window.ResetUndo();
  EXPECT_EQ(field->History(), QStringList{"edited"});
  EXPECT_FALSE(field->CanUndo());
}

}  // namespace
