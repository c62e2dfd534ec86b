// What earlier versions stored, converted in memory when it is read: names
// kept as favourite values, and entries keyed by version-1 signatures, which
// lack the pixel encoding. Nothing here saves or logs; the next save of the
// favourites writes the converted form.
#include "statusmenu/DisplayFavorites.h"

namespace DisplayFavorites {

bool MigrateFavoriteNames() {
  if (!mFavorites || !mNames) return false;
  bool converted = false;
  for (const QVariant& displayKey : mFavorites->Keys()) {
    if (displayKey.typeId() != QMetaType::QString) continue;
    const DictionaryRef favourites = DictionaryFrom(mFavorites->Value(displayKey));
    if (!favourites) continue;
    DictionaryRef names = DictionaryFrom(mNames->Lookup(displayKey, QVariant()));
    for (const QVariant& signature : favourites->Keys()) {
      if (signature.typeId() != QMetaType::QString) continue;
      const QVariant value = favourites->Value(signature);
      if (value.typeId() != QMetaType::QString) continue;
      const QString name = NormalizedName(value.toString());
      if (!name.isEmpty()) {
        if (!names) {
          names = NewDictionary();
          mNames->SetValue(displayKey, ToVariant(names));
        }
        if (!names->HasKey(signature)) names->SetValue(signature, name);
      }
      favourites->SetValue(signature, true);
      converted = true;
    }
  }
  return converted;
}

namespace {

// Moves each version-1 entry to every version-2 signature it stands for; an
// entry already under a version-2 signature keeps its value.
void Rekey(const DictionaryRef& entries, const QString& legacy, const QStringList& current) {
  if (!entries || !entries->HasKey(legacy)) return;
  const QVariant value = entries->Value(legacy);
  for (const QString& signature : current)
    if (!entries->HasKey(signature)) entries->SetValue(signature, value);
  entries->Remove(legacy);
}

}  // namespace

void MigrateModeSignatures(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  const QString key = StableDisplayKey(display);
  if (key.isEmpty()) return;
  if (!mFavorites || !mNames) Load();
  if (!mMigrationDisplays)
    mMigrationDisplays = std::make_unique<QHash<QString, std::weak_ptr<CGDisplayTQR>>>();
  const auto record = mMigrationDisplays->constFind(key);
  const bool passed = record != mMigrationDisplays->constEnd() && record->lock() == display;
  // The lookups of every menu item end here.
  if (passed && !mode) return;
  const DictionaryRef favourites = DictionaryFrom(mFavorites->Lookup(key, QVariant()));
  const DictionaryRef names = DictionaryFrom(mNames->Lookup(key, QVariant()));

  if (favourites || names) {
    bool needed = !passed;
    if (passed && mode) {
      // A mode the display does not list can still carry an old entry.
      const QString legacy = LegacyModeSignature(mode);
      needed = !legacy.isEmpty() &&
               ((favourites && favourites->HasKey(legacy)) || (names && names->HasKey(legacy)));
    }
    if (!needed) return;

    QList<CGDisplayModeRef> candidates = display->AvailableModes;
    if (CGDisplayModeRef current = display->CurrentMode()) candidates.append(current);
    if (mode) candidates.append(mode);
    QStringList legacyOrder;
    QHash<QString, QStringList> byLegacy;
    for (const CGDisplayModeRef& candidate : candidates) {
      const QString legacy = LegacyModeSignature(candidate);
      const QString signature = ModeSignature(candidate);
      if (legacy.isEmpty() || signature.isEmpty()) continue;
      if (!byLegacy.contains(legacy)) legacyOrder.append(legacy);
      QStringList& signatures = byLegacy[legacy];
      if (!signatures.contains(signature)) signatures.append(signature);
    }
    for (const QString& legacy : legacyOrder) {
      Rekey(favourites, legacy, byLegacy.value(legacy));
      Rekey(names, legacy, byLegacy.value(legacy));
    }
  }
  mMigrationDisplays->insert(key, display);
}

}  // namespace DisplayFavorites
