#pragma once
// Whether the process runs confined to a container with its own home folder.
// Linux desktop processes never are; the simulated backend can be, so the
// container handling of the home-folder code can be exercised.

#include <QVariant>
#include <memory>

class Sandbox {
 public:
  virtual ~Sandbox() = default;
  // The value of the process's sandbox entitlement; an invalid variant when it
  // carries none. May throw a PlatformException when the query fails.
  virtual QVariant SandboxEntitlement() const = 0;
};

class LinuxSandbox : public Sandbox {
 public:
  QVariant SandboxEntitlement() const override { return {}; }
};

class SimulatedSandbox : public Sandbox {
 public:
  QVariant SandboxEntitlement() const override;
  QVariant entitlement;     // e.g. true for a sandboxed process
  bool queryFails = false;  // the query throws
};

namespace Platform {
// The simulated backend until start-up installs the real one.
Sandbox& sandbox();
void SetSandbox(std::unique_ptr<Sandbox> sandbox);
}  // namespace Platform
