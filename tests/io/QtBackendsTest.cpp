// The real dialogs, driven by the test the way a user would answer them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/dialogs/MessageDialogs.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/sysinfo/SystemInfo.h"

namespace {

// Runs `answer` on the modal dialog as soon as the event loop shows it.
template <typename Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> answer) {
  // The timer fires only once an event loop runs, here the dialog's own, so this must be called
  // before the call that opens the dialog and blocks. The answer is captured by value because this
  // function has returned by then.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // The cast also gives null for a modal widget of another type. ASSERT leaves only this lambda,
    // so answer never receives a null dialog.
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
  // The empty type must add no filter of its own. "All Files (*)" comes from allowing other types,
  // which makes two filters in all.
  settings.allowedFileTypes = {"txt", ""};
  settings.allowsOtherFileTypes = true;
  settings.directory = dir.path();
  AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Save Debug Log");
    EXPECT_EQ(dialog->directory().absolutePath(), dir.path());
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Save");
    auto labels = dialog->findChildren<QLabel*>();
    auto message = std::find_if(labels.begin(), labels.end(),
                                [](QLabel* l) { return l->text() == "<b>not markup</b>"; });
    ASSERT_NE(message, labels.end());
    // text() returns the same string whether or not the label reads it as markup, so the format
    // needs a check of its own.
    EXPECT_EQ((*message)->textFormat(), Qt::PlainText);
    // accept is protected in QFileDialog but public in QDialog. It is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  std::optional<QString> chosen = QtFilePanels().RunSavePanel(settings);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, dir.path() + "/Debug Log for Lumetra 6.txt");

  // A cancelled panel gives an empty optional, not an empty path.
  AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(QtFilePanels().RunSavePanel(settings));
}

// A panel asked for no folder opens where users keep their files, never in
// the folder the program happened to be started from.
TEST(QtBackendsTest, SavePanelWithoutAFolderOpensInDocumentsElseInTheHomeFolder) {
  QTemporaryDir home;
  const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toLocal8Bit());
  // A user-dirs.dirs file in the real configuration folder could place Documents elsewhere. With
  // an empty folder in its place, Qt falls back to Documents under HOME.
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
  auto info = std::make_unique<SimulatedSystemInfo>();
  info->homeFolder = home.path();
  Platform::SetSystemInfo(std::move(info));

  struct Case {
    bool documentsExists;
    QString expected;
  };
  // The order matters: the second case creates the Documents folder, and it stays there, so the
  // case without it has to come first.
  const Case cases[] = {{false, home.path()}, {true, home.path() + "/Documents"}};
  for (const Case& c : cases) {
    if (c.documentsExists) {
      ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    }
    // Stays empty if no dialog appears, and then the comparison below fails.
    QString opened;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
      opened = dialog->directory().absolutePath();
      dialog->reject();
    });
    SavePanelSettings settings;
    settings.nameFieldValue = "Lumetra Displays.txt";
    QtFilePanels().RunSavePanel(settings);
    EXPECT_EQ(opened, c.expected);
  }

  Platform::SetSystemInfo(std::make_unique<SimulatedSystemInfo>());
  qputenv("HOME", savedHome);
  // An unset variable was read as a null array. Writing that back would leave it set but empty, so
  // it is removed instead.
  if (savedConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST(QtBackendsTest, MessageBoxSplitsHeaderFromExplanationAsPlainText) {
  AnswerNextDialog<QMessageBox>([](QMessageBox* box) {
    // Only the blank line splits the text: the single line break before "/tmp/<x>" stays in the
    // header, and what follows the two breaks becomes the explanation.
    EXPECT_EQ(box->text(), "The file could not be saved.\n/tmp/<x>");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // The explanation is looked up among the child labels, because textFormat covers only the main
    // text.
    auto labels = box->findChildren<QLabel*>();
    bool shown = std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
      return l->text().contains("&lt;i&gt;why&lt;/i&gt;");
    });
    EXPECT_TRUE(shown) << "the explanation is escaped, never read as markup";
    box->accept();
  });
  QtPlainMessageBox().Show("The file could not be saved.\n/tmp/<x>\n\n<i>why</i>");
}

// A question box reads its explanation (a server's reply, say) as plain
// text, and one without Cancel, which only informs, ends on Escape as by its
// action button.
TEST(QtBackendsTest, QuestionBoxShowsItsExplanationAsPlainTextAndEscapeEndsIt) {
  // Cancel is left as the request constructs it, so the box offers just these two buttons.
  MessageDialogRequest request;
  request.message = "Report failed to be submitted!";
  request.explanation = "<h1>Internal error</h1>";
  request.action = {true, "OK"};
  request.alternate = {true, "Save Report…"};
  AnswerNextDialog<QMessageBox>([](QMessageBox* box) {
    auto labels = box->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
      return l->text().contains("&lt;h1&gt;Internal error&lt;/h1&gt;");
    })) << "the explanation is escaped, never read as markup";
    // Qt ignores Escape when it can tell no button as the way out, as with two plain buttons. The
    // Action result at the end shows that the key was taken as the action button.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
    // A box Escape left open ends by its other button, and the test fails.
    QTimer::singleShot(0, box, [box] {
      // Once Escape has closed the box it is no longer visible and nothing is clicked. Otherwise
      // this click ends the modal loop, so that the test fails instead of hanging.
      for (QAbstractButton* button : box->buttons())
        if (box->isVisible() && button->text() == "Save Report…") button->click();
    });
  });
  EXPECT_EQ(QtMessageDialogs().ShowMessageDialog(request), DialogButton::Action);
}

}  // namespace
