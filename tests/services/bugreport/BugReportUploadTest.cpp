// The report's road to the maker's service, against a local HTTPS server:
// the fields received, the replies and failures, the markers, and closing
// the form on the way.
#include <QDeadlineTimer>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <optional>

#include "base/Scheduler.h"
#include "io/NetworkTestSupport.h"
#include "platform/network/ConnectionService.h"
#include "platform/preferences/PlistXml.h"
#include "services/bugreport/BugReportTestSupport.h"
#include "services/crash/ThreadSystemReport.h"
#include "support/LocalHttpsServer.h"
#include "ui/controls/CheckboxTQR.h"

namespace {

using Fields = QList<std::pair<QString, QString>>;

// A reply whose status line has the phrase most servers give the status, or
// the one given.
QByteArray Reply(int status, const QByteArray& body, const QByteArray& extra = {},
                 std::optional<QByteArray> phrase = std::nullopt) {
  // A status missing from this table, such as 599, gets an empty phrase, which one of the rows
  // relies on.
  static const QHash<int, QByteArray> kPhrases = {{200, "OK"},
                                                  {302, "Found"},
                                                  {403, "Forbidden"},
                                                  {404, "Not Found"},
                                                  {500, "Internal Server Error"},
                                                  {501, "Not Implemented"},
                                                  {503, "Service Unavailable"}};
  // The extra headers are placed directly before Content-Length, so each must bring its own line
  // ending. The length is counted from the body, so the reply is complete even with an empty one.
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + phrase.value_or(kPhrases.value(status)) +
         "\r\nContent-Type: text/plain\r\n" + extra +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

// The test's connections, counting the requests started: one that must not
// go out is seen as it is asked for, not when it would reach the server.
class CountingConnections : public ConnectionService {
 public:
  std::unique_ptr<ConnectionTransfer> Start(const ConnectionRequest& request,
                                            ConnectionListener& listener) override {
    // Counted before the request is passed on, so an attempt shows up even if it never reaches the
    // server.
    ++started;
    return mReal->Start(request, listener);
  }
  int started = 0;

 private:
  std::unique_ptr<ConnectionService> mReal = TestCaConnections();
};

// Sends reports through the real form to a local server. Two kinds of time are involved: the
// form's timers and timeouts run on a manual clock that the tests advance, while the worker thread
// and the network take real time and have to be waited for. A send first collects the system
// profile on the worker, which the form notices through its poll timer, and then posts the
// request.
class BugReportUploadTest : public BugReportTest {
 protected:
  void SetUp() override {
    BugReportTest::SetUp();
    // Installed before any form exists, so the timers of each form run on the manual clock.
    clock = &Scheduler::UseManualClock();
    // Stops the set-up if the server does not start, because the lines below dereference it.
    ASSERT_NO_FATAL_FAILURE(StartTestServer(server));
    Platform::SetConnectionService(TestCaConnections());
    savedEndpoint = ccBugReporter::ReportEndpoint();
    const QString endpoint = server->Url("/postback/bugreporter.php");
    // The lambda holds its own copy of the address, so it does not depend on the fixture or the
    // server staying alive.
    ccBugReporter::ReportEndpoint() = [endpoint] { return endpoint; };
    server->response = Reply(200, "success https://support.example/ticket/42");
    ClearShown();
  }
  void TearDown() override {
    // Runs first so that open forms are deleted while the test's endpoint, connections and clock
    // are still in place.
    BugReportTest::TearDown();
    ccBugReporter::ReportEndpoint() = savedEndpoint;
    Platform::SetConnectionService(std::make_unique<SimulatedConnectionService>());
    Scheduler::UseSystemClock();
  }

  // Presses Send and lets the worker run to its end on the poll timer.
  void Send(ccBugReporter* form) {
    // A refused press leaves the poll timer off. The loop is then skipped, and the worker, which
    // does not exist in that case, is not touched.
    form->btnSubmitReport()->click();
    // The worker can pause and go on, so several rounds may be needed. The bound of 50 turns a
    // timer that never stops into a failed check instead of a hang.
    for (int i = 0;
         i < 50 && form->tmrThreadCheckFinished()->RunMode() != Scheduler::Timer::Mode::Off; ++i) {
      // Waits in real time for the worker, then advances the manual clock by one poll interval so
      // that the form notices.
      form->xSystemProfilerThread()->WaitForPauseOrEnd(QDeadlineTimer(10000));
      clock->Advance(ccBugReporter::kPollMs);
    }
  }
  // Sends and waits until the reply or failure has been handled.
  void SendAndWait(ccBugReporter* form) {
    // Failures from earlier sends stay recorded, so the wait looks for one more than before, not
    // for any at all.
    const qsizetype before = Failures().size();
    Send(form);
    // Done when the form leaves the sending page or a new failure box has appeared.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->panMain()->currentIndex() != 1 || Failures().size() > before; },
        kNetworkWaitMs));
  }
  // The boxes that said the report was not sent: header, empty line and
  // description, as the user reads them.
  static QStringList Failures() {
    QStringList shown;
    // Picks boxes by their header, so that the question asked on closing a form is not taken for a
    // failed send.
    for (const MessageDialogRequest& box : Dialogs().dialogs)
      if (box.message == "Report failed to be submitted!")
        shown << box.message + "\n\n" + box.explanation;
    return shown;
  }
  static RecordingMessageDialogs& Dialogs() {
    // The cast throws if other dialogs are installed, so a test that replaces them must install a
    // recording one.
    return dynamic_cast<RecordingMessageDialogs&>(Platform::messageDialogs());
  }
  void ClearShown() {
    Box->Clear();
    // Replacing the recorder also drops queued answers and ends the life of references from
    // Dialogs(), so answers are set after this call.
    Platform::SetMessageDialogs(std::make_unique<RecordingMessageDialogs>());
  }
  // The fields of the nth request, decoded, in the order of the body.
  Fields Received(qsizetype n = 0) const {
    // value() gives an empty request when there is no nth one, so the checks on fields fail
    // instead of reading out of range.
    const QByteArray request = server->requests.value(n);
    // The body starts after the empty line that ends the headers; the 4 skips its two line breaks.
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    Fields fields;
    // Split first and decoded afterwards, because a "&" inside a value arrives as %26 and would
    // look like a separator if decoded too early.
    for (const QByteArray& pair : body.split('&')) {
      const qsizetype eq = pair.indexOf('=');
      // Percent decoding leaves a plus sign as it is, so spaces have to arrive as %20 for the
      // values to match.
      fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))),
                     QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)))});
    }
    return fields;
  }
  static QString Value(const Fields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
      if (key == name) return value;
    // Tells a field that was not sent from one sent empty, a difference the tests check for
    // systemprofile and filedata.
    return "<absent>";
  }
  static QStringList Names(const Fields& fields) {
    QStringList names;
    for (const auto& field : fields) names << field.first;
    return names;
  }
  void FillIn(ccBugReporter* form, const QString& email = "ann@example.org") {
    form->txtName()->setText("Ann Lee");
    form->txtEMail()->setText(email);
    form->txtNameOfFeature()->setText("Menu froze");
    form->txtReproducing()->setPlainText("Open the menu.");
  }
  void WritePreferences() {
    // One setting that may be sent and four that must be left out. The texts that may not leave
    // contain the word "secret", which the test can search for.
    PlistRef root = PlistValue::NewDictionary();
    root->SetValue("ShowDebugMenu", PlistValue::NewBoolean(true));
    root->SetValue("GlobalHomeBookmark", PlistValue::NewData("home-secret"));
    root->SetValue("ProxyEnabled", PlistValue::NewBoolean(true));
    root->SetValue("ProxyAddress", PlistValue::NewString("proxy.secret.example"));
    root->SetValue("ProxyPort", PlistValue::NewInteger(3128));
    Write(Preferences->FilePath("com.tesmer.lumetra"), PlistXml::Write(*root));
  }

  Scheduler::ManualClock* clock = nullptr;
  std::unique_ptr<LocalHttpsServer> server;
  std::function<QString()> savedEndpoint;
};

