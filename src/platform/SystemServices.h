#pragma once
// Installs the real Linux backends of the system services: system facts, the
// sandbox query, activation, the login item, home-folder bookmarks and the
// question dialog. Start-up calls it once, before anything asks them.

namespace Platform {
void InstallLinuxSystemServices();
}  // namespace Platform
