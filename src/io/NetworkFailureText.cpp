/*
 * Turns the exception of a failed request into one line of text for the user. InWords picks the
 * opening by asking InstallationDamaged and then Answered, and Reason supplies the rest: what
 * happened and what to try. The exception's dynamic type matters as much as its number, because
 * the number is read as a transport code only on a NetworkException. The functions keep no state
 * and work from the exception alone.
 */
#include "io/NetworkFailureText.h"

#include <QNetworkReply>

#include "BuiltModules.h"
#include "io/UrlConnection.h"
#include "platform/ProgramModule.h"
#include "platform/network/ConnectionService.h"

namespace NetworkFailureText {

namespace {
// The proxy is set only on a pane most users never see, so the advice names
// it only where the proxy itself failed, and says how that pane opens.
const QString kCheckNetwork = QStringLiteral("Check the network connection.");
const QString kLater = QStringLiteral("Try again later.");

// what comes without a capital or a full stop, because it continues a sentence InWords has begun;
// toTry is a sentence of its own.
QString Sentence(const QString& what, const QString& toTry) {
  return what + QStringLiteral(". ") + toTry;
}
}  // namespace

// The number counts only on an exception that is not a NetworkException; on one that is, it is a
// transport code.
bool InstallationDamaged(const RuntimeException& error) {
  return !dynamic_cast<const NetworkException*>(&error) &&
         error.ErrorNumber() == kNetworkModuleRefusedCode;
}

QString Reason(const RuntimeException& error) {
  if (InstallationDamaged(error))
    return ProgramModule::RefusedInWords(BuiltModules::kNetwork, QStringLiteral("network module"));
  // Only the transport's failures carry its codes; anything else failed
  // before a request went out.
  if (!dynamic_cast<const NetworkException*>(&error))
    return Sentence(QStringLiteral("the request could not be made"), kLater);
  const int code = error.ErrorNumber();
  // This code is defined by UrlConnection and not by Qt, so it is tested apart from the switch.
  if (code == UrlConnection::kReplyTooLargeError)
    return Sentence(QStringLiteral("the server's answer was far larger than expected"), kLater);
  switch (code) {
    case QNetworkReply::HostNotFoundError:
      return Sentence(QStringLiteral("the server's name was not found"), kCheckNetwork);
    case QNetworkReply::ConnectionRefusedError:
      return Sentence(QStringLiteral("the server refused the connection"), kLater);
    case QNetworkReply::RemoteHostClosedError:
      return Sentence(QStringLiteral("the server closed the connection before it answered"),
                      kLater);
    case QNetworkReply::TimeoutError:
    // Qt reports a request ended by its transfer timeout as OperationCanceledError, so both codes
    // get the same words.
    case QNetworkReply::OperationCanceledError:
      return Sentence(QStringLiteral("the server did not answer in time"), kCheckNetwork);
    case QNetworkReply::SslHandshakeFailedError:
      return Sentence(
          QStringLiteral("a secure connection could not be set up (the server's certificate was "
                         "not accepted)"),
          QStringLiteral("Check the computer's date and time."));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
      return Sentence(QStringLiteral("the network is not available"), kCheckNetwork);
    default:
      break;
  }
  // Qt groups its codes in hundreds, so a range also catches codes not named above: 203, content
  // not found, lies between 201 and 299 and gives "the server could not give what was asked for.
  // Try again later." A code outside the ranges, such as too many redirects, reaches the last
  // line.
  if (code >= QNetworkReply::ProxyConnectionRefusedError &&
      code <= QNetworkReply::UnknownProxyError)
    return Sentence(QStringLiteral("the proxy server could not be used"),
                    QStringLiteral("Check the proxy's address and port on the Debug pane of "
                                   "Settings, which shows when Alt is held as Settings opens."));
  if (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
    return Sentence(QStringLiteral("the server could not give what was asked for"), kLater);
  if (code >= QNetworkReply::ProtocolUnknownError && code <= QNetworkReply::ProtocolFailure)
    return Sentence(QStringLiteral("the server's answer could not be read"), kLater);
  if (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError)
    return Sentence(QStringLiteral("the server had a problem answering"), kLater);
  return Sentence(QStringLiteral("the connection failed"), kCheckNetwork);
}

bool Answered(const RuntimeException& error) {
  if (!dynamic_cast<const NetworkException*>(&error)) return false;
  const int code = error.ErrorNumber();
  // Of the protocol codes only ProtocolFailure counts as an answer; the others, such as an unknown
  // scheme, arise without one.
  return code == UrlConnection::kReplyTooLargeError || code == QNetworkReply::ProtocolFailure ||
         (code >= QNetworkReply::ContentAccessDenied &&
          code <= QNetworkReply::UnknownContentError) ||
         (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

QString InWords(const QString& service, const RuntimeException& error) {
  // The service was never asked: the network is not at fault.
  if (InstallationDamaged(error))
    return QStringLiteral("Lumetra did not ask ") + service + QStringLiteral(": ") + Reason(error);
  // A server that answered was reached: saying otherwise sends the user
  // looking at a network that works.
  if (Answered(error))
    return QStringLiteral("Lumetra reached ") + service + QStringLiteral(", but ") + Reason(error);
  return QStringLiteral("Lumetra could not reach ") + service + QStringLiteral(": ") +
         Reason(error);
}

}  // namespace NetworkFailureText
