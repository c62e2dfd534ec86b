/*
 * Simulated finding and starting of applications, with the process-wide holder of the current
 * launcher. Lookups and launches are recorded for inspection.
 */
#include "platform/launcher/ApplicationLauncher.h"

#include "foundation/RuntimeException.h"
#include "foundation/TextCompare.h"

std::optional<InstalledApplication> SimulatedApplicationLauncher::FindApplication(const QString& id) {
  lookups << id;
  for (const InstalledApplication& application : installed)
    if (TextEquals(application.id, id)) return application;
  return std::nullopt;
}

void SimulatedApplicationLauncher::Launch(const InstalledApplication& application) {
  // Fails once: the message is cleared before the throw, so the next Launch succeeds.
  if (!failLaunch.isEmpty()) {
    const QString message = failLaunch;
    failLaunch.clear();
    throw PlatformException(message);
  }
  launched << application;
}

namespace Platform {
namespace {
std::unique_ptr<ApplicationLauncher>& Current() {
  // Built on first use, so the accessor has a launcher even before one is set.
  static std::unique_ptr<ApplicationLauncher> launcher =
      std::make_unique<SimulatedApplicationLauncher>();
  return launcher;
}
}  // namespace

ApplicationLauncher& applicationLauncher() { return *Current(); }
void SetApplicationLauncher(std::unique_ptr<ApplicationLauncher> launcher) {
  Current() = std::move(launcher);
}
}  // namespace Platform
