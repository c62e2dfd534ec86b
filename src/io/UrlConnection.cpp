/*
 * Carries one request at a time from Start to its end. Send and SendSync prepare the request and
 * call Start, which passes it to the platform's connection service and sets a timer;
 * ConnectionFinished or ConnectionFailed then ends it and delivers the result. Where a reply goes
 * depends on shared state: with mSync set the waiting SendSync takes it, with mFile set the body
 * is written to that file, and otherwise ContentReceived gets it. A set mTransfer marks a running
 * request, and Start refuses a second one.
 */
#include "io/UrlConnection.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include "base/Scheduler.h"

namespace {

constexpr Scheduler::CallKey TimeoutKey(const UrlConnection* connection) {
  return {connection, "UrlConnection::Timeout"};
}

// The encoding named by a Content-Type value, or None when it names none or one not in the table.
// From text/html; charset="UTF-8" the second part is trimmed, its quotes are taken off and utf-8
// is looked up in lower case.
TextEncoding CharsetEncoding(const QByteArray& contentType) {
  static const std::pair<const char*, TextEncoding> kNames[] = {
      {"utf-8", TextEncoding::UTF8},
      {"utf8", TextEncoding::UTF8},
      {"utf-16", TextEncoding::UTF16},
      {"utf-16le", TextEncoding::UTF16LE},
      {"utf-16be", TextEncoding::UTF16BE},
      {"utf-32le", TextEncoding::UTF32LE},
      {"utf-32be", TextEncoding::UTF32BE},
      {"us-ascii", TextEncoding::ASCII},
      {"iso-8859-1", TextEncoding::Latin1},
      {"latin1", TextEncoding::Latin1},
      {"windows-1252", TextEncoding::Windows1252},
      {"macintosh", TextEncoding::MacRoman},
  };
  for (const QByteArray& part : contentType.split(';')) {
    QByteArray field = part.trimmed();
    if (!field.toLower().startsWith("charset=")) continue;
    QByteArray name = field.mid(8).trimmed().toLower();
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
      name = name.mid(1, name.size() - 2);
    for (const auto& [known, encoding] : kNames)
      if (name == known) return encoding;
  }
  return TextEncoding::None;
}

// "16 MB", "64 KB" or "100 bytes".
QString SizeText(qint64 bytes) {
  // Only exact multiples are shortened, so the size shown is exact: 65536 gives 64 KB, but 1536
  // stays 1536 bytes.
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
  if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KB").arg(bytes / 1024);
  return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

EncodedText ReplyContent(const QByteArray& body, const QByteArray& contentType) {
  return {body, CharsetEncoding(contentType)};
}

// Lives on SendSync's stack; the transfer's callbacks reach it through mSync and set done to end
// the wait.
struct SyncOutcome {
  bool done = false;
  bool failed = false;
  QString message;
  EncodedText body;
};

UrlConnection::~UrlConnection() {
  if (mTransfer) Disconnect();
}

void UrlConnection::SetRequestContent(const QByteArray& content, const QByteArray& contentType) {
  mContent = content;
  mContentType = contentType;
}

void UrlConnection::RequestHeader(const QByteArray& name, const QByteArray& value) {
  // Headers are added, not replaced, and stay for later requests on this connection.
  mHeaders.append({name, value});
}

void UrlConnection::Disconnect() {
  Scheduler::CancelCallLater(TimeoutKey(this));
  // mTransfer is emptied before Abort runs, so anything called from there already sees no running
  // request.
  if (std::unique_ptr<ConnectionTransfer> transfer = std::move(mTransfer)) transfer->Abort();
}

void UrlConnection::Start(const QString& method, const QString& url, int timeoutSeconds) {
  if (mTransfer)
    throw UnsupportedOperationException(
        QStringLiteral("A request is already running on this connection."));
  mReplyPhrase.clear();
  ConnectionRequest request;
  request.method = method.toLatin1();
  // Spaces and non-ASCII characters are sent percent-encoded.
  request.url = QUrl(url.trimmed(), QUrl::TolerantMode);
  request.headers = mHeaders;
  request.body = mContent;
  request.contentType = mContentType;
  request.followRedirects = mFollowRedirects;
  request.replyLimit = mReplyLimit;
  mTransfer = Platform::connectionService().Start(request, *this);
  // Zero or less means no time limit. The seconds are widened before the multiplication, which
  // would overflow an int from about 2.1 million seconds.
  if (timeoutSeconds > 0) {
    Scheduler::CallLater(qint64(timeoutSeconds) * 1000, TimeoutKey(this), [this] {
      if (!mTransfer) return;
      Disconnect();
      ConnectionFailed(kTimeoutError, QStringLiteral("The request timed out."));
    });
  }
}

void UrlConnection::Send(const QString& method, const QString& url, int timeoutSeconds) {
  mFile = FolderItem();
  Start(method, url, timeoutSeconds);
}

void UrlConnection::Send(const QString& method, const QString& url, const FolderItem& file,
                         int timeoutSeconds) {
  // Checked before mFile is set, so the running request keeps its own file.
  if (mTransfer)
    throw UnsupportedOperationException(
        QStringLiteral("A request is already running on this connection."));
  // Tested without touching the file: a request that fails leaves it as it was.
  const QFileInfo target(file.NativePath());
  const QFileInfo folder(target.absolutePath());
  const bool writable = file.IsNone()     ? false
                        : target.exists() ? target.isFile() && target.isWritable()
                                          : folder.isDir() && folder.isWritable();
  if (!writable)
    throw IOException(QStringLiteral("The reply cannot be written to ") + file.NativePath());
  mFile = file;
  Start(method, url, timeoutSeconds);
}

EncodedText UrlConnection::SendSync(const QString& method, const QString& url, int timeoutSeconds) {
  SyncOutcome outcome;
  mFile = FolderItem();
  Start(method, url, timeoutSeconds);
  mSync = &outcome;
  // The loop handles the program's other events while it waits, so other code can run before this
  // returns. A failure comes out as an IOException with the message alone, without the transport's
  // code.
  QEventLoop loop;
  while (!outcome.done) loop.processEvents(QEventLoop::WaitForMoreEvents);
  mSync = nullptr;
  if (outcome.failed) throw IOException(outcome.message);
  return outcome.body;
}

void UrlConnection::Finish() {
  Scheduler::CancelCallLater(TimeoutKey(this));
  mTransfer.reset();
}

void UrlConnection::ConnectionHeaders(const QUrl& url, int status) {
  HeadersReceived(url.toString(QUrl::FullyEncoded), status);
}

bool UrlConnection::ConnectionAuthentication(const QString& realm, QString& user,
                                             QString& password) {
  return AuthenticationRequested(realm, user, password);
}

void UrlConnection::ConnectionSendProgress(qint64 sent, qint64 left) {
  SendingProgressed(sent, left);
}

void UrlConnection::ConnectionReceiveProgress(qint64 received, qint64 total,
                                              const QByteArray& data) {
  // The announced total is tested too, so an oversized reply can be refused before it has arrived;
  // one exactly at the limit is accepted.
  if (received > mReplyLimit || total > mReplyLimit) {
    // Cancelling the transfer frees what it has gathered.
    Disconnect();
    ConnectionFailed(kReplyTooLargeError, QString());
    return;
  }
  ReceivingProgressed(received, total, data);
}

void UrlConnection::ConnectionFinished(const QUrl& url, int status, const QString& phrase,
                                       const QByteArray& body, const QByteArray& contentType) {
  // Finish comes before the handlers, so that a handler can start the next request on this
  // connection. The status is not judged here: an error status with a body is delivered like any
  // other.
  Finish();
  mReplyPhrase = phrase;
  if (mSync) {
    mSync->done = true;
    mSync->body = ReplyContent(body, contentType);
    return;
  }
  if (mFile.IsNone()) {
    ContentReceived(url.toString(QUrl::FullyEncoded), status, ReplyContent(body, contentType));
    return;
  }
  FolderItem file = std::exchange(mFile, FolderItem());
  QFile out(file.NativePath());
  // The target is truncated only now, with the whole body at hand. flush is needed because QFile
  // buffers: a full disk may show up only there.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(body) != body.size() ||
      !out.flush()) {
    Error(IOException(QStringLiteral("The reply cannot be written to ") + file.NativePath(),
                      int(out.error())));
    return;
  }
  out.close();
  FileReceived(url.toString(QUrl::FullyEncoded), status, file);
}

void UrlConnection::ConnectionFailed(int code, const QString& transportMessage) {
  Finish();
  const QString message =
      code == kReplyTooLargeError
          ? QStringLiteral("The reply is larger than the %1 this request accepts.")
                .arg(SizeText(mReplyLimit))
          : transportMessage;
  if (mSync) {
    mSync->done = true;
    mSync->failed = true;
    mSync->message = message;
    return;
  }
  mFile = FolderItem();
  Error(NetworkException(message, code));
}

void UrlConnection::Error(const RuntimeException&) {}
void UrlConnection::HeadersReceived(const QString&, int) {}
// false goes straight back to the transport, with user and password untouched.
bool UrlConnection::AuthenticationRequested(const QString&, QString&, QString&) { return false; }
void UrlConnection::SendingProgressed(qint64, qint64) {}
void UrlConnection::ReceivingProgressed(qint64, qint64, const QByteArray&) {}
void UrlConnection::ContentReceived(const QString&, int, const EncodedText&) {}
void UrlConnection::FileReceived(const QString&, int, const FolderItem&) {}
