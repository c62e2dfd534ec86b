// The form's pages, styles and actions, and the crash prompt that opens it,
// on the offscreen platform.
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "foundation/ServiceUrl.h"
#include "platform/dialogs/MessageDialogs.h"
#include "services/bugreport/BugReportTestSupport.h"
#include "services/wndCrashPrompt.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/CheckboxTQR.h"

namespace {

// Exercises the bug-report form and the crash prompt in process, by setting fields, pressing
// buttons and reading the widgets back. Most form tests get their form from Open(), which stores
// the crash text and style before ConfigureControls() lays the form out to match. Answers that a
// person would give are queued beforehand in Panels and in the recording message dialogs, and the
// tests then look at what was asked and written. The prompt tests follow a crash text from the
// pending reports through the prompt into a new form. Open() overwrites the fixture's window
// pointer, so tests that loop delete each window first.
class BugReportFormTest : public BugReportTest {};

TEST_F(BugReportFormTest, ANewFormShowsItsFirstPageWithTheCrashControlsHidden) {
  // Built directly instead of through Open(), so the checks see the form before any style has been
  // applied. Being on the stack, the window is gone before TearDown() deletes the report windows
  // still open.
  wndBugReporterInteractive window;
  ccBugReporter* form = window.myBugReporter();
  ASSERT_TRUE(form);
  // Shown first because isVisible() is false for every child of a hidden window, which would let
  // the checks for hidden buttons pass for the wrong reason.
  window.show();
  // Page 0 is the form to fill in. Elsewhere in these tests page 1 is the sending page, 2 the page
  // after a success and 3 the crash text.
  EXPECT_EQ(form->panMain()->currentIndex(), 0);
  EXPECT_FALSE(form->btnSaveReport()->isVisible());
  EXPECT_FALSE(form->btnViewCrashLog()->isVisible());
  EXPECT_TRUE(form->btnSubmitReport()->isVisible());
  EXPECT_TRUE(form->btnAutoFill()->isVisible());
  EXPECT_FALSE(form->chkIncludeProfile()->Value());
  EXPECT_EQ(form->lblBigInfo(0)->text(), "Name:");
  EXPECT_EQ(form->lblBigInfo(1)->text(), "E-Mail:");
  // The next control Tab moves to.
  auto next = [](QWidget* from) {
    // The focus chain is a ring that also holds labels, containers and controls of other pages.
    // The walk skips what Tab would not stop at and ends at its starting point if nothing else
    // qualifies.
    QWidget* w = from->nextInFocusChain();
    while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(from->window())))
      w = w->nextInFocusChain();
    return w;
  };
  EXPECT_EQ(next(form->txtName()), form->txtEMail());
  EXPECT_EQ(next(form->txtEMail()), form->txtNameOfFeature());
  EXPECT_EQ(next(form->txtNameOfFeature()), form->txtReproducing());
  // The starting control itself is not tested by the walk, so this order can be checked whether or
  // not Tab could reach the close button.
  EXPECT_EQ(next(form->btnCloseQuitFirstPage()), form->btnSubmitReport());
  // With no focus policy the button is skipped by the walk, so Tab goes from one text field
  // straight to the next.
  EXPECT_EQ(form->btnAutoFill()->focusPolicy(), Qt::NoFocus);
  // The message takes plain text only; the crash text may keep its styles.
  EXPECT_FALSE(form->txtReproducing()->acceptRichText());
  EXPECT_TRUE(form->txtCrashLog()->acceptRichText());
  // The list exists from construction and starts empty; other tests append to it without creating
  // it.
  EXPECT_TRUE(form->SourceCrashReports->isEmpty());
  // The window's minimum keeps the form at its designed size.
  EXPECT_EQ(window.minimumSize(), QSize(600, 550));
  EXPECT_EQ(form->size(), QSize(600, 550));
  // The title comes with the style, so it stays empty until a form has been configured as in
  // Open().
  EXPECT_TRUE(window.windowTitle().isEmpty());
}

