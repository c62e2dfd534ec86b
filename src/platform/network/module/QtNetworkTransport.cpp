#include "platform/network/module/QtNetworkTransport.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include "platform/network/module/ContentDecoder.h"

namespace {

// A reply that has an HTTP status is an answer, whatever the status; only
// transport and protocol failures are failures.
bool IsHttpAnswer(QNetworkReply::NetworkError error, const QVariant& status) {
  if (error == QNetworkReply::NoError) return true;
  if (!status.isValid()) return false;
  return (error >= QNetworkReply::ContentAccessDenied &&
          error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError &&
          error <= QNetworkReply::UnknownServerError);
}

// Qt's messages may quote the address; never with its user name or password.
QString SafeMessage(QString message, const QUrl& url) {
  QString safe = url.toDisplayString(QUrl::RemoveUserInfo);
  for (QUrl::FormattingOptions form :
       {QUrl::FormattingOptions(QUrl::PrettyDecoded), QUrl::FormattingOptions(QUrl::FullyEncoded)})
    message.replace(url.toString(form), safe);
  if (!url.password().isEmpty()) message.replace(url.password(), QStringLiteral("****"));
  return message;
}

// Watches one reply. Every listener call reaches the listener through the
// event loop, never from inside a signal of the reply: a listener may show a
// box with a loop of its own, abort, or destroy its transfer, and the reply
// must not be under it then. Deleted with deleteLater, as is the reply.
class QtTransfer : public QObject {
 public:
  QtTransfer(QNetworkAccessManager& manager, QNetworkReply* reply, const QUrl& url,
             qint64 replyLimit, ConnectionListener& listener, std::function<void()> ended)
      : mReply(reply),
        mUrl(url),
        mLimit(replyLimit),
        mListener(listener),
        mEnded(std::move(ended)) {
    // Qt reads no further ahead than this, however slowly the listener takes
    // the data: a reply that never ends cannot fill the memory behind it.
    reply->setReadBufferSize(kReadAhead);
    connect(reply, &QNetworkReply::metaDataChanged, this, &QtTransfer::OnMetaData);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
      if (total > 0)
        Post([this, sent, total] { mListener.ConnectionSendProgress(sent, total - sent); });
    });
    connect(reply, &QNetworkReply::readyRead, this, &QtTransfer::OnReadyRead);
    connect(reply, &QNetworkReply::finished, this, &QtTransfer::OnFinished);
    // Qt needs the credentials before the signal returns: the one call made
    // in place. Its owner answers from what it holds, without waiting.
    connect(&manager, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply* asking, QAuthenticator* authenticator) {
              if (asking != mReply || mAborted) return;
              QString user;
              QString password;
              if (mListener.ConnectionAuthentication(authenticator->realm(), user, password)) {
                authenticator->setUser(user);
                authenticator->setPassword(password);
              }
            });
  }
  ~QtTransfer() override { Abort(); }

  // Stops the reply; nothing more reaches the listener, also nothing queued.
  void Abort() {
    mAborted = true;
    LetReplyGo(true);
    End();
  }

 private:
  // The call runs from the event loop unless the transfer was aborted first.
  template <typename Call>
  void Post(Call call) {
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
          if (!mAborted) call();
        },
        Qt::QueuedConnection);
  }

  void LetReplyGo(bool abort) {
    if (!mReply) return;
    QNetworkReply* reply = mReply;
    mReply = nullptr;
    reply->disconnect(this);
    if (abort) reply->abort();
    reply->deleteLater();
  }

  void OnMetaData() {
    QVariant status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QVariant target = mReply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (mHeadersSent || !status.isValid() || target.isValid()) return;
    mHeadersSent = true;
    Post([this, url = mReply->url(), code = status.toInt()] {
      mListener.ConnectionHeaders(url, code);
    });
  }

  void OnReadyRead() {
    if (!mDecoder && !StartDecoding()) return;
    for (QByteArray raw = mReply->read(kReadAhead); !raw.isEmpty();
         raw = mReply->read(kReadAhead)) {
      QByteArray data;
      const ContentDecoder::Result result = mDecoder->Add(raw, data);
      if (!data.isEmpty()) {
        mBody.append(data);
        Post([this, received = qint64(mBody.size()), total = mTotal, data] {
          mListener.ConnectionReceiveProgress(received, total, data);
        });
      }
      if (result == ContentDecoder::Result::TooLarge) return Overflow();
      if (result == ContentDecoder::Result::Damaged) return Unreadable(mDecoder->Problem());
    }
  }

  // The reply's bytes are counted as they unpack; its length, when it says
  // one, is told only where nothing needs unpacking.
  bool StartDecoding() {
    const QByteArray coding = mReply->rawHeader("Content-Encoding");
    const std::optional<ContentDecoder::Coding> known = ContentDecoder::FromHeader(coding);
    if (!known) {
      Unreadable(QStringLiteral("it comes in a coding that was not asked for: ") +
                 QString::fromLatin1(coding.left(64)));
      return false;
    }
    mDecoder.emplace(*known, mLimit);
    const QVariant length = mReply->header(QNetworkRequest::ContentLengthHeader);
    mTotal =
        *known == ContentDecoder::Coding::Identity && length.isValid() ? length.toLongLong() : -1;
    return true;
  }

  // The reply goes at once; the listener hears of it after the progress
  // that passed the limit.
  void Overflow() {
    LetReplyGo(true);
    mBody.clear();
    End();
    Post([this] { Fail(kReplyTooLargeCode, QStringLiteral("The reply is too large.")); });
  }

  // A reply whose bytes cannot be unpacked fails as one that cannot be read.
  void Unreadable(const QString& why) {
    LetReplyGo(true);
    mBody.clear();
    End();
    Post([this, why] {
      Fail(QNetworkReply::ProtocolFailure,
           QStringLiteral("The reply cannot be read: ") + why + '.');
    });
  }

  void OnFinished() {
    if (mReply->bytesAvailable() > 0) OnReadyRead();
    if (!mReply) return;
    QNetworkReply* reply = mReply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answer = IsHttpAnswer(reply->error(), status);
    if (answer && mDecoder && mDecoder->Finish() == ContentDecoder::Result::Damaged)
      return Unreadable(mDecoder->Problem());
    const QUrl url = reply->url();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const QString phrase = QString::fromLatin1(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QString message = SafeMessage(reply->errorString(), mUrl);
    const int error = int(reply->error());
    LetReplyGo(false);
    End();
    Post([this, answer, url, code = status.toInt(), phrase, contentType, message, error] {
      // The listener may destroy this transfer: nothing of it is used after the call.
      ConnectionListener& listener = mListener;
      const QByteArray body = std::exchange(mBody, QByteArray());
      mAborted = true;
      if (answer)
        listener.ConnectionFinished(url, code, phrase, body, contentType);
      else
        listener.ConnectionFailed(error, message);
    });
  }

  void Fail(int code, const QString& message) {
    ConnectionListener& listener = mListener;
    mAborted = true;
    listener.ConnectionFailed(code, message);
  }

  // Tells the service once that this transfer no longer needs the network.
  void End() {
    if (mEnded) std::exchange(mEnded, nullptr)();
  }

  static constexpr qint64 kReadAhead = 256 * 1024;

  // The manager owns the reply: a transfer that outlives it has nothing to abort.
  QPointer<QNetworkReply> mReply;
  QUrl mUrl;
  qint64 mLimit;
  ConnectionListener& mListener;
  // Made at the first bytes of the reply, when its headers are known.
  std::optional<ContentDecoder> mDecoder;
  qint64 mTotal = -1;
  QByteArray mBody;
  bool mHeadersSent = false;
  bool mAborted = false;
  std::function<void()> mEnded;
};

