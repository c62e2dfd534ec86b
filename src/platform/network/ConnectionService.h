#pragma once
// The HTTPS transport under every web request of the program. A transfer's
// events arrive on the main thread through the event loop, never inside
// Start nor inside the network's own callbacks, so a listener may show a
// box, abort or destroy the transfer from any of them; a transfer that is
// aborted or destroyed raises nothing more.
//
// Safe forms of every backend: only https addresses with a host are sent,
// TLS certificates are always verified (errors are never ignored), a
// redirect never leads from https to http, and credentials are neither
// logged nor put into failure messages. A reply may come packed with gzip or
// deflate only (the request says so), and is unpacked by us as it arrives,
// counted against the request's limit; one that cannot be unpacked fails
// with QNetworkReply::ProtocolFailure.
//
// Failure codes are those of QNetworkReply::NetworkError, and ours below.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct ConnectionRequest {
  QByteArray method;
  QUrl url;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  // Empty: no content type is sent.
  QByteArray contentType;
  // False: a redirect is the reply itself, and its target is never asked.
  bool followRedirects = true;
  // The most bytes the owner accepts, counted as decoded (a compressed reply
  // by what it unpacks to); a transport buffers no more than this and one
  // read ahead of it, and fails a larger reply with kReplyTooLargeCode at
  // once. 0: no limit.
  qint64 replyLimit = 0;
};

// The user's HTTP proxy setting, as stored.
struct ProxySettings {
  bool enabled = false;
  QString address;
  QString port;
};

// An HTTP proxy to go through; none when the host is empty.
struct HttpProxy {
  QString host;
  quint16 port = 0;
  bool operator==(const HttpProxy&) const = default;
};

// The proxy requests go through: the HTTP proxy when the setting is on, the
// address is a host name or IP address and the port is a whole number from 1
// to 65535; otherwise none. TLS runs end to end through the proxy's tunnel.
// why gets the reason of a refusal.
HttpProxy ProxyFor(const ProxySettings& settings, QString* why = nullptr);

// A transfer's failure when its reply passed the request's replyLimit; ours,
// outside the range of QNetworkReply's codes.
constexpr int kReplyTooLargeCode = 1100;
// A request refused before it went out because the network module is
// missing or is not the file built with this program: the installation is
// damaged, or was upgraded while the program runs.
constexpr int kNetworkModuleRefusedCode = 1101;

class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  // Once, when the status line and headers of the final reply are in.
  virtual void ConnectionHeaders(const QUrl& url, int status) = 0;
  // The server asks for credentials; true when user and password were filled.
  virtual bool ConnectionAuthentication(const QString& realm, QString& user, QString& password) = 0;
  virtual void ConnectionSendProgress(qint64 sent, qint64 left) = 0;
  // total is -1 when the server did not say.
  virtual void ConnectionReceiveProgress(qint64 received, qint64 total, const QByteArray& data) = 0;
  // The whole reply, whatever its HTTP status. phrase is the reason phrase
  // of its status line ("Not Found"), empty where it has none (as in HTTP/2);
  // contentType is the header's value as sent (charset included).
  virtual void ConnectionFinished(const QUrl& url, int status, const QString& phrase,
                                  const QByteArray& body, const QByteArray& contentType) = 0;
  virtual void ConnectionFailed(int code, const QString& message) = 0;
};

class ConnectionTransfer {
 public:
  // Destroying a transfer aborts it.
  virtual ~ConnectionTransfer() = default;
  // Cancels the transfer; no event follows, also none already queued.
  virtual void Abort() = 0;
};

class ConnectionService {
 public:
  virtual ~ConnectionService() = default;
  // Starts one request whose events go to listener until it finishes, fails
  // or is aborted. Raises UnsupportedOperationException for an address it
  // will not send (not https, no host, not valid).
  virtual std::unique_ptr<ConnectionTransfer> Start(const ConnectionRequest& request,
                                                    ConnectionListener& listener) = 0;
};

