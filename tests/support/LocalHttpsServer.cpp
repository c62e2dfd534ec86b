/*
 * Runs an HTTPS server on the loopback address for tests, with certificates made on the spot by
 * the openssl command. The certificates are generated once per process and shared through
 * TestCertificates::Get. Each accepted connection collects bytes until a request is complete,
 * records it, then answers according to the mode: not at all, without end, or with a set reply
 * sent whole or in pieces. Everything after the constructor is driven by socket signals, so an
 * event loop must be running.
 */
#include "support/LocalHttpsServer.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

namespace {

QString RunOpenssl(const QStringList& args, const QString& folder) {
  QProcess tool;
  tool.setWorkingDirectory(folder);
  tool.start(QStringLiteral("openssl"), args);
  // The wait also fails when the tool could not be started; the exit status and code are looked at
  // only once it has finished.
  if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit ||
      tool.exitCode() != 0)
    return QStringLiteral("openssl ") + args.join(' ') + ": " +
           QString::fromLocal8Bit(tool.readAllStandardError());
  return {};
}

// An unreadable file gives an empty array, which later yields a null certificate or key that Make
// reports.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A CA and a server certificate for 127.0.0.1 signed by it, under prefix.
QString MakeChain(const QString& folder, const QString& prefix) {
  // The elliptic-curve key type must match the QSsl::Ec used when Make reads the keys, and -nodes
  // leaves them unencrypted so no passphrase is needed.
  const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  QString failure =
      RunOpenssl(QStringList{"req", "-x509"} + ec +
                     QStringList{"-keyout", prefix + "-ca.key", "-out", prefix + "-ca.crt", "-days",
                                 "2", "-subj", "/CN=Lumetra " + prefix + " CA", "-addext",
                                 "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign,cRLSign"},
                 folder);
  if (!failure.isEmpty()) return failure;
  failure = RunOpenssl(QStringList{"req"} + ec +
                           QStringList{"-keyout", prefix + "-server.key", "-out",
                                       prefix + "-server.csr", "-subj", "/CN=127.0.0.1"},
                       folder);
  if (!failure.isEmpty()) return failure;
  // The extensions go to the signing step in a file, since openssl x509 does not copy them from
  // the request by default. The IP entry matches the host that Url puts in its addresses.
  QFile extensions(folder + "/" + prefix + "-ext.cnf");
  if (!extensions.open(QIODevice::WriteOnly)) return "cannot write the extensions";
  extensions.write(
      "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
      "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
  // Flushes the text to disk before the openssl process reads it.
  extensions.close();
  return RunOpenssl({"x509", "-req", "-in", prefix + "-server.csr", "-CA", prefix + "-ca.crt",
                     "-CAkey", prefix + "-ca.key", "-CAcreateserial", "-out",
                     prefix + "-server.crt", "-days", "2", "-extfile", prefix + "-ext.cnf"},
                    folder);
}

TestCertificates Make() {
  TestCertificates made;
  QTemporaryDir folder;
  if (!folder.isValid()) {
    made.error = "no temporary folder";
    return made;
  }
  // Two independent chains whose prefixes keep their files apart in the one folder. The second CA
  // is not kept, so a client that trusts only made.ca has no basis for accepting the stranger's
  // certificate.
  for (const char* prefix : {"test", "stranger"}) {
    made.error = MakeChain(folder.path(), prefix);
    if (!made.error.isEmpty()) return made;
  }
  auto certificate = [&](const QString& name) {
    return QSslCertificate(ReadFile(folder.filePath(name)), QSsl::Pem);
  };
  auto key = [&](const QString& name) {
    return QSslKey(ReadFile(folder.filePath(name)), QSsl::Ec, QSsl::Pem);
  };
  // Read into memory here because the temporary folder is deleted when this function returns.
  made.ca = certificate("test-ca.crt");
  made.server = certificate("test-server.crt");
  made.serverKey = key("test-server.key");
  made.strangerServer = certificate("stranger-server.crt");
  made.strangerKey = key("stranger-server.key");
  if (made.ca.isNull() || made.server.isNull() || made.serverKey.isNull() ||
      made.strangerServer.isNull() || made.strangerKey.isNull())
    made.error = "the certificates could not be read back";
  return made;
}

}  // namespace

