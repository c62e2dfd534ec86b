#pragma once
// Whether the system reports a network connection. Checks that would only
// fail offline ask first and skip quietly; the answer is a hint, never a
// promise that a request will get through.

#include <memory>

class NetworkStatus {
 public:
  virtual ~NetworkStatus() = default;
  // False only when the system says it is offline; a system that cannot
  // tell counts as connected.
  virtual bool HasNetworkConnection() = 0;
};

// The system's network information (NetworkManager or GLib's monitor), loaded
// on the first question.
class QtNetworkStatus : public NetworkStatus {
 public:
  bool HasNetworkConnection() override;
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
