/*
 * Starts web requests in two ways: through a transport that is loaded from the network module at
 * the first Start, or by replaying scripted replies on the scheduler for tests. Both accept https
 * addresses alone and work out the proxy anew for each request from the settings source in
 * Platform. The simulated service keeps one record per request, and its transfer reports to the
 * listener step by step. As a listener may abort or destroy the transfer inside a call, a shared
 * flag is checked before the transfer's own members are used again.
 */
#include "platform/network/ConnectionService.h"

#include "BuiltModules.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "platform/ProgramModule.h"
#include "platform/ServiceSlot.h"

namespace {

void RequireSendable(const QUrl& url) {
  if (url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
      !url.host().isEmpty())
    return;
  throw UnsupportedOperationException(QStringLiteral("Only https addresses can be requested: ") +
                                      url.toDisplayString(QUrl::RemoveUserInfo));
}

std::unique_ptr<NetworkTransport> LoadModule(QString* why) {
  return ProgramModule::Make<NetworkTransport>(ProgramModule::Folder(), BuiltModules::kNetwork,
                                               kNetworkModuleEntry, why);
}

}  // namespace

// An empty host in the result means a direct connection, and `why` then holds the reason. On
// success `why` is cleared; it may be null.
HttpProxy ProxyFor(const ProxySettings& settings, QString* why) {
  const auto refuse = [why](const QString& reason) {
    if (why) *why = reason;
    return HttpProxy();
  };
  if (!settings.enabled) return refuse(QStringLiteral("proxy support is off"));
  // A host name or an IP address, nothing else: no spaces, no scheme, no user.
  QUrl host;
  host.setHost(settings.address, QUrl::StrictMode);
  // An IPv6 address has colons both in the setting and in the parsed host and passes; a colon on
  // one side alone is refused.
  if (settings.address.isEmpty() || !host.isValid() || host.host().isEmpty() ||
      settings.address.contains(u':') != host.host().contains(u':'))
    return refuse(QStringLiteral("the proxy address is not a host name"));
  bool number = false;
  // "8080" passes, while "0", "70000" and an empty text do not. The range check also keeps the
  // cast to quint16 from changing the number.
  const int port = settings.port.toInt(&number);
  if (!number || port < 1 || port > 65535)
    return refuse(QStringLiteral("the proxy port is not a number from 1 to 65535"));
  if (why) why->clear();
  return HttpProxy{host.host(), quint16(port)};
}

QtConnectionService::QtConnectionService() : QtConnectionService(&LoadModule) {}

QtConnectionService::QtConnectionService(TransportLoader load) : mLoad(std::move(load)) {}

QtConnectionService::QtConnectionService(std::unique_ptr<NetworkTransport> transport)
    : mTransport(std::move(transport)) {}

QtConnectionService::~QtConnectionService() = default;

// The handler is kept as well as passed on, because the transport may not be loaded yet; Start
// hands it over after loading.
void QtConnectionService::SetReleasedHandler(std::function<void()> released) {
  mReleased = std::move(released);
  if (mTransport) mTransport->SetReleasedHandler(mReleased);
}

std::unique_ptr<ConnectionTransfer> QtConnectionService::Start(const ConnectionRequest& request,
                                                               ConnectionListener& listener) {
  RequireSendable(request.url);
  // Loading is tried once. The loader is moved out as it is called, and a failure leaves a text in
  // mUnavailable that keeps later calls out of this block.
  if (!mTransport && mUnavailable.isEmpty()) {
    QString why;
    mTransport = std::exchange(mLoad, nullptr)(&why);
    if (mTransport) {
      mTransport->SetReleasedHandler(mReleased);
    } else {
      // The text must not stay empty, or the next Start would call the loader that has been moved
      // away.
      mUnavailable = why.isEmpty() ? QStringLiteral("the network code did not start") : why;
      CoreBasicUI::DebugLogTQR(QStringLiteral("Web connections are not available: ") +
                               mUnavailable);
    }
  }
  if (!mTransport)
    throw UnsupportedOperationException(
        QStringLiteral("Web connections are not available: the program's network module "
                       "could not be loaded."),
        kNetworkModuleRefusedCode);
  QString why;
  // The settings are read at every Start, so a change takes effect with the next request.
  const HttpProxy proxy = ProxyFor(Platform::proxySettings()(), &why);
  const QString decision = proxy.host.isEmpty()
                               ? QStringLiteral("Connections use no proxy: ") + why
                               : QStringLiteral("Connections go through the HTTP proxy %1:%2")
                                     .arg(proxy.host)
                                     .arg(proxy.port);
  // Only a changed decision is logged: ten requests through the same proxy write one line.
  if (decision != mLoggedProxy) {
    mLoggedProxy = decision;
    CoreBasicUI::DebugLogTQR(decision);
  }
  return mTransport->Start(request, proxy, listener);
}

// Delivers the scripted reply on the scheduler's clock.
class SimulatedTransfer : public ConnectionTransfer {
 public:
  SimulatedTransfer(SimulatedConnectionService& service, qsizetype record, ScriptedReply reply,
                    ConnectionListener& listener)
      : mService(service), mRecord(record), mReply(std::move(reply)), mListener(listener) {
    // Nothing is scheduled, so the listener hears nothing, as with a server that stays silent.
    if (mReply.neverAnswers) return;
    Scheduler::CallLater(mReply.delayMs, {this, "SimulatedTransfer::Deliver"},
                         [this] { Deliver(); });
  }
  ~SimulatedTransfer() override {
    *mAlive = false;
    // Calls still waiting hold a bare pointer to this transfer and must not run after it is gone.
    Scheduler::CancelCallsFor(this);
  }
  void Abort() override {
    // Each call counts, also one made after the reply has finished.
    ++mService.mRecords[mRecord].aborts;
    *mAlive = false;
    Scheduler::CancelCallsFor(this);
  }