TEST_F(BugReportUploadTest, ACrashReportSendsEveryFieldAndMarksItsReportsOnSuccess) {
  // Written before the send, since the settings file is read and attached while the report is put
  // together.
  WritePreferences();
  const FolderItem report = Report("RuntimeCrash_" + QString(32, 'b') + ".txt", "boom");
  ccBugReporter* form = Open(1, "the whole crash text");
  // Listing the report in the form is what gets it marked after a success; a file that merely lies
  // in the folder is not enough.
  form->SourceCrashReports->append(report);
  // The blanks around the address are deliberate: the field is expected to arrive exactly as
  // typed.
  FillIn(form, "  ann@example.org ");
  SendAndWait(form);

  ASSERT_EQ(server->requests.size(), 1);
  EXPECT_TRUE(server->requests[0].startsWith("POST /postback/bugreporter.php HTTP/1.1\r\n"));
  const Fields fields = Received();
  // Compares the order as well as the names, so a new or moved field has to be entered here.
  EXPECT_EQ(Names(fields), (QStringList{"reporttype", "appname", "appversion", "sysversion",
                                        "systemprofile", "name", "email", "subject", "message",
                                        "crashlog", "contact_us_style", "filedata", "filename"}));
  EXPECT_EQ(Value(fields, "reporttype"), "bugreport");
  EXPECT_EQ(Value(fields, "appname"), "Lumetra 6");
  EXPECT_EQ(Value(fields, "appversion"), "6.0.2");
  EXPECT_EQ(Value(fields, "sysversion"), GlobalMethods::GetSystemVersion(false));
  // The profile box is unticked, and the field is then sent empty instead of being left out.
  EXPECT_EQ(Value(fields, "systemprofile"), "");
  EXPECT_EQ(Value(fields, "name"), "Ann Lee");
  EXPECT_EQ(Value(fields, "email"), "  ann@example.org ");
  EXPECT_EQ(Value(fields, "subject"), "Menu froze");
  EXPECT_EQ(Value(fields, "message"), "Open the menu.");
  EXPECT_EQ(Value(fields, "crashlog"), "the whole crash text");
  EXPECT_EQ(Value(fields, "contact_us_style"), "n");
  EXPECT_EQ(Value(fields, "filename"), "com.tesmer.lumetra.plist");
  const QString filedata = Value(fields, "filedata");
  // The attachment is Base64 broken into lines of at most 76 characters. Decoding below skips the
  // line breaks.
  for (const QString& line : filedata.split('\n')) EXPECT_LE(line.size(), 76);
  const QByteArray attached = QByteArray::fromBase64(filedata.toLatin1());
  PlistRef sent = PlistXml::Read(attached);
  ASSERT_TRUE(sent);
  // A setting that stays shows that the attachment was filtered, not emptied.
  EXPECT_TRUE(sent->Lookup("ShowDebugMenu"));
  for (const char* key : {"GlobalHomeBookmark", "ProxyEnabled", "ProxyAddress", "ProxyPort"})
    EXPECT_FALSE(sent->Lookup(key)) << key;
  // Searches the raw bytes too, so the proxy address would be found even under a different key.
  EXPECT_FALSE(attached.contains("secret"));

  EXPECT_EQ(form->panMain()->currentIndex(), 2);
  EXPECT_EQ(form->SupportTicketLink(), "https://support.example/ticket/42");
  EXPECT_TRUE(Failures().isEmpty());
  // The marker lies beside the report, has ".submitted" added to its name and contains the
  // report's name.
  EXPECT_EQ(Read(report.NativePath() + ".submitted"), report.Name().toUtf8());
  form->btnViewReport()->click();
  EXPECT_EQ(Launcher->calls, QStringList{"OpenURL https://support.example/ticket/42"});
}

