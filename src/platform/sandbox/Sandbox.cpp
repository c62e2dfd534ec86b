/*
 * The sandbox backend sits in one slot that sandbox() reads and SetSandbox refills; the simulated
 * one throws when queryFails is set, whatever entitlement holds.
 */
#include "platform/sandbox/Sandbox.h"

#include "base/RuntimeException.h"
#include "platform/ServiceSlot.h"

QVariant SimulatedSandbox::SandboxEntitlement() const {
  if (queryFails) throw PlatformException(QStringLiteral("The entitlement query failed."), -1);
  return entitlement;
}

namespace Platform {
Sandbox& sandbox() { return *ServiceSlot<Sandbox, SimulatedSandbox>(); }
void SetSandbox(std::unique_ptr<Sandbox> sandbox) {
  ServiceSlot<Sandbox, SimulatedSandbox>() = std::move(sandbox);
}
}  // namespace Platform