TEST_F(BugReportFormTest, EachStyleSetsItsTitleTextsAndButtons) {
  struct Row {
    qint64 style;
    QString title, heading, subject, message;
    bool crashControls;
  };
  // Style 0 is the support request and style 1 the crash report. Only the second expects the
  // buttons that save the report and view the crash text.
  const Row rows[] = {
      {0, "Contact Support", "Create a technical support ticket.", "Subject:", "Message:", false},
      {1, "Submit Crash Logs", "Lumetra 6 crashed last time it was used.",
       "Summary of issue:", "Steps to reproduce:", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    ccBugReporter* form = Open(row.style, row.style ? "the crash" : "");
    window->show();
    EXPECT_EQ(window->windowTitle(), row.title);
    EXPECT_EQ(form->lblBigBoldInfo()->text(), row.heading);
    EXPECT_EQ(form->lblSubjectTitle()->text(), row.subject);
    EXPECT_EQ(form->lblStepsTitle()->text(), row.message);
    EXPECT_EQ(form->btnSaveReport()->isVisible(), row.crashControls);
    EXPECT_EQ(form->btnViewCrashLog()->isVisible(), row.crashControls);
    EXPECT_FALSE(form->btnCloseQuitFirstPage()->isVisible());
    EXPECT_EQ(form->txtCrashLog()->toPlainText(), row.style ? "the crash" : "");
    // An assertion, because the next two lines look inside the backdrop and would dereference null
    // without it.
    ASSERT_TRUE(form->cvsAppIcon()->BackdropTQR());
    EXPECT_TRUE(form->cvsAppIcon()->BackdropTQR()->Pic);
    EXPECT_TRUE(form->cvsAppIcon()->BackdropTQR()->Pic2x);
    // The next Open() replaces the pointer, so the window goes now. Deleting it does not pass
    // through close(), which could ask about typed text.
    delete window;
  }
}

TEST_F(BugReportFormTest, ThePreviewStopsAtTwoMillionCharactersAndTheWholeTextIsKept) {
  // The limit is inclusive: a text of exactly kPreviewLimit characters comes back unaltered, while
  // one character more is cut to the limit and followed by the notice.
  const QString exact(ccBugReporter::kPreviewLimit, 'x');
  EXPECT_EQ(ccBugReporter::PreviewText(exact), exact);
  const QString longer = exact + "y";
  ccBugReporter* form = Open(1, longer);
  EXPECT_EQ(form->txtCrashLog()->toPlainText(),
            exact + "\nPreview truncated; the complete report will be submitted.");
  // Only the text control is shortened. TheCrashLog keeps the extra character, and saving a report
  // relies on that.
  EXPECT_EQ(form->TheCrashLog, longer);
}

TEST_F(BugReportFormTest, GrowingTheWindowMovesLockedAndCentredControls) {
  ccBugReporter* form = Open(0);
  window->show();
  // The form grows from 600 by 550 to 700 by 600, so controls locked to the right or bottom edge
  // move or stretch by 100 and 50, while centred ones move by half.
  window->resize(700, 600);
  // Lets any resize still queued reach the form before its geometry is read.
  QCoreApplication::processEvents();
  ASSERT_EQ(form->size(), QSize(700, 600));
  EXPECT_EQ(form->txtName()->width(), 481);
  EXPECT_EQ(form->btnAutoFill()->x(), 654);
  EXPECT_EQ(form->txtReproducing()->size(), QSize(584, 243));
  // Locked to both sides: 96 + 584 = 680, which leaves 20 pixels to the right edge of the 700-wide
  // form.
  EXPECT_EQ(form->chkIncludeProfile()->geometry(), QRect(96, 517, 584, 18));
  EXPECT_EQ(form->btnSubmitReport()->pos(), QPoint(566, 555));
  EXPECT_EQ(form->txtCrashLog()->size(), QSize(660, 528));
  EXPECT_EQ(form->btnGoBack()->pos(), QPoint(600, 560));
  EXPECT_EQ(form->arwBusy()->x(), 334);
  EXPECT_EQ(form->btnCloseQuitLastPage()->x(), 310);
  // An odd width tests the rounding of centred controls. The form grows by 101, half of that is
  // 50.5, and the busy arrow moves by 50, from 334 to 384.
  window->resize(801, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->arwBusy()->x(), 384);
  // Mapped to the form, since pos() would be relative to the label's own parent.
  EXPECT_EQ(form->lblReportReceived()->mapTo(form, QPoint()).x(), 120);
  EXPECT_EQ(form->cvsSmile()->x(), 336);
  EXPECT_EQ(form->btnViewReport()->x(), 328);
}

TEST_F(BugReportFormTest, ViewCrashLogAndGoBackSwitchPagesAndCopyTakesThePreview) {
  // One character over the limit makes the preview differ from the whole text; with a shorter text
  // the test could not tell which of them was copied.
  const QString longer = QString(ccBugReporter::kPreviewLimit, 'x') + "y";
  ccBugReporter* form = Open(1, longer);
  form->btnViewCrashLog()->click();
  EXPECT_EQ(form->panMain()->currentIndex(), 3);
  form->btnCopyToClip()->click();
  EXPECT_EQ(QApplication::clipboard()->text(), form->txtCrashLog()->toPlainText());
  // The ending shows that the clipboard holds the cut preview with its notice, not TheCrashLog.
  EXPECT_TRUE(QApplication::clipboard()->text().endsWith("will be submitted."));
  form->btnGoBack()->click();
  EXPECT_EQ(form->panMain()->currentIndex(), 0);
}

TEST_F(BugReportFormTest, SaveReportWritesProfileAndWholeTextWithAMarkAtomically) {
  const QString longer = QString(ccBugReporter::kPreviewLimit, 'x') + "y";
  ccBugReporter* form = Open(1, longer);
  // An empty answer is a cancelled save panel. It must leave no file behind and show no message,
  // since cancelling is not a failure.
  Panels->saveAnswer = std::nullopt;
  form->btnSaveReport()->click();
  // The panel must have been opened, or reading the suggested file name from the optional below
  // would be invalid.
  ASSERT_TRUE(Panels->lastSave);
  EXPECT_EQ(Panels->lastSave->nameFieldValue, "Crash log for Lumetra 6 (6.0.2).txt");
  EXPECT_TRUE(Entries(Path("work")).isEmpty());
  EXPECT_TRUE(Box->Shown().isEmpty());

  Panels->saveAnswer = Path("work/report.txt");
  // An older file under the chosen name shows that saving replaces the content instead of refusing
  // or appending.
  Write(Path("work/report.txt"), "old");
  form->btnSaveReport()->click();
  const QByteArray saved = Read(Path("work/report.txt"));
  // The file starts with the three-byte UTF-8 byte order mark, which mid(3) removes before
  // decoding.
  ASSERT_TRUE(saved.startsWith("\xEF\xBB\xBF"));
  const QString text = QString::fromUtf8(saved.mid(3));
  EXPECT_TRUE(text.endsWith("\n\n" + longer));
  // The crash text and the two line breaks before it make longer.size() + 2 characters, so
  // anything above that is what the report puts in front.
  EXPECT_GT(text.size(), longer.size() + 2);
  EXPECT_TRUE(Box->Shown().isEmpty());
  // The report is the only entry in the folder, so no temporary file is left from writing it.
  EXPECT_EQ(Entries(Path("work")), QStringList{"report.txt"});

  // The folder does not exist, so the write fails, and unlike a cancelled panel this must be told
  // to the user.
  Panels->saveAnswer = Path("work/missing/report.txt");
  form->btnSaveReport()->click();
  ASSERT_FALSE(Box->Shown().isEmpty());
  EXPECT_EQ(Box->Shown().last(), "Failed to save crash report!");
}

// The saved report carries the system profile whether or not the box to
// send it is ticked: the box decides only what goes to the service.
TEST_F(BugReportFormTest, SaveReportSavesWhatWasTypedAndTheSystemProfileAlways) {
  ccBugReporter* form = Open(1, "Thread 0 crashed\nat 0x1");
  form->txtName()->setText("Ada Lovelace");
  form->txtEMail()->setText("ada@example.com");
  form->txtNameOfFeature()->setText("Screen goes dark");
  form->txtReproducing()->setPlainText("Switch to 4K\nthen wait");
  for (bool profile : {false, true}) {
    form->chkIncludeProfile()->SetValue(profile);
    // Each pass has its own file, so the second cannot pass by reading what the first one wrote.
    Panels->saveAnswer = Path(profile ? "with-profile.txt" : "without-profile.txt");
    form->btnSaveReport()->click();
    const QString text = QString::fromUtf8(Read(*Panels->saveAnswer).mid(3));
    // Every field the user filled in or the crash gave, as Send would post it.
    for (const auto& [key, value] : form->ReportFields())
      if (QStringList{"name", "email", "subject", "message", "crashlog"}.contains(key))
        EXPECT_TRUE(text.contains(value)) << key.toStdString() << " missing from:\n"
                                          << text.toStdString();
    // The labels are those of the crash style. A support request writes "Subject:" and "Message:"
    // in their places.
    EXPECT_TRUE(
        text.startsWith("Name: Ada Lovelace\nE-Mail: ada@example.com\n\n"
                        "Summary of issue: Screen goes dark\n\n"
                        "Steps to reproduce:\nSwitch to 4K\nthen wait\n\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n\nThread 0 crashed\nat 0x1"));
    // Collected afresh after the save, so it can differ from the saved profile in values that
    // change from moment to moment.
    const QString systemProfile = BugReporter::GetSystemProfile(false, false);
    // An empty profile would leave the loop below with no lines, and the test would pass without
    // comparing anything.
    ASSERT_FALSE(systemProfile.isEmpty());
    // The profile collected now differs from the saved one only in what moves
    // with the clock and the heap, named as the reader sees them.
    static const QStringList moving{
        "Current date:", "Heap in use:", "Qt objects:", "Available RAM:", "Free disk space:"};
    // Empty lines are dropped because every text contains the empty string, so they would prove
    // nothing.
    for (const QString& line :
         BugReporter::SystemProfileForReading(systemProfile).split(u'\n', Qt::SkipEmptyParts))
      if (std::none_of(moving.begin(), moving.end(),
                       [&](const QString& m) { return line.startsWith(m); }))
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << " missing from:\n"
                                         << text.toStdString();
  }
}

TEST_F(BugReportFormTest, ClosingAFormThatHoldsTypedTextAsksSaveDontSaveOrCancel) {
  // The fields are the text typed, the answer to the question, the save panel's answer, and then
  // whether the question appears, the window closes and a file is written.
  struct Row {
    const char* typed;
    QList<DialogButton> answers;
    std::optional<QString> saveTo;
    bool asked, closed, saved;
  };
  // Blanks alone do not count as typed text, so the first two rows close without a question. A
  // dialog dismissed without a button behaves like Cancel.
  const Row rows[] = {
      {"", {}, std::nullopt, false, true, false},
      {"   ", {}, std::nullopt, false, true, false},
      {"dark screen", {DialogButton::Cancel}, std::nullopt, true, false, false},
      {"dark screen", {DialogButton::None}, std::nullopt, true, false, false},
      {"dark screen", {DialogButton::Alternate}, std::nullopt, true, true, false},
      {"dark screen", {DialogButton::Action}, QString("kept.txt"), true, true, true},
      // The save panel cancelled: nothing saved, so the form stays.
      {"dark screen", {DialogButton::Action}, std::nullopt, true, false, false},
  };
  for (const Row& row : rows) {
    // A new recorder for each row starts the count of questions at zero. Platform takes ownership,
    // so the raw pointer is good only until the next SetMessageDialogs().
    auto dialogs = std::make_unique<RecordingMessageDialogs>();
    RecordingMessageDialogs* asked = dialogs.get();
    Platform::SetMessageDialogs(std::move(dialogs));
    asked->dialogAnswers = row.answers;
    // Removes the file of an earlier row, which would otherwise make a row that saves nothing look
    // as if it had saved.
    QFile::remove(Path("kept.txt"));
    ccBugReporter* form = Open(0);
    window->show();
    form->txtReproducing()->setPlainText(row.typed);
    Panels->saveAnswer = row.saveTo ? std::optional<QString>(Path(*row.saveTo)) : std::nullopt;
    window->close();
    EXPECT_EQ(asked->dialogs.size(), row.asked ? 1 : 0) << row.typed;
    // The check before this does not stop the test, so the list is tested again before its first
    // entry is read.
    if (row.asked && !asked->dialogs.isEmpty()) {
      const MessageDialogRequest& request = asked->dialogs[0];
      // Here Action saves and Alternate discards. The box for a failed upload uses the same two
      // buttons for OK and Save Report, so answers cannot be carried from one to the other.
      EXPECT_EQ(request.message, "Do you want to save the report you typed?");
      EXPECT_EQ(request.action.caption, "Save…");
      EXPECT_EQ(request.alternate.caption, "Don't Save");
      EXPECT_EQ(request.cancel.caption, "Cancel");
    }
    // No events are processed after close(), because a closed window is deleted once they run and
    // the pointer would then be null.
    EXPECT_EQ(window->isVisible(), !row.closed) << row.typed;
    EXPECT_EQ(QFile::exists(Path("kept.txt")), row.saved);
    if (row.saved) EXPECT_TRUE(QString::fromUtf8(Read(Path("kept.txt"))).contains(row.typed));
    delete window;
  }
  Platform::SetMessageDialogs(std::make_unique<RecordingMessageDialogs>());
}

TEST_F(BugReportFormTest, ASavedFormClosesWithoutAskingUntilItIsChangedAgain) {
  auto dialogs = std::make_unique<RecordingMessageDialogs>();
  RecordingMessageDialogs* asked = dialogs.get();
  Platform::SetMessageDialogs(std::move(dialogs));
  ccBugReporter* form = Open(0);
  form->txtNameOfFeature()->setText("Screen goes dark");
  EXPECT_TRUE(form->HoldsTypedText());
  Panels->saveAnswer = Path("saved.txt");
  // Saving makes the present text the saved state, so the form no longer counts as holding typed
  // text, although its fields are still filled.
  ASSERT_TRUE(form->SaveReport());
  EXPECT_FALSE(form->HoldsTypedText());
  // Returns true without a question. The count of one dialog further down confirms that nothing
  // was asked here.
  EXPECT_TRUE(form->KeepOrDiscardTypedText());
  form->txtNameOfFeature()->setText("Screen goes dark at 4K");
  EXPECT_TRUE(form->HoldsTypedText());
  // Quitting asks the same question; Cancel keeps the program and the form.
  window->show();
  // The answer is queued before the call that asks, because the recorder replies at once instead
  // of waiting for a user.
  asked->dialogAnswers = {DialogButton::Cancel};
  EXPECT_FALSE(BugReporter::FormsMayQuit());
  EXPECT_EQ(asked->dialogs.size(), 1);
  EXPECT_TRUE(window->isVisible());
  asked->dialogAnswers = {DialogButton::Alternate};
  EXPECT_TRUE(BugReporter::FormsMayQuit());
  Platform::SetMessageDialogs(std::make_unique<RecordingMessageDialogs>());
}

TEST_F(BugReportFormTest, WithoutAServiceTheFormCannotSendAndOffersSaveReport) {
  // The service address is shared by the whole program. It is kept here and put back below, where
  // the last part needs a working service again.
  const QString base = ServiceUrl::Base();
  ServiceUrl::SetBase(QString());
  for (qint64 style : {0, 1}) {
    ccBugReporter* form = Open(style, "crash text");
    window->show();
    EXPECT_FALSE(form->btnSubmitReport()->isEnabled());
    // Without a service the save button appears in the support style too, where it is otherwise
    // hidden, since saving is the way left to keep the report.
    EXPECT_TRUE(form->btnSaveReport()->isVisible());
    EXPECT_TRUE(form->lblShortHelp()->text().startsWith(
        "This build of Lumetra has no support service, so it cannot send reports."));
    form->txtEMail()->setText("ada@example.com");
    // Called directly because click() does nothing on a disabled button. The address is filled in
    // so that a blank one cannot be the reason for the refusal.
    form->btnSubmitReport_Pressed();
    EXPECT_EQ(form->panMain()->currentIndex(), 0);
    ASSERT_FALSE(Box->Shown().isEmpty());
    EXPECT_TRUE(Box->Shown().last().startsWith("This report cannot be sent.\n\n"));
    // The refusal comes before the worker that collects the profile is made.
    EXPECT_EQ(form->xSystemProfilerThread(), nullptr);
    Box->Clear();
    delete window;
  }
  ServiceUrl::SetBase(base);
  ccBugReporter* form = Open(0);
  EXPECT_TRUE(form->btnSubmitReport()->isEnabled());
  // This window is never shown, so visibility is asked relative to it; plain isVisible() would be
  // false in any case.
  EXPECT_FALSE(form->btnSaveReport()->isVisibleTo(window));
}

TEST_F(BugReportFormTest, ContactSupportOpensAWindowPerRequest) {
  BugReporter::ShowInteractiveBugReporter();
  BugReporter::ShowInteractiveBugReporter();
  QList<wndBugReporterInteractive*> open;
  // These windows are not made by Open(), so they are found among the top-level widgets, as
  // TearDown() finds them to delete them.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<wndBugReporterInteractive*>(widget); found && found->isVisible())
      open << found;
  ASSERT_EQ(open.size(), 2);
  for (wndBugReporterInteractive* each : open) {
    EXPECT_EQ(each->windowTitle(), "Contact Support");
    EXPECT_EQ(each->myBugReporter()->ReporterStyle, 0);
  }
  EXPECT_NE(open[0]->myBugReporter(), open[1]->myBugReporter());
}

// ---- The crash prompt

class CrashPromptTest : public BugReportTest {
 protected:
  void TearDown() override {
    // The prompt may already have been deleted after closing. The QPointer is null then, and
    // deleting null does nothing.
    delete prompt;
    BugReportTest::TearDown();
  }
  QPointer<wndCrashPrompt> prompt;
};

TEST_F(CrashPromptTest, AnUnexplainedEndGetsTheStandardTextAndTheProductName) {
  // No report file was written, so the prompt has nothing to quote and falls back to its standard
  // text.
  prompt = new wndCrashPrompt();
  EXPECT_FALSE(prompt->isVisible());
  EXPECT_EQ(prompt->windowTitle(), "Report Crash");
  prompt->ConfigureControls();
  EXPECT_EQ(prompt->lblBigInfo()->text(),
            "Lumetra 6 reported a crash last time it was run. Would you like to report this "
            "crash?");
  const QString expected =
      "The previous session ended unexpectedly. No application crash log was available.\n\n"
      "An unexpected shutdown can also be caused by the app being forced to quit or a power "
      "interruption.";
  EXPECT_EQ(prompt->CrashReportContents, expected);
  EXPECT_EQ(prompt->txtCrashLog()->toPlainText(), expected);
  EXPECT_TRUE(prompt->SourceCrashReports->isEmpty());
  EXPECT_TRUE(prompt->txtCrashLog()->isReadOnly());
}

TEST_F(CrashPromptTest, ReportHandsTheWholeTextAndTheSameListToACrashStyleForm) {
  const QString name = "RuntimeCrash_" + QString(32, 'a') + ".txt";
  // Ten characters over the preview limit, so that handing on the shortened text instead of the
  // whole one would be noticed.
  Report(name, QByteArray(ccBugReporter::kPreviewLimit + 10, 'z'));
  // Must come after the file is written and before the prompt is configured, or the prompt would
  // not list the report.
  BugReporter::LoadPendingReports();
  prompt = new wndCrashPrompt();
  prompt->ConfigureControls();
  prompt->show();
  ASSERT_EQ(prompt->SourceCrashReports->size(), 1);
  EXPECT_TRUE(prompt->txtCrashLog()->toPlainText().endsWith("will be submitted."));
  // Both values are taken before the click, since the prompt may no longer exist afterwards.
  const auto list = prompt->SourceCrashReports;
  const QString whole = prompt->CrashReportContents;
  prompt->btnReport()->click();
  QCoreApplication::processEvents();
  // Whether the prompt was deleted or only hidden does not matter, so both are accepted.
  EXPECT_TRUE(!prompt || !prompt->isVisible());
  wndBugReporterInteractive* opened = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<wndBugReporterInteractive*>(widget)) opened = found;
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->windowTitle(), "Submit Crash Logs");
  EXPECT_EQ(opened->myBugReporter()->TheCrashLog, whole);
  // Compares the pointers, not the contents: the form must work on the very list that the prompt
  // had.
  EXPECT_EQ(opened->myBugReporter()->SourceCrashReports, list);
  // Passing a report to the form does not mark it. The marker is written only once a send has
  // succeeded.
  EXPECT_FALSE(QFile::exists(Crash(name + ".submitted")));
}

