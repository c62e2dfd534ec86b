#pragma once
// QNetworkAccessManager under the connection service: the code of the
// network module, which the program loads at its first request.

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>
#include <functional>
#include <memory>
#include <optional>

#include "platform/network/ConnectionService.h"

// One manager per transport: it caches connections per host and port
// whatever a request's TLS settings, so a transport with other trust needs
// its own instance.
class QtNetworkTransport : public NetworkTransport {
 public:
  // The system's trust, read at the first request: reading it loads the TLS
  // library and every CA certificate.
  QtNetworkTransport();
  // tls: the trust (CA certificates) every request uses.
  explicit QtNetworkTransport(QSslConfiguration tls);
  ~QtNetworkTransport() override;
  std::unique_ptr<ConnectionTransfer> Start(const ConnectionRequest& request,
                                            const HttpProxy& proxy,
                                            ConnectionListener& listener) override;
  void SetReleasedHandler(std::function<void()> released) override {
    mReleased = std::move(released);
  }

 private:
  void TransferEnded();

  // Made at a request when none stands; let go once no transfer needs it:
  // a tray program checks twice a day and idles in between.
  std::unique_ptr<QNetworkAccessManager> mManager;
  // Let go, and deleted once the loop gets back to where it was let go.
  QPointer<QNetworkAccessManager> mLeaving;
  std::optional<QSslConfiguration> mTls;
  // The system's trust, read again after a release; else the given one.
  bool mSystemTrust = false;
  int mLive = 0;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
  std::function<void()> mReleased;
};