TEST_F(BugReportUploadTest, ContactSupportSendsItsStyleAndDefaultsAndMarksNothing) {
  ccBugReporter* form = Open(0);
  // Only a blank address is refused, so one without an at sign still goes out as typed.
  form->txtEMail()->setText("no-at-sign");
  form->chkIncludeProfile()->SetValue(true);
  SendAndWait(form);
  const Fields fields = Received();
  EXPECT_EQ(Value(fields, "contact_us_style"), "y");
  EXPECT_EQ(Value(fields, "crashlog"), "");
  EXPECT_EQ(Value(fields, "email"), "no-at-sign");
  // The message field was left empty, and the form sends this sentence in its place.
  EXPECT_EQ(Value(fields, "message"), "No information from the user provided.");
  EXPECT_TRUE(Value(fields, "systemprofile").contains("Basic Information"));
  EXPECT_EQ(Value(fields, "filedata"), "<absent>");
  EXPECT_EQ(Value(fields, "filename"), "<absent>");
  EXPECT_EQ(form->panMain()->currentIndex(), 2);
  EXPECT_TRUE(Entries(Crash()).filter(".submitted").isEmpty());
}

TEST_F(BugReportUploadTest, LongFieldsWithControlCharactersArriveUnchanged) {
  ccBugReporter* form = Open(0);
  QString odd = QString(100000, 'a');
  // Two control characters, the two separators of the form encoding and a character of several
  // UTF-8 bytes, each of which would be damaged by missing or wrong escaping.
  odd[10] = QChar(0x01);
  odd[20] = QChar(0x1b);
  odd[30] = '&';
  odd[40] = '=';
  odd[50] = QChar(0x2713);
  form->txtName()->setText(odd);
  form->txtEMail()->setText("ann@example.org");
  form->txtNameOfFeature()->setText(odd);
  form->txtReproducing()->setPlainText(odd + "\n\t" + odd);
  SendAndWait(form);
  const Fields fields = Received();
  // Compared with what the field holds, since a single-line field may shorten or change the text
  // it is given. The message is compared with the full original.
  EXPECT_EQ(Value(fields, "name"), form->txtName()->text());
  EXPECT_EQ(Value(fields, "subject"), form->txtNameOfFeature()->text());
  EXPECT_EQ(Value(fields, "message"), odd + "\n\t" + odd);
}