TEST_F(CrashPromptTest, EscapePressesIgnoreAndNothingIsMarked) {
  const QString name = "CrashReport_x.txt";
  Report(name, "boom");
  BugReporter::LoadPendingReports();
  prompt = new wndCrashPrompt();
  prompt->ConfigureControls();
  EXPECT_EQ(prompt->CrashReportContents, BugReporter::PendingCrashText());
  prompt->show();
  prompt->activateWindow();
  // A key press meant for a shortcut needs the active window, so the test waits for activation
  // before pressing Escape.
  ASSERT_TRUE(QTest::qWaitForWindowActive(prompt));
  QTest::keyClick(prompt, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(!prompt || !prompt->isVisible());
  EXPECT_FALSE(QFile::exists(Crash(name + ".submitted")));
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<wndBugReporterInteractive*>(widget) && widget->isVisible());
}

}  // namespace

namespace {
TEST(BugReportEndpointTest, ReportsGoOverHttpsToThePostbackPath) {
  // The first call returns the replaceable function and the second runs it. This test has no
  // fixture, so it sees the program's own endpoint.
  const QUrl url(ccBugReporter::ReportEndpoint()());
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_FALSE(url.host().isEmpty());
  // Only the last two parts of the path are compared, so folders in front of them are allowed.
  EXPECT_EQ(url.path().section('/', -2), "postback/bugreporter.php");
}
}  // namespace