// What carries the requests of QtConnectionService: Qt's network code,
// which lives in a module of its own (platform/network/module). Addresses
// reach it checked.
class NetworkTransport {
 public:
  virtual ~NetworkTransport() = default;
  virtual std::unique_ptr<ConnectionTransfer> Start(const ConnectionRequest& request,
                                                    const HttpProxy& proxy,
                                                    ConnectionListener& listener) = 0;
  // Runs each time the manager is let go.
  virtual void SetReleasedHandler(std::function<void()> released) = 0;
};

// The network module's function that makes the transport
// (NetworkTransport* (), owned by the caller).
inline constexpr char kNetworkModuleEntry[] = "lumetra_network_transport";

// Qt's network. Its code, with the TLS, proxy and Kerberos libraries under
// it, is loaded from its module at the first request: most runs never
// connect, and a program that checks twice a day should not pay for it at
// every start. Without the module a request is refused (Start raises
// UnsupportedOperationException with kNetworkModuleRefusedCode), and the log
// says why once.
class QtConnectionService : public ConnectionService {
 public:
  // Makes the transport, or says why it cannot.
  using TransportLoader = std::function<std::unique_ptr<NetworkTransport>(QString* why)>;

  // The module in the program's library folder.
  QtConnectionService();
  // load runs at the first request only.
  explicit QtConnectionService(TransportLoader load);
  explicit QtConnectionService(std::unique_ptr<NetworkTransport> transport);
  ~QtConnectionService() override;
  std::unique_ptr<ConnectionTransfer> Start(const ConnectionRequest& request,
                                            ConnectionListener& listener) override;

  // Runs each time the manager (with its thread and connections) is let go:
  // once the loop has run after the last transfer ended.
  void SetReleasedHandler(std::function<void()> released);

 private:
  TransportLoader mLoad;
  std::unique_ptr<NetworkTransport> mTransport;
  // Why the transport could not be made; it is not tried again.
  QString mUnavailable;
  std::function<void()> mReleased;
  // The proxy decision last logged, so a setting is logged once.
  QString mLoggedProxy;
};

// A scripted answer of the simulated service; one is used per request.
struct ScriptedReply {
  int status = 200;
  QByteArray body{};
  QByteArray contentType = "text/xml; charset=utf-8";
  // Non-zero: the transfer fails with this code and message instead.
  int errorCode = 0;
  QString errorMessage{};
  // Start raises UnsupportedOperationException with this message.
  QString refuseStart{};
  // The reply (or failure) comes this long after the start, on the scheduler's clock.
  qint64 delayMs = 0;
  // The body arrives in this many progress steps before the reply.
  int chunks = 1;
  // The steps come this far apart on the scheduler's clock; 0: all at once.
  qint64 chunkIntervalMs = 0;
  // The reply does not say how long it is: progress reports a total of -1.
  bool lengthUnknown = false;
  // After the body, its steps come again and again: the reply never ends.
  bool endless = false;
  // Nothing ever arrives.
  bool neverAnswers = false;
  // Non-empty: credentials are asked for first under this realm.
  QString authenticationRealm{};
  // The reason phrase of the reply's status line.
  QString phrase{};
};

// Records every request and answers from a script. Answers come on the
// scheduler's clock, so a synchronous request needs the system clock.
class SimulatedConnectionService : public ConnectionService {
 public:
  struct Record {
    ConnectionRequest request;
    // What the listener supplied when asked for credentials.
    QString user;
    QString password;
    int aborts = 0;
    // The proxy a real request would have gone through.
    HttpProxy proxy;
  };

  // Queues the answer to the next request. Without a script a request gets
  // an empty 200 reply.
  void Script(ScriptedReply reply) { mScript.append(std::move(reply)); }
  const QList<Record>& Requests() const { return mRecords; }
  std::unique_ptr<ConnectionTransfer> Start(const ConnectionRequest& request,
                                            ConnectionListener& listener) override;

 private:
  friend class SimulatedTransfer;
  QList<ScriptedReply> mScript;
  QList<Record> mRecords;
};

namespace Platform {
// The simulated service until start-up installs the real one.
ConnectionService& connectionService();
void SetConnectionService(std::unique_ptr<ConnectionService> service);
// Read at every request; the start-up connects it to the preferences. No
// proxy until then.
std::function<ProxySettings()>& proxySettings();
}  // namespace Platform