TEST_F(BugReportUploadTest, RepliesThatAreNotASuccessLeaveTheFormAndMarkNothing) {
  struct Row {
    const char* what;
    QByteArray response;
    QString message;  // empty: a success
    QString link = {};
    bool openable = false;
  };
  // Far beyond what a one-line answer needs, so that the limit on replies is reached.
  const QByteArray big(10 * 1024 * 1024, 'x');
  const QByteArray errorPage =
      "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Error response</title>\n</head>\n<body>\n<h1>Error response</h1>\n"
      "<p>Error code: 501</p>\n<p>Message: Unsupported method (&#x27;POST&#x27;).</p>\n"
      "<p>Error code explanation: 501 - Server does not support this operation.</p>\n"
      "</body>\n</html>\n";
  // The script holds a paragraph tag inside a string, so a filter that only removed tags would let
  // script text through. The non-breaking space must become an ordinary one.
  const QByteArray scripted =
      "<html><head><style>h1 { color: red }</style></head><body><script>document.write("
      "'<p>x</p>')</script><h1>Down for maintenance</h1> <p>until&nbsp;10:00.</p></body></html>";
  // 600,000 characters of words. The message keeps 65 * 6 + 5 = 395 of them and an ellipsis, and
  // the cut falls at the end of a word.
  const QByteArray huge = QByteArray("Busy. ").repeated(100000);
  // With status 200, a trimmed body that starts with lower-case "success" counts as sent, and the
  // next word is the link. So "successful" succeeds with the link "ful", but only an https link
  // may be opened. With another status the report is refused even if the body says success.
  const Row rows[] = {
      {"bare success", Reply(200, "success"), "", "", false},
      {"spaced", Reply(200, " \n success  https://t.example/1 \n"), "", "https://t.example/1",
       true},
      {"two words", Reply(200, "success https://t.example/2 success more"), "",
       "https://t.example/2", true},
      {"successful", Reply(200, "successful"), "", "ful", false},
      {"plain http link", Reply(200, "success http://t.example/3"), "", "http://t.example/3",
       false},
      {"script link", Reply(200, "success javascript:alert(1)"), "", "javascript:alert(1)", false},
      {"capitals", Reply(200, "Success https://t.example/4"),
       "Report failed to be submitted!\n\nSuccess https://t.example/4"},
      {"not found", Reply(404, "success https://t.example/5"),
       "Report failed to be submitted!\n\nThe server refused the report (error 404: Not Found): "
       "success https://t.example/5"},
      {"redirect", Reply(302, "moved", "Location: /postback/elsewhere.php\r\n"),
       "Report failed to be submitted!\n\nThe server did not take the report (status 302: "
       "Found): moved"},
      {"html page", Reply(500, "<html><body><h1>Internal error</h1></body></html>\n"),
       "Report failed to be submitted!\n\nThe server refused the report (error 500: Internal "
       "Server Error)."},
      // As Python's http.server refuses a POST.
      {"error page", Reply(501, errorPage),
       "Report failed to be submitted!\n\nThe server refused the report (error 501: Not "
       "Implemented)."},
      {"plain refusal", Reply(403, "  Missing\r\n\te-mail  address.\n"),
       "Report failed to be submitted!\n\nThe server refused the report (error 403: "
       "Forbidden): Missing e-mail address."},
      {"unknown status", Reply(599, "Later."),
       "Report failed to be submitted!\n\nThe server refused the report (error 599): Later."},
      {"the server's own phrase", Reply(503, "<html><body>Down</body></html>", {}, "Back at ten"),
       "Report failed to be submitted!\n\nThe server refused the report (error 503: Back at "
       "ten)."},
      {"a phrase that says what the words say", Reply(403, "Forbidden\n"),
       "Report failed to be submitted!\n\nThe server refused the report (error 403: "
       "Forbidden)."},
      {"page with scripts", Reply(200, scripted),
       "Report failed to be submitted!\n\nDown for maintenance until 10:00."},
      {"huge words", Reply(200, huge),
       "Report failed to be submitted!\n\n" + QString("Busy. ").repeated(65) + "Busy.\u2026"},
      {"empty", Reply(200, ""), "Report failed to be submitted!\n\nThe server's answer was empty."},
      // Past the reply limit of a request that expects one line.
      {"ten megabytes", Reply(200, big),
       "Report failed to be submitted!\n\nLumetra reached the support service, but the "
       "server's answer was far larger than expected. Try again later."},
  };
  // One report file serves all rows, so its marker has to be removed after each success.
  const FolderItem report = Report("CrashReport_r.txt", "r");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared for each row so that the count of requests below belongs to this row alone.
    server->requests.clear();
    server->response = row.response;
    ClearShown();
    GlobalMethods::ClearDebugLog();
    ccBugReporter* form = Open(1, "crash");
    form->SourceCrashReports->append(report);
    FillIn(form);
    SendAndWait(form);
    // Gives a followed redirect or a repeated attempt the chance to start, so that the count of
    // one request means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requests.size(), 1);
    if (row.message.isEmpty()) {
      EXPECT_EQ(form->panMain()->currentIndex(), 2);
      EXPECT_EQ(form->SupportTicketLink(), row.link);
      EXPECT_EQ(form->btnViewReport()->isVisibleTo(form), row.openable);
      // A link that cannot be opened, including a missing one, leaves one line in the debug log,
      // which was cleared for this row.
      EXPECT_EQ(DebugLines().filter("support ticket link").size(), row.openable ? 0 : 1);
      // Pressed even when the button is hidden, because click() works on hidden buttons and the
      // handler itself must refuse such links.
      form->btnViewReport()->click();
      // The launcher's calls add up over the rows, and an empty link matches every call. The row
      // without a link therefore has to stay ahead of those that open one.
      EXPECT_EQ(Launcher->calls.filter(row.link).size(), row.openable ? 1 : 0);
      // Otherwise the marker would still be there for the rows that expect none.
      QFile::remove(report.NativePath() + ".submitted");
    } else {
      EXPECT_EQ(form->panMain()->currentIndex(), 0);
      EXPECT_EQ(Failures(), QStringList{row.message});
      // After a refusal the form keeps what was typed, so the user can send it again.
      EXPECT_EQ(form->txtName()->text(), "Ann Lee");
      EXPECT_FALSE(QFile::exists(report.NativePath() + ".submitted"));
    }
    delete window;
  }
}

