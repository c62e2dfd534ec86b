#pragma once
// The XDG base folders, read in one place so tests redirect them to their own
// temporary folders instead of the user's.

#include <QString>

namespace XdgFolders {
// $XDG_CONFIG_HOME, else ~/.config.
QString ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
QString DataHome();

// Replaces both folders until ResetRoots; an empty text keeps the system's one.
void SetRoots(const QString& configHome, const QString& dataHome);
void ResetRoots();
}  // namespace XdgFolders
