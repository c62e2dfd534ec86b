#pragma once
// The program's URL connection: one HTTPS request at a time over the
// installed connection service, with its reply, progress and failure raised
// as events on the main thread. A request that runs longer than its timeout
// (counted from its start, however steadily data arrives) is cancelled and
// fails; the timeout runs on the scheduler's clock. A reply larger than the
// connection's reply limit is cancelled as soon as it is known to be, and
// fails; nothing of it is kept.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

#include "base/RuntimeException.h"
#include "foundation/EncodedText.h"
#include "io/FolderItem.h"
#include "platform/network/ConnectionService.h"

// A failed transfer; the error number is the connection service's code.
class NetworkException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString ClassName() const override { return QStringLiteral("NetworkException"); }
};

// The body labelled with the charset its content type names (none when it
// names none or one we do not know). Pure: bytes in, text out.
EncodedText ReplyContent(const QByteArray& body, const QByteArray& contentType);

class UrlConnection : protected ConnectionListener {
 public:
  static constexpr int kTimeoutError = 4;  // QNetworkReply::TimeoutError
  static constexpr int kReplyTooLargeError = kReplyTooLargeCode;
  // A reply to a form or a short question is a line or a page of text.
  static constexpr qint64 kDefaultReplyLimit = 1024 * 1024;

  UrlConnection() = default;
  // Disconnects a request that is still running.
  ~UrlConnection() override;
  UrlConnection(const UrlConnection&) = delete;
  UrlConnection& operator=(const UrlConnection&) = delete;

  // Starts a request; ContentReceived or Error follows. timeoutSeconds 0 or
  // less waits without limit. Raises UnsupportedOperationException when a
  // request is still running or the service refuses the address.
  void Send(const QString& method, const QString& url, int timeoutSeconds = 60);
  // The same, with the reply body written into the file and FileReceived in
  // place of ContentReceived. Raises IOException when the file cannot be
  // written.
  void Send(const QString& method, const QString& url, const FolderItem& file,
            int timeoutSeconds = 60);
  // Waits for the reply, running the event loop, and returns its body; no
  // ContentReceived or Error event. Raises UnsupportedOperationException as
  // Send does and IOException when the transfer fails or times out.
  EncodedText SendSync(const QString& method, const QString& url, int timeoutSeconds = 60);

  // The body and its content type, sent with every later request.
  void SetRequestContent(const QByteArray& content, const QByteArray& contentType);
  void RequestHeader(const QByteArray& name, const QByteArray& value);
  // Off: a redirect reply is delivered as the reply, its target never asked.
  void SetFollowRedirects(bool follow) { mFollowRedirects = follow; }
  // Cancels the running request; it raises no further event.
  void Disconnect();
  bool IsRunning() const { return mTransfer != nullptr; }
  // The most bytes a reply may have; a larger one fails with
  // kReplyTooLargeError. Applies from the next request on.
  void SetReplyLimit(qint64 bytes) { mReplyLimit = bytes; }
  qint64 ReplyLimit() const { return mReplyLimit; }
  // The reason phrase of the last reply's status line ("Not Found"), as the
  // server sent it; empty where it had none (as in HTTP/2).
  const QString& ReplyPhrase() const { return mReplyPhrase; }

 protected:
  // The connection's events; each does nothing unless overridden.
  virtual void Error(const RuntimeException& error);
  virtual void HeadersReceived(const QString& url, int status);
  virtual bool AuthenticationRequested(const QString& realm, QString& name, QString& password);
  virtual void SendingProgressed(qint64 bytesSent, qint64 bytesLeft);
  virtual void ReceivingProgressed(qint64 bytesReceived, qint64 totalBytes,
                                   const QByteArray& newData);
  virtual void ContentReceived(const QString& url, int status, const EncodedText& content);
  virtual void FileReceived(const QString& url, int status, const FolderItem& file);

 private:
  void Start(const QString& method, const QString& url, int timeoutSeconds);
  void Finish();
  void ConnectionHeaders(const QUrl& url, int status) override;
  bool ConnectionAuthentication(const QString& realm, QString& user, QString& password) override;
  void ConnectionSendProgress(qint64 sent, qint64 left) override;
  void ConnectionReceiveProgress(qint64 received, qint64 total, const QByteArray& data) override;
  void ConnectionFinished(const QUrl& url, int status, const QString& phrase,
                          const QByteArray& body, const QByteArray& contentType) override;
  void ConnectionFailed(int code, const QString& message) override;

  std::unique_ptr<ConnectionTransfer> mTransfer;
  QList<std::pair<QByteArray, QByteArray>> mHeaders;
  QByteArray mContent;
  QByteArray mContentType;
  bool mFollowRedirects = true;
  qint64 mReplyLimit = kDefaultReplyLimit;
  FolderItem mFile;
  QString mReplyPhrase;
  // Set while SendSync waits: where its outcome goes instead of the events.
  struct SyncOutcome* mSync = nullptr;
};