TEST_F(BugReportUploadTest, AStalledServerTimesOutAndASecondSendStartsAfresh) {
  server->mode = LocalHttpsServer::Mode::Silent;
  ccBugReporter* form = Open(0);
  FillIn(form);
  // Send() and not SendAndWait(), because no answer will come and the timeout needs the manual
  // clock.
  Send(form);
  // The request must have reached the server before the clock moves, so that the time runs out
  // while waiting for the answer and not earlier.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests.size() == 1; }, kNetworkWaitMs));
  ThreadSystemReport* first = form->xSystemProfilerThread();
  // Sixty seconds pass at once. The failure is handled inside this call, so the next line can
  // check it without waiting.
  clock->Advance(60000);
  ASSERT_EQ(Failures().size(), 1);
  EXPECT_TRUE(Failures()[0].startsWith(
      "Report failed to be submitted!\n\nLumetra could not reach the support service: the server "
      "did not answer in time."))
      << Failures()[0].toStdString();
  EXPECT_EQ(form->panMain()->currentIndex(), 0);

  server->mode = LocalHttpsServer::Mode::Answer;
  SendAndWait(form);
  // The second press makes a new worker instead of reusing the finished one, and the count of two
  // requests shows that nothing was repeated in between.
  EXPECT_NE(form->xSystemProfilerThread(), first);
  EXPECT_EQ(server->requests.size(), 2);
  EXPECT_EQ(form->panMain()->currentIndex(), 2);
}

