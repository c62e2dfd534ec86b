#include "statusmenu/DisplayFavorites.h"

#include "foundation/CorePreferences.h"

namespace DisplayFavorites {
namespace {
DictionaryRef mFavorites;
DictionaryRef mNames;

DictionaryRef StoredOrEmpty(const QString& key) {
  DictionaryRef stored = CorePreferences::GetPrefsDictionaryValue(key);
  return stored ? stored : NewDictionary();
}
}  // namespace

void Load() {
  mFavorites = StoredOrEmpty(QStringLiteral("FavoriteDisplayModes"));
  mNames = StoredOrEmpty(QStringLiteral("ResolutionDisplayNames"));
}

void Save() {
  if (!mFavorites || !mNames) Load();
  CorePreferences::SetPrefsDictionaryValue(QStringLiteral("FavoriteDisplayModes"), mFavorites);
  CorePreferences::SetPrefsDictionaryValue(QStringLiteral("ResolutionDisplayNames"), mNames);
}

}  // namespace DisplayFavorites
