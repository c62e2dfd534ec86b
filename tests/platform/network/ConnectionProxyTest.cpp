// The HTTP proxy of the user's settings, over the real connection service:
// a small tunnelling proxy in front of a local HTTPS server.
#include <QTcpServer>
#include <QTcpSocket>

#include "io/NetworkTestSupport.h"

namespace {

// Answers CONNECT host:port by tunnelling bytes both ways; records each
// target it was asked for.
class TunnelProxy : public QObject {
 public:
  TunnelProxy() {
    // No port is named, so the system picks a free one, which Port() then reports to the tests.
    mServer.listen(QHostAddress::LocalHost);
    connect(&mServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* client = mServer.nextPendingConnection()) Serve(client);
    });
  }
  quint16 Port() const { return mServer.serverPort(); }
  QStringList targets;

 private:
  void Serve(QTcpSocket* client) {
    // On the heap because a request head may take several readyRead signals to arrive. It is freed
    // with the socket, which deletes itself once disconnected.
    auto* buffer = new QByteArray();
    connect(client, &QObject::destroyed, [buffer] { delete buffer; });
    connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
      // This handler stays connected after the tunnel opens. Without the return it would read the
      // bytes that the relay connected later has to pass upstream.
      if (client->property("tunnel").isValid()) return;
      buffer->append(client->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      // The head ends at a blank line; until that has arrived, the pieces are only collected.
      if (end < 0) return;
      const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
      if (words.size() < 2 || words[0] != "CONNECT") {
        client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
        client->disconnectFromHost();
        return;
      }
      // Noted before the upstream connection is tried, so a target counts even when its server
      // can't be reached or the client later rejects it.
      targets << QString::fromLatin1(words[1]);
      const QList<QByteArray> hostPort = words[1].split(':');
      // As a child of the client socket, the upstream socket is deleted along with it.
      auto* upstream = new QTcpSocket(client);
      client->setProperty("tunnel", true);
      // Whatever followed the blank line belongs to the tunnel, so it is kept for the server; the
      // 4 skips the two line ends.
      const QByteArray early = buffer->mid(end + 4);
      connect(upstream, &QTcpSocket::connected, client, [client, upstream, early] {
        // The reply has to go out before any relayed byte, since the client takes what follows it
        // as the server's own.
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!early.isEmpty()) upstream->write(early);
        connect(client, &QTcpSocket::readyRead, upstream,
                [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        // When either side closes, the other is closed too, after its pending writes have been
        // sent.
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
      });
      upstream->connectToHost(QString::fromLatin1(hostPort.value(0)), hostPort.value(1).toUShort());
    });
    // Deleted later, not at once, because the socket is still emitting this signal.
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
  }
  QTcpServer mServer;
};

// A usable setting yields its host and port with no reason given; any other, switched off
// included, yields a default HttpProxy and a reason.
TEST(ProxyForTest, OnlyAUsableSettingMakesAProxy) {
  struct Row {
    ProxySettings settings;
    bool proxied;
    const char* what;
  } rows[] = {
      {{true, "proxy.example", "3128"}, true, "host name and port"},
      {{true, "10.0.0.7", "1"}, true, "IP address, lowest port"},
      {{true, "::1", "65535"}, true, "IPv6 address, highest port"},
      {{false, "proxy.example", "3128"}, false, "switched off"},
      {{true, "", "3128"}, false, "no address"},
      {{true, "proxy with spaces", "3128"}, false, "spaces"},
      {{true, "http://proxy.example", "3128"}, false, "a URL is not a host"},
      {{true, "user@proxy.example", "3128"}, false, "no user part"},
      {{true, "proxy.example", "abc"}, false, "port abc"},
      {{true, "proxy.example", "0"}, false, "port 0"},
      {{true, "proxy.example", "70000"}, false, "port 70000"},
      {{true, "proxy.example", ""}, false, "no port"},
  };
  for (const Row& row : rows) {
    QString why;
    const HttpProxy proxy = ProxyFor(row.settings, &why);
    if (row.proxied) {
      EXPECT_EQ(proxy.host, row.settings.address) << row.what;
      EXPECT_EQ(QString::number(proxy.port), row.settings.port) << row.what;
      EXPECT_TRUE(why.isEmpty()) << row.what;
    } else {
      EXPECT_EQ(proxy, HttpProxy()) << row.what;
      EXPECT_FALSE(why.isEmpty()) << row.what;
    }
  }
}

class ConnectionProxyTest : public RealNetworkTest {
 protected:
  void SetUp() override {
    RealNetworkTest::SetUp();
    saved = Platform::proxySettings();
    // The function reads the member at each call, so a test can assign settings after SetUp. It
    // holds this fixture's address, so TearDown has to put the saved one back.
    Platform::proxySettings() = [this] { return settings; };
  }
  void TearDown() override {
    Platform::proxySettings() = saved;
    RealNetworkTest::TearDown();
  }
  QStringList ProxyLines() const {
    return GlobalMethods::DebugLog().filter(QRegularExpression("^Connections (go|use)"));
  }

  ProxySettings settings;
  std::function<ProxySettings()> saved;
  TunnelProxy proxy;
};

TEST_F(ConnectionProxyTest, RequestsGoThroughTheProxyWithTlsCheckedEndToEnd) {
  settings = {true, "127.0.0.1", QString::number(proxy.Port())};
  // The second round shows that an unchanged setting is not logged again.
  for (int i = 0; i < 2; ++i) {
    RecordingSocket socket;
    socket.Get(server->Url("/feed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
    EXPECT_EQ(socket.events.last(), "Content 200 " + server->Url("/feed") + " <ok/>");
  }
  EXPECT_EQ(server->requests.size(), 2);
  // The number of targets is left open, as two requests may share one tunnel.
  ASSERT_FALSE(proxy.targets.isEmpty());
  EXPECT_EQ(proxy.targets.first(), QString("127.0.0.1:%1").arg(server->Port()));
  EXPECT_EQ(
      ProxyLines(),
      QStringList{QString("Connections go through the HTTP proxy 127.0.0.1:%1").arg(proxy.Port())})
      << "one line for one setting";

  // A server the client does not trust stays refused behind the proxy.
  const TestCertificates& made = TestCertificates::Get();
  LocalHttpsServer stranger(made.strangerServer, made.strangerKey);
  RecordingSocket socket;
  socket.Get(stranger.Url("/feed"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
  EXPECT_TRUE(socket.events.last().startsWith("Error ")) << socket.events.last();
  // The tunnel was opened, as the target below shows, but the client gave up before sending a
  // request through it.
  EXPECT_TRUE(stranger.requests.isEmpty());
  EXPECT_EQ(proxy.targets.last(), QString("127.0.0.1:%1").arg(stranger.Port()));
}

TEST_F(ConnectionProxyTest, AnUnusableSettingConnectsDirectlyAndSaysWhyOnce) {
  // The address is right and the proxy is listening, but 70000 is above 65535, so only the port
  // rules it out.
  settings = {true, "127.0.0.1", "70000"};
  for (int i = 0; i < 2; ++i) {
    RecordingSocket socket;
    socket.Get(server->Url("/feed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(socket); }, kNetworkWaitMs));
    EXPECT_EQ(socket.events.last(), "Content 200 " + server->Url("/feed") + " <ok/>");
  }
  EXPECT_TRUE(proxy.targets.isEmpty());
  EXPECT_EQ(
      ProxyLines(),
      QStringList{"Connections use no proxy: the proxy port is not a number from 1 to 65535"});
}

}  // namespace