const TestCertificates& TestCertificates::Get() {
  // Built on the first call and kept for the process, a failure included, so callers should look
  // at error before using the certificates.
  static const TestCertificates certificates = Make();
  return certificates;
}

LocalHttpsServer::LocalHttpsServer(const QSslCertificate& certificate, const QSslKey& key) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(certificate);
  tls.setPrivateKey(key);
  // Clients are not asked for a certificate of their own.
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  mServer.setSslConfiguration(tls);
  connect(&mServer, &QSslServer::pendingConnectionAvailable, this, &LocalHttpsServer::Accept);
  // Port 0 lets the system pick a free port, which Url then reports.
  mServer.listen(QHostAddress::LocalHost, 0);
}

QString LocalHttpsServer::Url(const QString& path) const {
  return QStringLiteral("https://127.0.0.1:%1%2").arg(Port()).arg(path);
}

void LocalHttpsServer::Accept() {
  // Several connections may be waiting by the time the signal is handled, so the queue is drained.
  while (QTcpSocket* next = mServer.nextPendingConnection()) {
    ++connections;
    auto* socket = static_cast<QSslSocket*>(next);
    // One buffer per connection, kept alive by the lambda that captures it, because a request may
    // arrive over several reads.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, this, [this] { ++disconnects; });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      qsizetype length = 0;
      for (const QByteArray& line : buffer->left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
          length = line.mid(15).trimmed().toLongLong();
      // A request is the headers, the four-byte blank-line marker and the body. With headers of
      // 100 bytes and a length of 20, nothing happens until 124 bytes are there. Without a
      // Content-Length the body counts as empty.
      if (buffer->size() < headerEnd + 4 + length) return;
      requests.append(buffer->left(headerEnd + 4 + length));
      // Bytes beyond this request stay in the buffer for the next read.
      buffer->remove(0, headerEnd + 4 + length);
      // The request is still recorded, and the connection stays open without a reply.
      if (mode == Mode::Silent) return;
      if (mode == Mode::Endless) {
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
            "Transfer-Encoding: chunked\r\n\r\n");
        // Another chunk each time the last one has gone out, until the
        // client hangs up.
        const auto more = [this, socket] {
          // Waiting for the previous chunk to drain keeps memory bounded however slowly the client
          // reads.
          if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState)
            return;
          const QByteArray chunk(64 * 1024, 'x');
          socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, this, more);
        more();
        return;
      }
      // The callback, when set, takes precedence over the fixed response and sees the request just
      // recorded.
      const QByteArray answer = respond ? respond(requests.last()) : response;
      if (piece <= 0) {
        socket->write(answer);
        // Closes only after the pending bytes have been written.
        socket->disconnectFromHost();
        return;
      }
      // Shared by the sending lambda and the disconnect handler, so both see the same progress.
      auto sent = std::make_shared<qsizetype>(0);
      const auto next = [this, socket, answer, sent] {
        if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState)
          return;
        if (*sent == answer.size()) return socket->disconnectFromHost();
        // With a piece of 1000 and an answer of 2500 bytes, this sends 1000, 1000 and 500, then
        // the next call hangs up.
        const qsizetype size = std::min(piece, answer.size() - *sent);
        socket->write(answer.sliced(*sent, size));
        *sent += size;
      };
      // Bytes never handed to the socket: a client leaving after the first 1000 of 2500 leaves
      // 1500, a finished answer 0.
      connect(socket, &QSslSocket::disconnected, this,
              [this, answer, sent] { unsent = answer.size() - *sent; });
      connect(socket, &QSslSocket::encryptedBytesWritten, this, next);
      // The first piece starts the chain; each later one follows from encryptedBytesWritten.
      next();
    });
  }
}