// A report that could not go out for the program's damaged or changed
// installation says so, and the form keeps it.
TEST_F(BugReportUploadTest, WithoutTheNetworkModuleTheBoxNamesTheInstallation) {
  // The loader returns no module and gives a reason with a file path. The text expected below does
  // not contain that path, so it must not reach the user's box.
  Platform::SetConnectionService(std::make_unique<QtConnectionService>([](QString* why) {
    *why = QStringLiteral("/usr/lib/lumetra/lumetra_network.so is missing");
    return nullptr;
  }));
  ccBugReporter* form = Open(0);
  FillIn(form);
  SendAndWait(form);
  EXPECT_EQ(Failures(),
            QStringList{"Report failed to be submitted!\n\nLumetra did not ask the support "
                        "service: Lumetra's installation is damaged, or Lumetra was upgraded "
                        "while it was running, so its network module could not be used. If "
                        "Lumetra was upgraded, quit it and start it again; otherwise reinstall "
                        "Lumetra."});
  EXPECT_EQ(form->panMain()->currentIndex(), 0);
  EXPECT_EQ(form->txtName()->text(), "Ann Lee");
  EXPECT_TRUE(server->requests.isEmpty());
}

TEST_F(BugReportUploadTest, ClosingMidUploadCutsTheRequestOffSilently) {
  server->mode = LocalHttpsServer::Mode::Silent;
  const FolderItem report = Report("CrashReport_c.txt", "c");
  ccBugReporter* form = Open(1, "crash");
  form->SourceCrashReports->append(report);
  FillIn(form);
  window->show();
  Send(form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests.size() == 1; }, kNetworkWaitMs));
  // The form holds typed text, so closing asks first. The answer is installed after the send,
  // because this call replaces the recorder.
  AnswerDontSave();
  window->close();
  // A closed window is deleted when events run; the null pointer checked next confirms that it is
  // gone.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window);
  // The server sees the client hang up; whatever the close left queued has
  // run by then, and the request's time runs out on the clock.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->disconnects == 1; }, kNetworkWaitMs));
  // Twice the time after which the stalled request in the earlier test gave up, so a request that
  // survived the close would report its failure now.
  clock->Advance(120000);
  // The recorder dates from just before the close, so this covers everything that happened from
  // then on.
  EXPECT_TRUE(Failures().isEmpty());
  EXPECT_EQ(server->requests.size(), 1);
  EXPECT_FALSE(QFile::exists(report.NativePath() + ".submitted"));
}

TEST_F(BugReportUploadTest, ClosingWhileTheProfileIsCollectedPostsNothing) {
  auto connections = std::make_unique<CountingConnections>();
  // The reference stays good after the move, since only ownership passes to Platform and the
  // object keeps its place.
  const int& started = connections->started;
  Platform::SetConnectionService(std::move(connections));
  ccBugReporter* form = Open(0);
  FillIn(form);
  window->show();
  // Pressed directly because Send() would also advance the clock and let the form go on to post.
  form->btnSubmitReport()->click();
  // The worker has paused or ended, but the clock has stood still, so the form has not noticed
  // yet. The window is closed in exactly that gap.
  ASSERT_TRUE(form->xSystemProfilerThread()->WaitForPauseOrEnd(QDeadlineTimer(10000)));
  // The typed report is let go: the close goes ahead.
  AnswerDontSave();
  window->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window);
  // Moves time on after the close, when a poll timer left running could still start the upload.
  clock->Advance(1000);
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(Failures().isEmpty());
}

