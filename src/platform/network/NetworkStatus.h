#pragma once
// Whether the system reports a network connection. Checks that would only
// fail offline ask first and skip quietly; the answer is a hint, never a
// promise that a request will get through.

#include <QDBusConnection>
#include <functional>
#include <memory>

class NetworkStatus {
 public:
  virtual ~NetworkStatus() = default;
  // False only when the system says it is offline; a system that cannot
  // tell counts as connected.
  virtual bool HasNetworkConnection() = 0;
};

// NetworkManager's state, asked over the system bus at each question. Qt's
// network information would load every backend plugin it has (GLib's with
// GIO) and keep them for the life of the program, for one answer a day.
class QtNetworkStatus : public NetworkStatus {
 public:
  // The bus to ask; the system bus unless a test brings its own.
  explicit QtNetworkStatus(std::function<QDBusConnection()> bus = {});
  // False only when NetworkManager's state is disconnected or disconnecting;
  // connecting, asleep and unknown states cannot tell.
  bool HasNetworkConnection() override;

 private:
  std::function<QDBusConnection()> mBus;
};

// Answers what the test set and counts the questions.
class SimulatedNetworkStatus : public NetworkStatus {
 public:
  bool HasNetworkConnection() override {
    ++questions;
    return connected;
  }
  bool connected = true;
  int questions = 0;
};

namespace Platform {
NetworkStatus& networkStatus();
void SetNetworkStatus(std::unique_ptr<NetworkStatus> service);
}  // namespace Platform
