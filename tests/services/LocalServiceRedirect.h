#pragma once
// The real connection service with every request's host and port replaced by
// a local server's: the harness's stand-in for the maker's host name.

#include <QList>
#include <QSslConfiguration>
#include <QUrl>

#include "platform/network/ConnectionService.h"
#include "platform/network/module/QtNetworkTransport.h"

class ToLocalServer : public ConnectionService {
 public:
  ToLocalServer(const QSslConfiguration& tls, quint16 port)
      : mReal(std::make_unique<QtNetworkTransport>(tls)), mPort(port) {}
  std::unique_ptr<ConnectionTransfer> Start(const ConnectionRequest& request,
                                            ConnectionListener& listener) override {
    sent.append(request.url);
    ConnectionRequest local = request;
    local.url.setHost("127.0.0.1");
    local.url.setPort(mPort);
    return mReal.Start(local, listener);
  }
  // The addresses as the program sent them.
  QList<QUrl> sent;

 private:
  QtConnectionService mReal;
  quint16 mPort;
};
