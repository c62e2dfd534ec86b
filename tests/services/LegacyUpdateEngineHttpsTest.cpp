// The update check over the real connection service against a local HTTPS
// server: requests for the maker's service are sent to it instead.
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include "app/CoreBasicUI.h"
#include "io/NetworkTestSupport.h"
#include "services/LegacyUpdateEngine.h"
#include "services/LocalServiceRedirect.h"
#include "services/ServicesTestSupport.h"
#include "services/wndUpdateAvailable.h"
#include "support/ContentCodings.h"
#include "support/LocalHttpsServer.h"

namespace {

// Content-Length is counted from the body in bytes, so a cut-off or malformed feed is still a
// complete HTTP reply: such a case fails in the XML reader, not in the transport.
QByteArray Answer(const QByteArray& status, const QByteArray& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The notes are escaped HTML, so the XML reader sees their markup as plain text rather than as
// child elements of the feed.
QByteArray Feed(const QByteArray& version) {
  return "<?xml version=\"1.0\"?><feed><lumetra><version>" + version +
         "</version><macpath>https://downloads.example/l.dmg</macpath>"
         "<releasenotes>&lt;p&gt;Sharper text&lt;/p&gt;</releasenotes></lumetra></feed>";
}

// Records each text and, as the program's own box does, runs a loop of its
// own until the user answers a moment later.
class ModalBox : public RecordingPlainMessageBox {
 public:
  // The text is recorded before the loop starts, so a test can read it while the box is still
  // open. The loop runs 200 ms of real time, in which pending events and deferred deletions go
  // ahead beneath the caller.
  void Show(const QString& text) override {
    RecordingPlainMessageBox::Show(text);
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

// Swaps in a real connection service and an HTTPS server with test certificates. Each test sets
// the server's reply or mode, runs Check() and reads the stored outcome and the boxes.
class LegacyUpdateEngineHttpsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    const TestCertificates& made = TestCertificates::Get();
    ASSERT_TRUE(made.error.isEmpty()) << made.error.toStdString();
    Serve(made.server, made.serverKey);
    // Real sockets answer in real time, so the scheduler has to follow the system clock; the
    // timeout test switches to a manual one itself.
    Scheduler::UseSystemClock();
    CoreBasicUI::xUpdateChecker = std::make_shared<LegacyUpdateEngine>();
  }
  // The engine goes first and the server last, so the server is still there while the engine and
  // the fixture let go of their connections.
  void TearDown() override {
    CoreBasicUI::xUpdateChecker.reset();
    ServicesTest::TearDown();
    server.reset();
  }
  // Can be called again within a test: the new server takes the old one's place, and a new service
  // is built for the new server's port.
  void Serve(const QSslCertificate& certificate, const QSslKey& key) {
    server = std::make_unique<LocalHttpsServer>(certificate, key);
    ASSERT_TRUE(server->Listening());
    auto service = std::make_unique<ToLocalServer>(TrustingTestCa(), server->Port());
    // The pointer is taken before the move, after which Platform owns the service.
    redirect = service.get();
    Platform::SetConnectionService(std::move(service));
  }

  // One interactive check, waited for until its reply has been handled.
  void Check() {
    // The false asks for a check that is not silent, so its result may be shown to the user.
    CoreBasicUI::ShowCheckForUpdates(QString(), false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !CoreBasicUI::xUpdateChecker->LikelyBusy; }, kNetworkWaitMs));
  }
  QStringList Boxes() const { return platform->messageBox->Shown(); }

  std::unique_ptr<LocalHttpsServer> server;
  // Not owned: valid until another connection service is set.
  ToLocalServer* redirect = nullptr;
};

