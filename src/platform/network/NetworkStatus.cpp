#include "platform/network/NetworkStatus.h"

#include <QNetworkInformation>

#include "platform/ServiceSlot.h"

bool QtNetworkStatus::HasNetworkConnection() {
  if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return true;
  const QNetworkInformation* information = QNetworkInformation::instance();
  if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
    return true;
  return information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<NetworkStatus, SimulatedNetworkStatus>(); }
}  // namespace

NetworkStatus& networkStatus() { return *Current(); }
void SetNetworkStatus(std::unique_ptr<NetworkStatus> service) { Current() = std::move(service); }
}  // namespace Platform
