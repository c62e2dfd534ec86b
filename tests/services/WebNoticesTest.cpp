// The web-notice check over the simulated network: the request, when it is
// skipped, how each reply is read and logged, which notices open a window,
// and failures.
#include <QTextBrowser>
#include <QTimer>

#include "foundation/ServiceUrl.h"
#include "io/NetworkTestSupport.h"
#include "services/ServicesTestSupport.h"
#include "services/WebNotices.h"
#include "services/wndWebNotice.h"
#include "support/ViewerPages.h"
#include "ui/controls/HTMLViewerTQR.h"

namespace {

// Each test scripts a reply, starts a check through CoreWhiteLabel and advances the simulated
// clock by 0 to have the reply delivered, then compares windows, log lines and recorded requests.
// The script has to be in place before the check starts. Windows, the debug log and the two stored
// id lists carry over from one check to the next inside a test, so loops clear them between rows.
// A reply of several megabytes is the exception to this path: it is finished on another thread,
// and the test waits for it in real time.
QByteArray NoticeReply(const QByteArray& uuid, const QByteArray& html) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<announcements><latestnotice><UUID>" + uuid +
         "</UUID><message><![CDATA[" + html + "]]></message></latestnotice></announcements>";
}

const QString kHeaders = "WebNotices.HeadersReceived()";
const QString kPage = "WebNotices.PageReceived()";
const QString kUnparsed = "WebNotices.PageReceived(); Web Notice XML could not be parsed.";
const QString kNoNotice =
    "WebNotices.PageReceived(); There was no notice for this product in the Web Notice XML feed.";
const QString kShowing = "WebNotices.PageReceived(); Showing Notice...";

class WebNoticesTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    CoreWhiteLabel::xWebNoticeChecker = std::make_shared<WebNotices>();
  }
  void TearDown() override {
    CoreWhiteLabel::xWebNoticeChecker.reset();
    ServicesTest::TearDown();
  }

  // One check answered with body; the ids of the notice windows then open.
  QList<qint64> CheckAnswered(const QByteArray& body) {
    network->Script({.body = body});
    CoreWhiteLabel::CheckForWebNotices();
    // Advancing by 0 lets work that is already due run without moving the time, so no timeout can
    // fire here. A small reply is completely handled when this returns.
    clock->Advance(0);
    QList<qint64> ids;
    // Windows from earlier checks that are still open are counted too: after ids 42 and 43 the
    // result is {42, 43}, not just the newest.
    for (wndWebNotice* window : Open<wndWebNotice>()) ids << window->ThisUUID;
    return ids;
  }
};

TEST_F(WebNoticesTest, TheRequestGoesToTheServiceWithEachValueEncodedInKeyOrder) {
  CoreWhiteLabel::CheckForWebNotices();
  ASSERT_EQ(network->Requests().size(), 1);
  const ConnectionRequest& sent = network->Requests()[0].request;
  EXPECT_EQ(sent.method, "GET");
  EXPECT_TRUE(sent.body.isEmpty());
  EXPECT_TRUE(sent.headers.isEmpty());
  // The base comes from ServiceUrl, so the test pins the scheme and the query but not the host.
  const QString base =
      ServiceUrl::MakerServiceURL("/postback/checkannouncements.php").toString(QUrl::FullyEncoded);
  EXPECT_TRUE(base.startsWith("https://"));
  // Spaces become %20 and the slash in the system's name %2F, and a key with an empty value, rnam,
  // is still sent.
  EXPECT_EQ(sent.url.toString(QUrl::FullyEncoded),
            base +
                "?productsku=Lumetra%206&shortversion=6.0.2&osname=Debian%20GNU%2FLinux"
                "&osversion=12.4.0&rnam=&appstore=False&orbisto=False");
  EXPECT_TRUE(CoreWhiteLabel::xWebNoticeChecker->LikelyBusy);
  EXPECT_TRUE(DebugLines().isEmpty()) << "starting a request logs nothing";
}

