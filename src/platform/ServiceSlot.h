#pragma once
// The one installed backend of a platform service; the simulated backend
// until start-up (or a test) installs another.

#include <memory>

namespace Platform {
template <typename Service, typename Simulated>
std::unique_ptr<Service>& ServiceSlot() {
  static std::unique_ptr<Service> service = std::make_unique<Simulated>();
  return service;
}
}  // namespace Platform