TEST_F(LegacyUpdateEngineHttpsTest, ANewerVersionOpensOneUpdateWindow) {
  server->response = Answer("200 OK", Feed("6.3.0"));
  Check();
  // Stops the test here when no request came, because the next lines index the first one.
  ASSERT_EQ(server->requests.size(), 1);
  // The version sent is the installed one, 6.0.2. Values are percent-encoded (a space as %20, the
  // slash in GNU/Linux as %2F), and rnam is sent even though it is empty.
  EXPECT_TRUE(server->requests[0].startsWith(
      "GET /postback/versioncheck.php?fullappname=Lumetra%206&appversion=6.0.2&"
      "sysplatform=Debian%20GNU%2FLinux&sysversion=12.4.0&rnam=&type=normal HTTP/1.1\r\n"))
      << server->requests[0].constData();
  EXPECT_EQ(redirect->sent[0].scheme(), "https");
  // A newer version is told by the window alone, with no box beside it.
  EXPECT_TRUE(Boxes().isEmpty());
  const QList<wndUpdateAvailable*> shown = Open<wndUpdateAvailable>();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->lblWhatsNew()->text(), "What's new in version 6.3.0:");
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "An update to version 6.3.0 is available.");
}

TEST_F(LegacyUpdateEngineHttpsTest, EachReplyGivesThePartsMessage) {
  // The installed copy is 6.0.2, so 5.9 is older. The 404 page is well-formed markup without a
  // lumetra element, so it is read as a feed that lacks the product. The last body, 8 MiB of
  // spaces and an x, is 8,388,609 bytes: still within the feed's limit, so it is parsed and fails
  // there.
  const std::pair<QByteArray, QString> cases[] = {
      {Answer("200 OK", Feed("6.0.2")), "No new software updates were available."},
      {Answer("200 OK", Feed("5.9")), "This copy is newer than posted on our site!"},
      {Answer("200 OK", "<feed><lumetra><version>6.1"), "Software Update XML could not be parsed."},
      {Answer("404 Not Found", "<html><body>Not here</body></html>"),
       "Software not found in Software Update XML feed."},
      {Answer("200 OK", QByteArray(8 * 1024 * 1024, ' ') + "x"),
       "Software Update XML could not be parsed."},
  };
  for (const auto& [response, outcome] : cases) {
    SCOPED_TRACE(outcome.toStdString());
    platform->messageBox->Clear();
    server->response = response;
    Check();
    EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), outcome);
    // A malformed feed is told by the XML reader first, then by the result.
    ASSERT_FALSE(Boxes().isEmpty());
    EXPECT_EQ(Boxes().last(), "Software Update check has been run.\n\n" + outcome);
    EXPECT_TRUE(Open<wndUpdateAvailable>().isEmpty());
  }
}

TEST_F(LegacyUpdateEngineHttpsTest, AnUntrustedCertificateIsAnErrorShownToTheUserWhoAsked) {
  const TestCertificates& made = TestCertificates::Get();
  // Replaces the server from SetUp with one whose certificate the client refuses.
  Serve(made.strangerServer, made.strangerKey);
  Check();
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "The update service could not be reached.");
  ASSERT_EQ(Boxes().size(), 1);
  EXPECT_TRUE(Boxes()[0].startsWith(
      "Lumetra could not check for updates.\n\nLumetra could not reach the update service: a "
      "secure connection could not be set up"))
      << Boxes()[0].toStdString();
  // The handshake fails before any HTTP is sent, so the server never sees a request.
  EXPECT_TRUE(server->requests.isEmpty());
}

