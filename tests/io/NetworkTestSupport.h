#pragma once
// A socket whose every event is written down, and a fixture that installs
// the simulated connection service on the manual clock.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <ostream>

#include "base/Scheduler.h"
#include "io/HTTPSocketTQR.h"
#include "io/IoTestSupport.h"
#include "platform/network/ConnectionService.h"
#include "platform/network/module/QtNetworkTransport.h"
#include "support/LocalHttpsServer.h"

// Failure messages quote texts.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
  return out << text.toStdString();
}

// Each event as one line: "Error 4 The request timed out.", "Content 200 <body>".
struct RecordingSocket : HTTPSocketTQR {
  QStringList events;
  QString user = "ann";
  QString password = "s3cret-pass";

  RecordingSocket() {
    Events.Error = [this](const RuntimeException& e) {
      events << QString("Error %1 %2 busy=%3")
                    .arg(e.ErrorNumber())
                    .arg(e.Message())
                    .arg(LikelyBusy ? "1" : "0");
    };
    Events.HeadersReceived = [this](const QString& url, int status) {
      events << QString("Headers %1 %2").arg(status).arg(url);
    };
    Events.AuthenticationRequested = [this](const QString& realm, QString& name, QString& pass) {
      events << "Authentication " + realm;
      name = user;
      pass = password;
      return true;
    };
    Events.SendingProgressed = [this](qint64 sent, qint64 left) {
      events << QString("Sent %1 %2").arg(sent).arg(left);
    };
    Events.ReceivingProgressed = [this](qint64 received, qint64 total, const QByteArray& data) {
      events << QString("Received %1 %2 %3").arg(received).arg(total).arg(data.toHex().constData());
    };
    Events.ContentReceived = [this](const QString& url, int status, const QString& content) {
      events << QString("Content %1 %2 %3").arg(status).arg(url, content);
    };
    Events.FileReceived = [this](const QString& url, int status, const FolderItem& file) {
      events << QString("File %1 %2 %3").arg(status).arg(url, file.Name());
    };
  }
};

// How long a test waits for a request to end: a first TLS handshake on a
// busy machine takes seconds.
inline constexpr int kNetworkWaitMs = 10000;

// TLS settings that trust only the test CA.
inline QSslConfiguration TrustingTestCa() {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates({TestCertificates::Get().ca});
  return tls;
}

// The real connection service over Qt's network code, linked in, trusting
// only the test CA.
inline std::unique_ptr<QtConnectionService> TestCaConnections() {
  return std::make_unique<QtConnectionService>(
      std::make_unique<QtNetworkTransport>(TrustingTestCa()));
}

// A local HTTPS server with a certificate the test CA signed.
inline void StartTestServer(std::unique_ptr<LocalHttpsServer>& server) {
  const TestCertificates& made = TestCertificates::Get();
  ASSERT_TRUE(made.error.isEmpty()) << made.error.toStdString();
  server = std::make_unique<LocalHttpsServer>(made.server, made.serverKey);
  ASSERT_TRUE(server->Listening());
}

class SimulatedNetworkTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    clock = &Scheduler::UseManualClock();
    auto service = std::make_unique<SimulatedConnectionService>();
    Service = service.get();
    Platform::SetConnectionService(std::move(service));
  }

  Scheduler::ManualClock* clock = nullptr;
  SimulatedConnectionService* Service = nullptr;
};

// The real connection service, trusting only the test CA, and a local HTTPS
// server with a certificate that CA signed.
class RealNetworkTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartTestServer(server));
    // A service of its own per test: the manager caches connections per port.
    Platform::SetConnectionService(TestCaConnections());
  }
  void TearDown() override {
    Platform::SetConnectionService(std::make_unique<SimulatedConnectionService>());
    Scheduler::UseSystemClock();
    IoTest::TearDown();
  }

  // The events up to and including the first reply or failure.
  static bool Ended(const RecordingSocket& socket) {
    return !socket.events.filter(QRegularExpression("^(Content|File|Error) ")).isEmpty();
  }

  std::unique_ptr<LocalHttpsServer> server;
};
