// The web-notice check over the real connection service against a local
// HTTPS server: requests for the maker's service are sent to it instead.
#include <QRegularExpression>

#include "io/NetworkTestSupport.h"
#include "services/LocalServiceRedirect.h"
#include "services/ServicesTestSupport.h"
#include "services/WebNotices.h"
#include "services/wndWebNotice.h"
#include "support/LocalHttpsServer.h"
#include "support/ViewerPages.h"
#include "ui/controls/HTMLViewerTQR.h"

namespace {

// Puts one canned HTTP response on the server, runs a check and then looks at the raw request
// line, the notice windows, the stored ids and the debug log. The server, the redirecting service
// and the checker are set up afresh for each test, in that order, because the redirect needs the
// server's port. Checks within a test share windows, preferences and log, so later steps build on
// what earlier ones left behind.
QByteArray Answer(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class WebNoticesHttpsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartTestServer(server));
    auto service = std::make_unique<ToLocalServer>(TrustingTestCa(), server->Port());
    // The raw pointer is taken before the move, since Platform owns the service afterwards; the
    // test keeps it just to read which URLs were sent.
    redirect = service.get();
    Platform::SetConnectionService(std::move(service));
    // The real transfer's timeout runs on the system clock.
    Scheduler::UseSystemClock();
    CoreWhiteLabel::xWebNoticeChecker = std::make_shared<WebNotices>();
  }
  void TearDown() override {
    CoreWhiteLabel::xWebNoticeChecker.reset();
    ServicesTest::TearDown();
    server.reset();
  }

  // One check, waited for until its reply has been handled.
  void Check() {
    // The count is taken before the check starts. LikelyBusy alone would not do: it is also false
    // when a check was skipped, so the wait asks for a new request as well as an idle checker.
    const int before = server->requests.size();
    CoreWhiteLabel::CheckForWebNotices();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return server->requests.size() > before && !CoreWhiteLabel::xWebNoticeChecker->LikelyBusy;
        },
        kNetworkWaitMs));
  }

  std::unique_ptr<LocalHttpsServer> server;
  ToLocalServer* redirect = nullptr;
};

TEST_F(WebNoticesHttpsTest, ANoticeOpensOneWindowAndOnceIgnoredLaterChecksShowNothing) {
  server->response = Answer(
      "<?xml version=\"1.0\"?><notices><latestnotice><UUID>1207</UUID><message><![CDATA["
      "<h2>Scheduled maintenance</h2>]]></message></latestnotice></notices>");
  Check();
  EXPECT_TRUE(server->requests[0].startsWith(
      "GET /postback/checkannouncements.php?productsku=Lumetra%206&shortversion=6.0.2&"
      "osname=Debian%20GNU%2FLinux&osversion=12.4.0&rnam=&appstore=False&orbisto=False "
      "HTTP/1.1\r\n"))
      << server->requests[0].constData();
  EXPECT_EQ(redirect->sent[0].scheme(), "https");
  QList<wndWebNotice*> shown = Open<wndWebNotice>();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->ThisUUID, 1207);
  ASSERT_TRUE(PageShows(shown[0]->htmlMessage()));
  EXPECT_TRUE(shown[0]->htmlMessage()->toPlainText().contains("Scheduled maintenance"));

  Check();  // still on screen: not opened twice
  EXPECT_EQ(Open<wndWebNotice>().size(), 1);

  // Ignoring writes the id to both lists, the ignored and the acknowledged one.
  shown[0]->btnIgnore_Pressed();
  EXPECT_EQ(StoredText("WebNoticesIgnored"), "1207");
  EXPECT_EQ(StoredText("WebNoticesAcknowledged"), "1207");
  GlobalMethods::ClearDebugLog();
  Check();
  EXPECT_TRUE(Open<wndWebNotice>().isEmpty());
  // An ignored notice ends after the page line: no "Showing Notice..." follows, so the id is
  // looked up before that line is written.
  EXPECT_EQ(DebugLines(),
            (QStringList{"WebNotices.HeadersReceived()", "WebNotices.PageReceived()"}));
}

TEST_F(WebNoticesHttpsTest, AServerErrorPageIsSkippedWithItsLogLine) {
  // The body is exactly 9 bytes and breaks off inside a tag. The status 500 does not stop the
  // check; the page still goes to the XML parser and fails there.
  server->response =
      "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
      "<b>oops</";
  Check();
  EXPECT_TRUE(Open<wndWebNotice>().isEmpty());
  QStringList log = DebugLines();
  // The transport's line about its proxy is not the notice's.
  log.removeIf([](const QString& line) { return line.startsWith("Connections use"); });
  ASSERT_EQ(log.size(), 4) << log.join("\n").toStdString();
  EXPECT_EQ(log[1], "WebNotices.PageReceived()");
  EXPECT_TRUE(log[2].startsWith("The string could not be parsed as XML."));
  EXPECT_EQ(log[3], "WebNotices.PageReceived(); Web Notice XML could not be parsed.");
}

}  // namespace