 private:
  void Deliver() {
    // Any listener call may abort or destroy this transfer.
    std::shared_ptr<bool> alive = mAlive;
    // A copy, since a listener call may start another request, and appending its record can move
    // the rows in memory.
    const ConnectionRequest request = mService.mRecords[mRecord].request;
    if (!mReply.authenticationRealm.isEmpty()) {
      QString user;
      QString password;
      if (mListener.ConnectionAuthentication(mReply.authenticationRealm, user, password)) {
        if (!*alive) return;
        mService.mRecords[mRecord].user = user;
        mService.mRecords[mRecord].password = password;
      }
      if (!*alive) return;
    }
    if (!request.body.isEmpty()) {
      mListener.ConnectionSendProgress(request.body.size(), 0);
      if (!*alive) return;
    }
    // The listener may destroy this transfer: what it is given must outlive it.
    const ScriptedReply reply = mReply;
    ConnectionListener& listener = mListener;
    // A scripted error comes after authentication and sending, but before any headers or body.
    if (reply.errorCode != 0) {
      *mAlive = false;
      listener.ConnectionFailed(reply.errorCode, reply.errorMessage);
      return;
    }
    mListener.ConnectionHeaders(request.url, mReply.status);
    if (!*alive) return;
    // -1 tells the listener that the length is not known.
    mTotal = mReply.lengthUnknown ? -1 : mReply.body.size();
    Step();
  }

  // Delivers the next step of the body, then the reply once it is whole.
  void Step() {
    std::shared_ptr<bool> alive = mAlive;
    const qsizetype size = mReply.body.size();
    const int chunks = std::max(1, mReply.chunks);
    // An empty body goes straight to the end, even when endless: every piece would be empty and
    // the loop would never leave.
    while (size > 0 && (mStep < chunks || mReply.endless)) {
      const int inBody = mStep % chunks;
      // A body of 10 bytes in 3 chunks is cut at 0, 3, 6 and 10. In an endless reply the remainder
      // starts the body over after the last chunk.
      const qsizetype begin = size * inBody / chunks;
      const qsizetype end = inBody + 1 == chunks ? size : size * (inBody + 1) / chunks;
      ++mStep;
      // With more chunks than bytes some pieces are empty: 2 bytes in 4 chunks arrive in the
      // second and fourth steps, and the others pass without a report or a pause.
      if (end == begin) continue;
      mReceived += end - begin;
      mListener.ConnectionReceiveProgress(mReceived, mTotal, mReply.body.mid(begin, end - begin));
      if (!*alive) return;
      // The pause also follows the last piece, so the finish comes one interval after it.
      if (mReply.chunkIntervalMs > 0) {
        Scheduler::CallLater(mReply.chunkIntervalMs, {this, "SimulatedTransfer::Step"},
                             [this] { Step(); });
        return;
      }
      // Without a pause an endless reply would never give way.
      if (mReply.endless) {
        Scheduler::CallLater(0, {this, "SimulatedTransfer::Step"}, [this] { Step(); });
        return;
      }
    }
    const ConnectionRequest request = mService.mRecords[mRecord].request;
    const ScriptedReply reply = mReply;
    ConnectionListener& listener = mListener;
    *mAlive = false;
    listener.ConnectionFinished(request.url, reply.status, reply.phrase, reply.body,
                                reply.contentType);
  }

  SimulatedConnectionService& mService;
  // An index rather than a pointer, because the list of records may grow while the transfer runs.
  qsizetype mRecord;
  ScriptedReply mReply;
  ConnectionListener& mListener;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
  qint64 mTotal = 0;
  // In an endless reply this goes on past mTotal.
  qint64 mReceived = 0;
  int mStep = 0;
};

std::unique_ptr<ConnectionTransfer> SimulatedConnectionService::Start(
    const ConnectionRequest& request, ConnectionListener& listener) {
  // Each Start uses up one scripted reply, even if it is then refused; with none left, a default
  // reply is used.
  ScriptedReply reply = mScript.isEmpty() ? ScriptedReply{} : mScript.takeFirst();
  // Recorded before both refusals below, so tests also see requests that never started.
  mRecords.append(Record{request, {}, {}, 0, ProxyFor(Platform::proxySettings()())});
  if (!reply.refuseStart.isEmpty()) throw UnsupportedOperationException(reply.refuseStart);
  RequireSendable(request.url);
  return std::make_unique<SimulatedTransfer>(*this, mRecords.size() - 1, std::move(reply),
                                             listener);
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<ConnectionService, SimulatedConnectionService>(); }
}  // namespace

ConnectionService& connectionService() { return *Current(); }
void SetConnectionService(std::unique_ptr<ConnectionService> service) {
  Current() = std::move(service);
}

// Gives the source itself by reference, so it can be replaced by assignment; calling the result
// reads the current settings. Until then it yields default settings.
std::function<ProxySettings()>& proxySettings() {
  static std::function<ProxySettings()> source = [] { return ProxySettings{}; };
  return source;
}
}  // namespace Platform
