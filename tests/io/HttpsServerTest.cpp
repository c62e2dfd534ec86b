// The HTTP socket over the real connection service against a local HTTPS
// server whose CA only this test's client trusts.
#include "io/NetworkTestSupport.h"
#include "support/ContentCodings.h"
#include "support/LocalHttpsServer.h"

namespace {

using HttpsServerTest = RealNetworkTest;

QByteArray Coded(const QByteArray& coding, const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: " + coding +
         "\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(HttpsServerTest, AGetReachesTheServerAsSentAndItsReplyComesBack) {
  RecordingSocket socket;
  socket.Get(server->Url("/feed/check.php?v=6.0.2&name=a%20b"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  ASSERT_EQ(server->requests.size(), 1);
  const QByteArray request = server->requests[0];
  EXPECT_TRUE(request.startsWith("GET /feed/check.php?v=6.0.2&name=a%20b HTTP/1.1\r\n"))
      << request.constData();
  EXPECT_TRUE(
      request.contains(QString("\r\nHost: 127.0.0.1:%1\r\n").arg(server->Port()).toLatin1()));
  EXPECT_TRUE(request.endsWith("\r\n\r\n"));
  EXPECT_EQ(socket.events.last(),
            "Content 200 " + server->Url("/feed/check.php?v=6.0.2&name=a%20b") + " <ok/>");
  EXPECT_FALSE(socket.LikelyBusy);
}

TEST_F(HttpsServerTest, APostedFormBodyArrivesByteForByte) {
  RecordingSocket socket;
  DictionaryRef form = NewDictionary();
  form->SetValue("email", "ann@example.org");
  form->SetValue("report", QString::fromUtf8("Line 1\nLine 2 & \u00e9=\u2713"));
  socket.SetFormData(form);
  socket.Post(server->Url("/report.php"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  ASSERT_EQ(server->requests.size(), 1);
  const QByteArray body =
      "email=ann%40example.org&report=Line%201%0ALine%202%20%26%20%C3%A9%3D%E2%9C%93";
  const QByteArray request = server->requests[0];
  EXPECT_TRUE(request.startsWith("POST /report.php HTTP/1.1\r\n"));
  EXPECT_TRUE(request.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
  EXPECT_TRUE(request.endsWith("\r\n\r\n" + body)) << request.constData();
  EXPECT_EQ(socket.events.last(), "Content 200 " + server->Url("/report.php") + " <ok/>");
}

TEST_F(HttpsServerTest, TheSynchronousGetWaitsForTheServersReply) {
  RecordingSocket socket;
  EXPECT_EQ(socket.Get(server->Url("/sync"), 30), "<ok/>");
  EXPECT_EQ(server->requests.size(), 1);
}

// A tray program checks twice a day: between checks it keeps no manager,
// thread or connection of the network, and the next check makes them again.
TEST_F(HttpsServerTest, AFinishedRequestLetsTheNetworkGoAndTheNextOneMakesItAgain) {
  auto& service = dynamic_cast<QtConnectionService&>(Platform::connectionService());
  int released = 0;
  service.SetReleasedHandler([&] { ++released; });
  int requests = 0;
  for (const char* path : {"/first", "/second"}) {
    SCOPED_TRACE(path);
    RecordingSocket socket;
    socket.Get(server->Url(path));
    ++requests;
    // One release per request: each made a manager of its own.
    EXPECT_EQ(released, requests - 1) << "the manager stands while the request runs";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Ended(socket) && released == requests; }, kNetworkWaitMs));
    EXPECT_EQ(socket.events.last(), "Content 200 " + server->Url(path) + " <ok/>");
  }
  EXPECT_EQ(released, 2);
  EXPECT_EQ(server->requests.size(), 2);
}

TEST_F(HttpsServerTest, AnyHttpStatusIsAReplyNotAFailure) {
  server->response = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone";
  RecordingSocket socket;
  socket.Get(server->Url("/missing"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  EXPECT_EQ(socket.events.last(), "Content 404 " + server->Url("/missing") + " gone");
}

TEST_F(HttpsServerTest, TheOwnerAnswersAnAuthenticationRequest) {
  server->respond = [](const QByteArray& request) -> QByteArray {
    // "ann:s3cret-pass" in Basic form.
    if (request.contains("\r\nAuthorization: Basic YW5uOnMzY3JldC1wYXNz\r\n"))
      return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nin";
    return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"updates\"\r\n"
           "Content-Length: 3\r\nConnection: close\r\n\r\nout";
  };
  RecordingSocket socket;
  socket.Get(server->Url("/private"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  EXPECT_EQ(socket.events.filter("Authentication").size(), 1);
  EXPECT_EQ(socket.events.first(), "Authentication updates");
  EXPECT_EQ(socket.events.last(), "Content 200 " + server->Url("/private") + " in");
  for (const QString& line : DebugLines()) EXPECT_FALSE(line.contains("s3cret-pass"));
}

TEST_F(HttpsServerTest, ACertificateFromAnUntrustedCAFailsWithTheErrorEvent) {
  const TestCertificates& made = TestCertificates::Get();
  LocalHttpsServer stranger(made.strangerServer, made.strangerKey);
  ASSERT_TRUE(stranger.Listening());
  RecordingSocket socket;
  QString url = stranger.Url("/feed");
  url.replace("https://", "https://ann:s3cret-pass@");
  socket.Get(url);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  ASSERT_EQ(socket.events.size(), 1) << socket.events.join("\n").toStdString();
  EXPECT_TRUE(socket.events[0].startsWith("Error 6 ")) << socket.events[0];
  EXPECT_FALSE(socket.events[0].contains("s3cret-pass"));
  EXPECT_TRUE(stranger.requests.isEmpty()) << "nothing is sent before the server is trusted";
  EXPECT_FALSE(socket.LikelyBusy);
}

TEST_F(HttpsServerTest, AServerThatNeverAnswersHitsTheTimeout) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  server->mode = LocalHttpsServer::Mode::Silent;
  RecordingSocket socket;
  socket.Get(server->Url("/slow"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests.size() == 1; }, kNetworkWaitMs));
  clock.Advance(59999);
  EXPECT_TRUE(socket.events.isEmpty());
  clock.Advance(1);
  EXPECT_EQ(socket.events, QStringList{"Error 4 The request timed out. busy=0"});
}

// The exit releases the network before the last holders of connections.
TEST_F(HttpsServerTest, ARunningRequestOutlivesTheServiceThatStartedIt) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  server->mode = LocalHttpsServer::Mode::Silent;
  auto socket = std::make_unique<RecordingSocket>();
  socket->Get(server->Url("/slow"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests.size() == 1; }, kNetworkWaitMs));
  Platform::SetConnectionService(std::make_unique<SimulatedConnectionService>());
  socket->CloseTQR();
  clock.Advance(60'000);  // its timeout went with it
  QCoreApplication::processEvents();
  EXPECT_TRUE(socket->events.isEmpty()) << socket->events.join('\n');
  socket.reset();
}

TEST_F(HttpsServerTest, ARedirectToHttpIsRefused) {
  server->response = QString(
                         "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:%1/plain\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n")
                         .arg(server->Port())
                         .toLatin1();
  RecordingSocket socket;
  socket.Get(server->Url("/moved"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  // The 302's own headers may be announced; its target is never requested.
  EXPECT_TRUE(socket.events.last().startsWith("Error 11 ")) << socket.events.last();
  EXPECT_TRUE(socket.events.filter("Content").isEmpty());
  EXPECT_EQ(server->requests.size(), 1);
}

TEST_F(HttpsServerTest, AServerClosingMidBodyIsAFailure) {
  server->response = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<feed><item>";
  RecordingSocket socket;
  socket.Get(server->Url("/cut"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  EXPECT_TRUE(socket.events.last().startsWith("Error ")) << socket.events.join("\n").toStdString();
  EXPECT_FALSE(socket.LikelyBusy);
}

TEST_F(HttpsServerTest, AReplyThatNeverEndsIsCutAtItsLimitAndLetGo) {
  server->mode = LocalHttpsServer::Mode::Endless;
  RecordingSocket socket;
  socket.SetReplyLimit(2 * 1024 * 1024);
  socket.Get(server->Url("/endless"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  EXPECT_EQ(socket.events.last(),
            "Error 1100 The reply is larger than the 2 MB this request accepts. busy=0");
  // Its length unknown, progress says so.
  const QStringList received = socket.events.filter(QRegularExpression("^Received "));
  ASSERT_FALSE(received.isEmpty());
  for (const QString& event : received) EXPECT_EQ(event.split(' ')[2], "-1") << event;
  // The connection was hung up, not left to stall.
  EXPECT_TRUE(QTest::qWaitFor([&] { return server->disconnects == 1; }, kNetworkWaitMs));
}

// We say which codings we read, and unpack them ourselves: progress counts
// the unpacked bytes, with no total, as the header's length is the packed one.
TEST_F(HttpsServerTest, ACompressedReplyArrivesUnpacked) {
  QByteArray feed = "<feed>";
  for (int n = 0; n < 3000; ++n) feed += "<item>" + QByteArray::number(n) + "</item>";
  feed += "</feed>";
  for (const char* coding : {"gzip", "deflate", "raw"}) {
    SCOPED_TRACE(coding);
    const QByteArray header = qstrcmp(coding, "raw") == 0 ? "deflate" : coding;
    server->response = Coded(header, ContentCodings::Compressed(feed, coding));
    RecordingSocket socket;
    socket.Get(server->Url("/feed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
    EXPECT_EQ(socket.events.last(), "Content 200 " + server->Url("/feed") + " " + feed);
    EXPECT_TRUE(server->requests.last().contains("\r\nAccept-Encoding: gzip, deflate\r\n"))
        << server->requests.last().constData();
    const QStringList received = socket.events.filter(QRegularExpression("^Received "));
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last().split(' ')[1], QString::number(feed.size()));
    for (const QString& event : received) EXPECT_EQ(event.split(' ')[2], "-1");
  }
}

// Eight megabytes that unpack to eight gigabytes: the transfer ends with the
// size failure as soon as the unpacked bytes pass the limit, long before the
// server has sent the rest, and the owner never gets more than the limit.
TEST_F(HttpsServerTest, ACompressedBombIsCutAsSoonAsItUnpacksPastTheLimit) {
  Scheduler::UseManualClock();  // no timeout can end it
  constexpr qint64 kLimit = 1024 * 1024;
  server->piece = 16 * 1024;
  for (const char* coding : {"gzip", "deflate"}) {
    SCOPED_TRACE(coding);
    server->response = Coded(coding, ContentCodings::ZeroBomb(coding, 8192));
    const int disconnects = server->disconnects;
    RecordingSocket socket;
    socket.SetReplyLimit(kLimit);
    socket.Get(server->Url("/bomb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
    EXPECT_EQ(socket.events.last(),
              "Error 1100 The reply is larger than the 1 MB this request accepts. busy=0");
    for (const QString& event : socket.events.filter(QRegularExpression("^Received ")))
      EXPECT_LE(event.split(' ')[1].toLongLong(), kLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->disconnects > disconnects; }, kNetworkWaitMs));
    EXPECT_GT(server->unsent, 0) << "the whole bomb was read";
  }
}

// A reply that cannot be unpacked is one that cannot be read, not an empty
// or half reply.
TEST_F(HttpsServerTest, AReplyThatCannotBeUnpackedFailsAsUnreadable) {
  const QByteArray gzip = ContentCodings::Compressed("<feed>ok</feed>", "gzip");
  QByteArray badCheck = gzip;
  badCheck[badCheck.size() - 8] = char(badCheck[badCheck.size() - 8] ^ 0x55);
  const std::pair<QByteArray, QByteArray> rows[] = {
      {"gzip", badCheck},
      {"gzip", gzip.left(gzip.size() - 5)},
      {"gzip", "<feed>ok</feed>"},
      {"br", "<feed>ok</feed>"},
  };
  for (const auto& [coding, body] : rows) {
    SCOPED_TRACE(body.toHex().constData());
    server->response = Coded(coding, body);
    RecordingSocket socket;
    socket.Get(server->Url("/damaged"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
    EXPECT_TRUE(socket.events.last().startsWith("Error 399 The reply cannot be read: "))
        << socket.events.join('\n');
  }
}

}  // namespace
