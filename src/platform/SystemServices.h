#pragma once
// Installs the real Linux backends of the system services: system facts, the
// sandbox query, activation, the login item, home-folder bookmarks, the
// question dialog and the file manager's scripting. Start-up calls it once, before anything asks
// them.

namespace Platform {
void InstallLinuxSystemServices();
}  // namespace Platform
