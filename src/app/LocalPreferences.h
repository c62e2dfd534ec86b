#pragma once
// The product's own preferences: its defaults, and the structures it loads
// after the store has loaded and writes back whenever the store saves (the
// desktop-icon layouts, the favourite modes and mode names).

namespace LocalPreferences {

// Registers "ShowFirstLaunchv2", "StartOnLogin", "ShowUnsafe" and
// "RememberDesktopIconPositions" and starts an empty layout table.
void SetupLocalDefaults();
// Takes "DesktopLayouts" (an empty table when absent or not a dictionary),
// then loads the favourites.
void LoadLocalPreferences();
// Writes the layout table whole, then saves the favourites.
void SaveLocalPreferences();

}  // namespace LocalPreferences