TEST_F(WebNoticesTest, ACheckWithoutCheckerWhileBusyOrOfflineSendsNothingAndLogsNothing) {
  network->Script({.neverAnswers = true});
  CoreWhiteLabel::CheckForWebNotices();
  // Half of the wait: after 30 seconds the request is still pending, and the second 30 seconds
  // below bring it to 60, by which time it has timed out.
  clock->Advance(30'000);
  CoreWhiteLabel::CheckForWebNotices();  // the first is still waiting
  EXPECT_EQ(network->Requests().size(), 1);

  clock->Advance(30'000);  // the first times out; the next check may run
  EXPECT_FALSE(CoreWhiteLabel::xWebNoticeChecker->LikelyBusy);
  online->connected = false;
  CoreWhiteLabel::CheckForWebNotices();
  EXPECT_EQ(network->Requests().size(), 1);
  // Three checks have run but the connection was asked about twice: by the first and by the
  // offline one. The busy check returned before asking.
  EXPECT_EQ(online->questions, 2);

  online->connected = true;
  // The exchange leaves the global pointer null while this local keeps the checker alive, so the
  // same object can be put back below and send again.
  auto checker = std::exchange(CoreWhiteLabel::xWebNoticeChecker, nullptr);
  CoreWhiteLabel::CheckForWebNotices();
  EXPECT_EQ(network->Requests().size(), 1);
  // The timeout above leaves no line either, because debugging mode is off.
  EXPECT_TRUE(DebugLines().isEmpty()) << DebugLines().join("\n").toStdString();

  CoreWhiteLabel::xWebNoticeChecker = checker;
  CoreWhiteLabel::CheckForWebNotices();
  EXPECT_EQ(network->Requests().size(), 2);
}

TEST_F(WebNoticesTest, EachReplyIsReadAndLoggedAsItsFormSays) {
  struct Row {
    const char* what;
    QByteArray body;
    QStringList log;  // after the two lines every reply writes
    QList<qint64> windows;
  };
  // Just the start of the parser's message is fixed; the error code and details follow it, so
  // these rows are compared by prefix further down.
  const QString parseError =
      "The string could not be parsed as XML.\n\nDefaults will be used if applicable.\n\nError "
      "Code: ";
  // The root element's name does not matter, and a well-formed page without a latestnotice is not
  // a parse error. Ids are read as whole numbers: 12.9 gives 12, while "abc" and a missing UUID
  // both give 0, and such a notice is still shown.
  const Row rows[] = {
      {"empty body", "", {kUnparsed}, {}},
      {"not XML", "<feed><latestnotice>", {parseError, kUnparsed}, {}},
      {"an HTML error page", "<html><body>Bad gateway</body></html>", {kNoNotice}, {}},
      {"root without notice", "<feed><other/></feed>", {kNoNotice}, {}},
      {"a notice", NoticeReply("42", "<p>Hello</p>"), {kShowing}, {42}},
      {"no declaration", "<a><latestnotice><UUID>7</UUID></latestnotice></a>", {kShowing}, {7}},
      {"fraction", NoticeReply("12.9", "x"), {kShowing}, {12}},
      {"negative", NoticeReply("-3", "x"), {kShowing}, {-3}},
      {"not numeric", NoticeReply("abc", "x"), {kShowing}, {0}},
      {"no UUID", "<a><latestnotice><message>x</message></latestnotice></a>", {kShowing}, {0}},
      {"only the first notice counts",
       "<a><latestnotice><UUID>5</UUID></latestnotice><latestnotice><UUID>6</UUID>"
       "</latestnotice></a>",
       {kShowing},
       {5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    GlobalMethods::ClearDebugLog();
    EXPECT_EQ(CheckAnswered(row.body), row.windows);
    QStringList log = DebugLines();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(0, 2), (QStringList{kHeaders, kPage}));
    log = log.mid(2);
    if (row.log.first() == parseError) {
      ASSERT_EQ(log.size(), 2);
      EXPECT_TRUE(log[0].startsWith(parseError)) << log[0].toStdString();
      EXPECT_EQ(log[1], row.log[1]);
    } else {
      EXPECT_EQ(log, row.log);
    }
    EXPECT_FALSE(CoreWhiteLabel::xWebNoticeChecker->LikelyBusy);
    // Without closing and clearing, rows would affect each other: "not numeric" and "no UUID" both
    // use id 0, so the second would be silent once the first was acknowledged.
    CloseAll();
    // Closing acknowledged the notice; a later row may reuse the id.
    CorePreferences::SetPrefsValue(QStringLiteral("WebNoticesAcknowledged"), QString());
  }
}

TEST_F(WebNoticesTest, TheNoticesPageIsShownInTheViewer) {
  ASSERT_EQ(CheckAnswered(NoticeReply("42", "<h1>Lumetra 6.1</h1><p>Now with more modes.</p>")),
            QList<qint64>{42});
  const wndWebNotice* window = Open<wndWebNotice>().first();
  ASSERT_TRUE(PageShows(window->htmlMessage()));
  EXPECT_TRUE(window->htmlMessage()->toPlainText().contains("Now with more modes."));
  EXPECT_EQ(window->htmlMessage()->TemporaryPages().size(), 1);
}

TEST_F(WebNoticesTest, AcknowledgedAndIgnoredNoticesStaySilent) {
  struct Row {
    const char* acknowledged;
    const char* ignored;
    QByteArray uuid;
    bool shown;
  };
  // The stored entries are compared as numbers too. The gap in "5,,7" and the "x" each count as 0
  // and so silence id 0, and 12 silences 12.9. Id 21 is in neither list and opens.
  const Row rows[] = {
      {"3,17", "", "17", false}, {"", "8", "8", false},     {"5,,7", "", "0", false},
      {"3,17", "8", "21", true}, {"12", "", "12.9", false}, {"", "x", "0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QString("acknowledged %1, ignored %2, id %3")
                     .arg(row.acknowledged, row.ignored, row.uuid)
                     .toStdString());
    // Both lists are written anew for each row, which also removes the 21 that closing its window
    // adds.
    CorePreferences::SetPrefsValue(QStringLiteral("WebNoticesAcknowledged"),
                                   QString(row.acknowledged));
    CorePreferences::SetPrefsValue(QStringLiteral("WebNoticesIgnored"), QString(row.ignored));
    GlobalMethods::ClearDebugLog();
    EXPECT_EQ(CheckAnswered(NoticeReply(row.uuid, "x")).size(), row.shown ? 1 : 0);
    if (!row.shown) {
      EXPECT_EQ(DebugLines(), (QStringList{kHeaders, kPage}));
    }
    CloseAll();
  }
}

TEST_F(WebNoticesTest, ANoticeOnScreenIsNotOpenedTwiceButAnotherIdOpensBeside) {
  EXPECT_EQ(CheckAnswered(NoticeReply("42", "a")), QList<qint64>{42});
  GlobalMethods::ClearDebugLog();
  EXPECT_EQ(CheckAnswered(NoticeReply("42", "a")), QList<qint64>{42});
  // The showing line is logged although no second window opens: the test for a window already on
  // screen comes after it, unlike the test against the stored lists.
  EXPECT_EQ(DebugLines(), (QStringList{kHeaders, kPage, kShowing}));
  EXPECT_EQ(CheckAnswered(NoticeReply("43", "b")), (QList<qint64>{42, 43}));
}

TEST_F(WebNoticesTest, AFloodOfNoticesOpensOneWindowPerId) {
  // A thousand notices in one reply: only the first counts.
  QByteArray many = "<a>";
  for (int i = 1; i <= 1000; ++i)
    many += "<latestnotice><UUID>" + QByteArray::number(i) + "</UUID></latestnotice>";
  many += "</a>";
  EXPECT_EQ(CheckAnswered(many), QList<qint64>{1});
  // The same notice a thousand times over: still one window.
  for (int i = 0; i < 1000; ++i) CheckAnswered(NoticeReply("2", "again"));
  // The two windows are id 1 from the large reply, which was never closed, and id 2.
  EXPECT_EQ(Open<wndWebNotice>().size(), 2);
}

TEST_F(WebNoticesTest, ANoticeWithScriptsAndRemotePicturesFetchesNothing) {
  const QByteArray html =
      "<script>document.location='https://tracker.example/'</script>"
      "<img src=\"https://tracker.example/pixel.png\"><img src=\"http://plain.example/a.png\">"
      "<p>Read <a href=\"http://plain.example/\">this</a>.</p>";
  ASSERT_EQ(CheckAnswered(NoticeReply("9", html)).size(), 1);
  const wndWebNotice* window = Open<wndWebNotice>().first();
  ASSERT_TRUE(PageShows(window->htmlMessage()));
  EXPECT_TRUE(window->htmlMessage()->toPlainText().contains("Read this."));
  // The count is read after the page has been shown, so a picture or script address fetched while
  // loading would appear here as a second request.
  EXPECT_EQ(network->Requests().size(), 1) << "only the notice request itself";
  EXPECT_TRUE(browser->calls.isEmpty());
}

TEST_F(WebNoticesTest, TransferFailuresAreLoggedOnlyInDebuggingMode) {
  // The same failure runs twice, first with debugging mode off and then on. It comes before any
  // headers, so neither run logs the headers or page line.
  network->Script({.errorCode = 3, .errorMessage = "Host service.example not found"});
  CoreWhiteLabel::CheckForWebNotices();
  clock->Advance(0);
  EXPECT_TRUE(DebugLines().isEmpty());
  EXPECT_FALSE(CoreWhiteLabel::xWebNoticeChecker->LikelyBusy);

  GlobalMethods::CachedDebugMode = true;
  network->Script({.errorCode = 3, .errorMessage = "Host service.example not found"});
  CoreWhiteLabel::CheckForWebNotices();
  clock->Advance(0);
  EXPECT_EQ(DebugLines(),
            (QStringList{"WebNotices Error Code: 3",
                         "WebNotices Error Message: Host service.example not found"}));
  EXPECT_TRUE(Open<wndWebNotice>().isEmpty());
}

TEST_F(WebNoticesTest, AReplyOverTheNoticeLimitIsCutOffAndNothingIsShown) {
  GlobalMethods::CachedDebugMode = true;
  // One body is 1 MB, below the 4 MB limit, so the reply must keep repeating to pass it. With no
  // length announced, the excess shows only as the data arrives.
  network->Script({.body = QByteArray(1024 * 1024, ' '), .lengthUnknown = true, .endless = true});
  CoreWhiteLabel::CheckForWebNotices();
  clock->Advance(0);
  // The headers line is there but the page line is not: the transfer is aborted once and ends as
  // an error, so nothing reaches the parser.
  EXPECT_EQ(DebugLines(),
            (QStringList{kHeaders, "WebNotices Error Code: 1100",
                         "WebNotices Error Message: The reply is larger than the 4 MB this "
                         "request accepts."}));
  EXPECT_EQ(network->Requests()[0].aborts, 1);
  EXPECT_FALSE(CoreWhiteLabel::xWebNoticeChecker->LikelyBusy);
}

TEST_F(WebNoticesTest, ALargeReplyIsReadOffTheMainThreadAndItsNoticeShownAfter) {
  // Just over 3 MB stays under the 4 MB limit, so the transfer succeeds, yet it is large enough to
  // be read in the background. CheckAnswered would not fit here, as it looks for windows straight
  // after advancing the clock.
  QByteArray html = "<h2>Long notice</h2>";
  while (html.size() < 3 * 1024 * 1024) html += "<p>Line of the notice.</p>";
  network->Script({.body = NoticeReply("77", html)});
  CoreWhiteLabel::CheckForWebNotices();
  clock->Advance(0);
  // The reply is being read: the checker is busy and nothing shows yet.
  EXPECT_TRUE(CoreWhiteLabel::xWebNoticeChecker->LikelyBusy);
  EXPECT_TRUE(Open<wndWebNotice>().isEmpty());
  // The simulated clock does not drive the reading thread, so this waits in real time. The window
  // is already open when LikelyBusy turns false.
  ASSERT_TRUE(
      QTest::qWaitFor([] { return !CoreWhiteLabel::xWebNoticeChecker->LikelyBusy; }, 60'000));
  const QList<wndWebNotice*> shown = Open<wndWebNotice>();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->ThisUUID, 77);
  ASSERT_TRUE(PageShows(shown[0]->htmlMessage()));
  const QString text = shown[0]->htmlMessage()->toPlainText();
  EXPECT_TRUE(text.startsWith("Long notice"));
  // The viewer shows the beginning and ends with this sentence instead of laying out all 3 MB.
  EXPECT_TRUE(text.contains("The rest of this page is too long to be shown here."));
  EXPECT_EQ(DebugLines(), (QStringList{kHeaders, kPage, kShowing}));
}

}  // namespace