// The box that says the report was not sent offers to save it; Save Report…
// there writes what Save Report in the form writes, OK leaves it unsaved.
TEST_F(BugReportUploadTest, TheFailureBoxOffersToSaveTheReport) {
  server->response = Reply(503, "Service Unavailable");
  const struct {
    const char* what;
    DialogButton answer;
    std::optional<QString> saveTo;
    bool saved;
  } rows[] = {
      {"Save Report… to a file", DialogButton::Alternate, QString("kept.txt"), true},
      {"Save Report…, then the panel cancelled", DialogButton::Alternate, std::nullopt, false},
      {"OK", DialogButton::Action, QString("kept.txt"), false},
      {"closed otherwise", DialogButton::None, QString("kept.txt"), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ClearShown();
    QFile::remove(Path("kept.txt"));
    // Queued after ClearShown(), which would have thrown the answer away with the old recorder.
    Dialogs().dialogAnswers = {row.answer};
    // Emptied for each row, because whether it is filled afterwards tells if the save panel was
    // opened.
    Panels->lastSave.reset();
    Panels->saveAnswer = row.saveTo ? std::optional<QString>(Path(*row.saveTo)) : std::nullopt;
    ccBugReporter* form = Open(0);
    FillIn(form);
    SendAndWait(form);
    ASSERT_EQ(Failures(), QStringList{"Report failed to be submitted!\n\nThe server refused the "
                                      "report (error 503: Service Unavailable)."});
    const MessageDialogRequest& box = Dialogs().dialogs[0];
    EXPECT_TRUE(box.action.visible);
    EXPECT_EQ(box.action.caption, "OK");
    EXPECT_FALSE(box.cancel.visible);
    EXPECT_TRUE(box.alternate.visible);
    EXPECT_EQ(box.alternate.caption, "Save Report…");
    // A cancelled panel still counts as opened, so this follows the button pressed and not whether
    // a file was written.
    EXPECT_EQ(Panels->lastSave.has_value(), row.answer == DialogButton::Alternate);
    EXPECT_EQ(QFile::exists(Path("kept.txt")), row.saved);
    if (row.saved)
      EXPECT_TRUE(QString::fromUtf8(Read(Path("kept.txt")))
                      .startsWith("\uFEFFName: Ann Lee\nE-Mail: ann@example.org\n\n"
                                  "Subject: Menu froze\n\nMessage:\nOpen the menu.\n\n"))
          << Read(Path("kept.txt")).left(200).toStdString();
    // The form still holds the report, to send again.
    EXPECT_EQ(form->panMain()->currentIndex(), 0);
    EXPECT_EQ(form->txtReproducing()->toPlainText(), "Open the menu.");
    delete window;
  }
}

TEST_F(BugReportUploadTest, ABlankAddressOrNoNetworkIsRefusedBeforeAnythingStarts) {
  const QString email =
      "Sorry, we cannot submit this report as you have not specified an e-mail address, and we "
      "need it to process this request.\n\nIf we cannot reproduce this issue from the details in "
      "the report, we may need to contact you for more information. Additionally, without "
      "specifying an e-mail address, we would not be able to contact you when this bug has been "
      "resolved.";
  const QString offline =
      "Failed to submit report as no internet connection was found.\n\nPlease connect to the "
      "internet and try again.";
  // The second row lacks both an address and a network and expects the message about the address,
  // so that check must come first.
  struct Row {
    QString address;
    bool network;
    QString message;
  } rows[] = {{" \t ", true, email}, {"", false, email}, {"ann@example.org", false, offline}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address.toStdString());
    Box->Clear();
    // The fixture's network check reads this member when it is called, so setting it before the
    // press is enough.
    networkUp = row.network;
    ccBugReporter* form = Open(0);
    form->txtEMail()->setText(row.address);
    form->btnSubmitReport()->click();
    // Compares the whole list, so a second message after the first refusal would fail as well.
    EXPECT_EQ(Box->Shown(), QStringList{row.message});
    EXPECT_EQ(form->panMain()->currentIndex(), 0);
    // A refused press must leave nothing running: no worker, no poll timer, and the form still on
    // its first page.
    EXPECT_FALSE(form->xSystemProfilerThread());
    EXPECT_EQ(form->tmrThreadCheckFinished()->RunMode(), Scheduler::Timer::Mode::Off);
    delete window;
  }
  // Checked once for all rows together, since none of them may reach the server.
  EXPECT_TRUE(server->requests.isEmpty());
}

}  // namespace
