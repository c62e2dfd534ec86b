#pragma once
// The start-up's wiring of the lower parts to the higher ones: every hook and
// listener through which the foundation, the shell, the engine and the status
// menu reach windows and services above them.

namespace Startup {
// Installs them all, replacing whatever was installed before.
void InstallHooks();
}  // namespace Startup
