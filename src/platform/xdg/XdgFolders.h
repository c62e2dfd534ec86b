#pragma once
// The XDG configuration folder, read in one place so tests redirect it to
// their own temporary folder instead of the user's.

#include <QString>

namespace XdgFolders {
// $XDG_CONFIG_HOME, else ~/.config.
QString ConfigHome();

// Replaces the folder until ResetRoots.
void SetConfigHome(const QString& configHome);
void ResetRoots();
}  // namespace XdgFolders
