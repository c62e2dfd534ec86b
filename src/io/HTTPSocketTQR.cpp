/*
 * Sends GET and POST requests through UrlConnection and passes the connection's callbacks on to
 * the handlers the owner set in Events. StartAsync carries every request except the synchronous
 * Get and raises LikelyBusy; for a GET the flag falls when a reply or an error arrives, for a POST
 * when the call returns. Once CloseTQR has set WillBeDestroyed, the callbacks return without
 * calling the owner. A form body must be set before Post, which takes no content of its own.
 */
#include "io/HTTPSocketTQR.h"

#include <QRegularExpression>
#include <utility>

#include "foundation/UniversalExtension.h"

HTTPSocketTQR::~HTTPSocketTQR() {
  if (!WillBeDestroyed) CloseTQR();
}

void HTTPSocketTQR::CloseTQR() {
  // Set before disconnecting, so that callbacks set off by the cancelled request are already
  // dropped.
  WillBeDestroyed = true;
  Disconnect();
}

QString HTTPSocketTQR::EnsureHTTPS(const QString& url) {
  // The pattern is not tied to the start, so an "http:" inside a query is changed too. "https:"
  // does not match, because an "s" follows the "p", and stays as it is.
  static const QRegularExpression kHttp(QStringLiteral("http:"),
                                        QRegularExpression::CaseInsensitiveOption);
  QString result = url;
  return result.replace(kHttp, QStringLiteral("https:"));
}

void HTTPSocketTQR::SetFormData(const DictionaryRef& form) {
  QByteArrayList pairs;
  if (form) {
    for (qsizetype i = 0; i < form->KeyCount(); ++i) {
      // Encoding each part before joining keeps "&" and "=" free as separators: the key "a b" with
      // the value "1&2" becomes "a%20b=1%262". A null form gives an empty body.
      pairs.append(form->Key(i).toString().toUtf8().toPercentEncoding() + '=' +
                   form->ValueAt(i).toString().toUtf8().toPercentEncoding());
    }
  }
  SetRequestContent(pairs.join('&'), "application/x-www-form-urlencoded");
}

void HTTPSocketTQR::RaiseError(const RuntimeException& error) {
  if (Events.Error) Events.Error(error);
}

void HTTPSocketTQR::StartAsync(const QString& method, const QString& url, const FolderItem* file,
                               int timeoutSeconds, bool handleIO) {
  const bool post = method == QLatin1String("POST");
  // Raised before Send, so that a callback arriving while Send still runs can lower it for good.
  LikelyBusy = true;
  QString target = EnsureHTTPS(url);
  try {
    try {
      if (file)
        Send(method, target, *file, timeoutSeconds);
      else
        Send(method, target, timeoutSeconds);
    } catch (const IOException& error) {
      // Rethrown to the outer try, whose last handler lowers the flag before the error goes on to
      // the caller.
      if (!handleIO) throw;
      // A request that never started is not running: owners that test the
      // flag must be able to start the next one.
      LikelyBusy = false;
      RaiseError(error);
    }
  } catch (const UnsupportedOperationException& error) {
    LikelyBusy = false;
    RaiseError(error);
  } catch (...) {
    LikelyBusy = false;
    throw;
  }
  // A GET keeps the flag here, as its reply is still to come.
  if (post) LikelyBusy = false;
}

void HTTPSocketTQR::Get(const QString& url) {
  StartAsync(QStringLiteral("GET"), url, nullptr, kDefaultTimeoutSeconds, false);
}

void HTTPSocketTQR::Get(const QString& url, const FolderItem& file) {
  StartAsync(QStringLiteral("GET"), url, &file, kDefaultTimeoutSeconds, false);
}

void HTTPSocketTQR::Get(const QString& url, const FolderItem& file, int timeoutSeconds) {
  StartAsync(QStringLiteral("GET"), url, &file, timeoutSeconds, true);
}

// Runs without touching LikelyBusy. Empty text can also be a genuine empty body, so only the Error
// event tells a failure apart; exceptions of other types pass on to the caller.
QString HTTPSocketTQR::Get(const QString& url, int timeoutSeconds) {
  try {
    return UniversalExtension::EnsureUTF8EncodingTQR(
               SendSync(QStringLiteral("GET"), EnsureHTTPS(url), timeoutSeconds))
        .ToString();
  } catch (const IOException& error) {
    RaiseError(error);
  } catch (const UnsupportedOperationException& error) {
    RaiseError(error);
  }
  return {};
}

void HTTPSocketTQR::Post(const QString& url) {
  StartAsync(QStringLiteral("POST"), url, nullptr, kDefaultTimeoutSeconds, false);
}

void HTTPSocketTQR::Post(const QString& url, const FolderItem& file) {
  StartAsync(QStringLiteral("POST"), url, &file, kDefaultTimeoutSeconds, false);
}

void HTTPSocketTQR::Post(const QString& url, const FolderItem& file, int timeoutSeconds) {
  StartAsync(QStringLiteral("POST"), url, &file, timeoutSeconds, false);
}

void HTTPSocketTQR::Post(const QString& url, int timeoutSeconds) {
  StartAsync(QStringLiteral("POST"), url, nullptr, timeoutSeconds, false);
}

void HTTPSocketTQR::Error(const RuntimeException& error) {
  if (WillBeDestroyed) return;
  // Lowered before the handler runs, so a GET started from inside it keeps the flag it raises.
  LikelyBusy = false;
  RaiseError(error);
}

void HTTPSocketTQR::HeadersReceived(const QString& url, int status) {
  if (WillBeDestroyed) return;
  if (Events.HeadersReceived) Events.HeadersReceived(url, status);
}

bool HTTPSocketTQR::AuthenticationRequested(const QString& realm, QString& name,
                                            QString& password) {
  // Without a handler the answer is false, and name and password stay as they were.
  if (WillBeDestroyed || !Events.AuthenticationRequested) return false;
  return Events.AuthenticationRequested(realm, name, password);
}

void HTTPSocketTQR::SendingProgressed(qint64 bytesSent, qint64 bytesLeft) {
  if (WillBeDestroyed) return;
  if (Events.SendingProgressed) Events.SendingProgressed(bytesSent, bytesLeft);
}

void HTTPSocketTQR::ReceivingProgressed(qint64 bytesReceived, qint64 totalBytes,
                                        const QByteArray& newData) {
  if (WillBeDestroyed) return;
  if (Events.ReceivingProgressed) Events.ReceivingProgressed(bytesReceived, totalBytes, newData);
}

void HTTPSocketTQR::ContentReceived(const QString& url, int status, const EncodedText& content) {
  if (WillBeDestroyed) return;
  // Clears a request left from outside this reply, so only a KeepBusyAfterReply call made by the
  // handler below counts. The exchange reads that wish and resets it in one step; without it the
  // flag falls as soon as the handler returns.
  mKeepBusy = false;
  if (Events.ContentReceived)
    Events.ContentReceived(url, status,
                           UniversalExtension::EnsureUTF8EncodingTQR(content).ToString());
  if (!std::exchange(mKeepBusy, false)) LikelyBusy = false;
}

void HTTPSocketTQR::FileReceived(const QString& url, int status, const FolderItem& file) {
  if (WillBeDestroyed) return;
  if (Events.FileReceived) Events.FileReceived(url, status, file);
  // Lowered only after the handler, so the owner still counts as busy while it deals with the
  // file.
  LikelyBusy = false;
}
