#pragma once
// A real HTTPS server on 127.0.0.1 for the network tests, with certificates
// made at test time by the openssl tool: a test CA and a server certificate
// it signed, and a second, untrusted CA with a server certificate of its own.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <functional>

struct TestCertificates {
  QSslCertificate ca;
  QSslCertificate server;
  QSslKey serverKey;
  // Signed by a CA no client trusts.
  QSslCertificate strangerServer;
  QSslKey strangerKey;
  QString error;  // why they could not be made; empty when they were

  // Made once per test run.
  static const TestCertificates& Get();
};

class LocalHttpsServer : public QObject {
 public:
  enum class Mode {
    Answer,   // sends response once the request is complete, then closes
    Silent,   // reads the request and never answers
    Endless,  // answers 200 with a chunked body that never ends
  };

  LocalHttpsServer(const QSslCertificate& certificate, const QSslKey& key);
  bool Listening() const { return mServer.isListening(); }
  quint16 Port() const { return mServer.serverPort(); }
  QString Url(const QString& path) const;

  Mode mode = Mode::Answer;
  QByteArray response =
      "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
      "Content-Length: 5\r\nConnection: close\r\n\r\n<ok/>";
  // When set, answers each request in place of response.
  std::function<QByteArray(const QByteArray& request)> respond;
  // When set, an answer goes out this many bytes at a time, each once the
  // last has left, so that a client hanging up early is seen.
  qsizetype piece = 0;
  // Bytes of the last answer still unsent when its connection closed.
  qint64 unsent = 0;
  // Every complete request as received, headers and body.
  QList<QByteArray> requests;
  int connections = 0;
  // Connections the client (or the server after answering) closed.
  int disconnects = 0;

 private:
  void Accept();
  QSslServer mServer;
};
