/*
 * Keeps one shared layout table, held by DesktopLayoutManager, through its empty start, reload and
 * saving; the favourites follow it in both load and save.
 */
#include "app/LocalPreferences.h"

#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"
#include "statusmenu/DisplayFavorites.h"

namespace LocalPreferences {

void SetupLocalDefaults() {
  DesktopLayoutManager::layouts = NewDictionary();
  CorePreferences::SetPrefsDefaultValue(QStringLiteral("ShowFirstLaunchv2"), false);
  CorePreferences::SetPrefsDefaultValue(QStringLiteral("StartOnLogin"), false);
  CorePreferences::SetPrefsDefaultValue(QStringLiteral("ShowUnsafe"), true);
  CorePreferences::SetPrefsDefaultValue(QStringLiteral("RememberDesktopIconPositions"), false);
}

void LoadLocalPreferences() {
  // Lets go of the table held so far, so the load starts from none and cannot merge into older
  // entries.
  DesktopLayoutManager::layouts.reset();
  DesktopLayoutManager::LoadLayouts();
  DisplayFavorites::Load();
}

void SaveLocalPreferences() {
  DesktopLayoutManager::SaveLayouts();
  DisplayFavorites::Save();
}

}  // namespace LocalPreferences