// What the owner holds: destroying or aborting it lets the watcher go with
// deleteLater, so a listener may do either from inside one of its calls.
class QtTransferHandle : public ConnectionTransfer {
 public:
  explicit QtTransferHandle(QtTransfer* transfer) : mTransfer(transfer) {}
  ~QtTransferHandle() override { Abort(); }
  void Abort() override {
    if (QtTransfer* transfer = mTransfer.data()) {
      mTransfer = nullptr;
      transfer->Abort();
      transfer->deleteLater();
    }
  }

 private:
  QPointer<QtTransfer> mTransfer;
};

}  // namespace

QtNetworkTransport::QtNetworkTransport() : mSystemTrust(true) {}

QtNetworkTransport::QtNetworkTransport(QSslConfiguration tls) : mTls(std::move(tls)) {}

QtNetworkTransport::~QtNetworkTransport() {
  *mAlive = false;
  // The loop is over: what waited for it goes now.
  delete mLeaving.data();
}

void QtNetworkTransport::TransferEnded() {
  if (--mLive > 0) return;
  // Once the loop has delivered what the last transfer left queued: the
  // manager owns its replies, and its thread and connections go with it.
  QTimer::singleShot(0, qApp, [this, alive = mAlive] {
    if (!*alive || mLive > 0 || !mManager) return;
    // Later still: a box of a listener may hold a loop of its own above
    // code of the manager's.
    QNetworkAccessManager* manager = mManager.release();
    mLeaving = manager;
    QObject::connect(manager, &QObject::destroyed, qApp, [this, alive] {
      if (*alive && mReleased) mReleased();
    });
    manager->deleteLater();
    if (mSystemTrust) mTls.reset();
  });
}

std::unique_ptr<ConnectionTransfer> QtNetworkTransport::Start(const ConnectionRequest& request,
                                                              const HttpProxy& proxy,
                                                              ConnectionListener& listener) {
  if (!mManager) {
    mManager = std::make_unique<QNetworkAccessManager>();
    mManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  }
  if (!mTls) mTls = QSslConfiguration::defaultConfiguration();
  // Set on every request: the manager keeps connections apart per proxy.
  mManager->setProxy(proxy.host.isEmpty()
                         ? QNetworkProxy(QNetworkProxy::NoProxy)
                         : QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, proxy.port));
  QNetworkRequest networkRequest(request.url);
  networkRequest.setSslConfiguration(*mTls);
  // Never from https to http, whatever a server answers.
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                      : QNetworkRequest::ManualRedirectPolicy);
  networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                              QNetworkRequest::AlwaysNetwork);
  // Asked for by name, Qt leaves a compressed reply as it came, and we
  // unpack it counting every byte against the request's limit: Qt's own
  // unpacking stalls on a bomb until the request times out.
  networkRequest.setRawHeader("Accept-Encoding", "gzip, deflate");
  for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
  if (!request.contentType.isEmpty())
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
  QNetworkReply* reply =
      request.body.isEmpty() && request.method == "GET"
          ? mManager->get(networkRequest)
          : mManager->sendCustomRequest(networkRequest, request.method, request.body);
  ++mLive;
  return std::make_unique<QtTransferHandle>(new QtTransfer(
      *mManager, reply, request.url, request.replyLimit, listener, [this, alive = mAlive] {
        if (*alive) TransferEnded();
      }));
}
