// The real dialogs, driven by the test the way a user would answer them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/filepanels/FilePanels.h"
#include "platform/messagebox/PlainMessageBox.h"

namespace {

// Runs `answer` on the modal dialog as soon as the event loop shows it.
template <typename Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(dialog);
  });
}

TEST(QtBackendsTest, SavePanelShowsTheSettingsAndReturnsTheChoice) {
  QTemporaryDir dir;
  SavePanelSettings settings;
  settings.nameFieldValue = "Debug Log for Lumetra 6.txt";
  settings.title = QStringLiteral("Save Debug Log");
  settings.message = QStringLiteral("<b>not markup</b>");
  settings.prompt = "Save";
  settings.allowedFileTypes = {"txt", ""};
  settings.allowsOtherFileTypes = true;
  settings.directory = dir.path();
  AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Save Debug Log");
    EXPECT_EQ(dialog->directory().absolutePath(), dir.path());
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Save");
    auto labels = dialog->findChildren<QLabel*>();
    auto message = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "<b>not markup</b>"; });
    ASSERT_NE(message, labels.end());
    EXPECT_EQ((*message)->textFormat(), Qt::PlainText);
    static_cast<QDialog*>(dialog)->accept();
  });
  std::optional<QString> chosen = QtFilePanels().RunSavePanel(settings);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, dir.path() + "/Debug Log for Lumetra 6.txt");

  AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(QtFilePanels().RunSavePanel(settings));
}

TEST(QtBackendsTest, MessageBoxSplitsHeaderFromExplanationAsPlainText) {
  AnswerNextDialog<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->text(), "The file could not be saved.\n/tmp/<x>");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto labels = box->findChildren<QLabel*>();
    bool shown = std::any_of(labels.begin(), labels.end(),
                             [](QLabel* l) { return l->text().contains("&lt;i&gt;why&lt;/i&gt;"); });
    EXPECT_TRUE(shown) << "the explanation is escaped, never read as markup";
    box->accept();
  });
  QtPlainMessageBox().Show("The file could not be saved.\n/tmp/<x>\n\n<i>why</i>");
}

}  // namespace