TEST_F(LegacyUpdateEngineHttpsTest, AStalledServerEndsInTheTimeoutError) {
  // Set before the check starts, so that the check's timeout is counted on the manual clock.
  Scheduler::ManualClock& manual = Scheduler::UseManualClock();
  server->mode = LocalHttpsServer::Mode::Silent;
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  // The request travels over a real socket, so its arrival is waited for before the manual time is
  // moved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests.size() == 1; }, kNetworkWaitMs));
  // The limit is 60 seconds: at 59,000 ms the check is still busy, and the next 1,000 ms end it.
  manual.Advance(59'000);
  EXPECT_TRUE(CoreBasicUI::xUpdateChecker->LikelyBusy);
  manual.Advance(1'000);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !CoreBasicUI::xUpdateChecker->LikelyBusy; }, kNetworkWaitMs));
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "The update service could not be reached.");
  ASSERT_EQ(Boxes().size(), 1);
  EXPECT_TRUE(
      Boxes()[0].endsWith("the server did not answer in time. Check the network connection."))
      << Boxes()[0].toStdString();
}

// The box about a reply past the limit holds a loop of its own while the
// network lets the reply and its manager go; when it is answered nothing of
// them is used any more (the sanitized build tells), and the next check
// runs. At quit the engine and the network go right after the box.
TEST_F(LegacyUpdateEngineHttpsTest, TheBoxAboutAnOversizedReplyOutlivesTheReply) {
  auto box = std::make_unique<ModalBox>();
  // Platform owns the box after the move; this pointer is how the test reads it.
  ModalBox* shown = box.get();
  Platform::SetPlainMessageBox(std::move(box));
  // Quitting comes last because it destroys the engine that the other pass still needs.
  for (const bool quitting : {false, true}) {
    SCOPED_TRACE(quitting ? "at quit" : "running on");
    shown->Clear();
    // A limit of 256 KiB lets the endless reply go past it quickly.
    CoreBasicUI::xUpdateChecker->SetReplyLimit(256 * 1024);
    server->mode = LocalHttpsServer::Mode::Endless;
    Check();
    ASSERT_EQ(shown->Shown().size(), 1);
    EXPECT_TRUE(shown->Shown()[0].contains("far larger than expected")) << shown->Shown()[0];
    if (quitting) {
      CoreBasicUI::xUpdateChecker.reset();
      Platform::SetConnectionService(std::make_unique<SimulatedConnectionService>());
      // Runs the deletions still queued, so that a late use of the reply or its manager would
      // happen inside this test.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      break;
    }
    server->mode = LocalHttpsServer::Mode::Answer;
    server->response = Answer("200 OK", Feed("6.0.2"));
    Check();
    EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "No new software updates were available.");
  }
  // The fixture's own box was replaced above, so its pointer must not be used again.
  platform->messageBox = nullptr;
}

// Past the feed's limit, as sent or as unpacked: the user who asked is told
// the answer was far too large, and the next check works.
TEST_F(LegacyUpdateEngineHttpsTest, AnAnswerPastTheLimitIsToldAsFarTooLarge) {
  const auto coded = [](const QByteArray& coding) {
    // Content-Length below is the packed size: the reply is small as sent and goes past the limit
    // only while it is unpacked.
    const QByteArray bomb = ContentCodings::ZeroBomb(coding, 1024);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: " + coding +
           "\r\nContent-Length: " + QByteArray::number(bomb.size()) +
           "\r\nConnection: close\r\n\r\n" + bomb;
  };
  // The first row is 20,971,520 bytes and crosses the limit as sent; the two bombs cross it as
  // unpacked.
  const std::pair<const char*, QByteArray> rows[] = {
      {"20 MB", Answer("200 OK", QByteArray(20 * 1024 * 1024, ' '))},
      {"a gzip bomb", coded("gzip")},
      {"a deflate bomb", coded("deflate")},
  };
  for (const auto& [what, response] : rows) {
    SCOPED_TRACE(what);
    platform->messageBox->Clear();
    server->response = response;
    Check();
    EXPECT_EQ(Boxes(), QStringList{"Lumetra could not check for updates.\n\nLumetra reached the "
                                   "update service, but the server's answer was far larger than "
                                   "expected. Try again later."});
    EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"),
              "The update service's answer could not be used.");
    // The same engine takes an ordinary feed next, which shows that the cut-off reply left it
    // ready.
    server->response = Answer("200 OK", Feed("6.0.2"));
    Check();
    EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "No new software updates were available.");
  }
}

}  // namespace
