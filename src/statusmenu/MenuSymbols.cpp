#include "statusmenu/MenuSymbols.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "foundation/ResetRegistry.h"

namespace MenuSymbols {

// The badge cache lives with the titles (MenuSymbolsTitles.cpp).
void ResetBadges();

namespace {

// A symbol at a size, as the cache knows it. The size is kept to three
// decimals, so sizes that only differ beyond them share one image.
struct GlyphKey {
  QString name;
  QString description;
  qint64 thousandths;
  bool operator==(const GlyphKey&) const = default;
};
size_t qHash(const GlyphKey& key, size_t seed) {
  return qHashMulti(seed, key.name, key.description, key.thousandths);
}

// Entries are only added: every caller with the same key gets the same image.
QHash<GlyphKey, NativeImageRef> images;
bool checkedSystem = false;
bool supportsVisibility = false;

void Log(const QString& line) { CoreBasicUI::DebugLogTQR(line); }

NativeImageRef LoadGlyph(const QString& name, const QString& description, double size) {
  MenuServices& system = Platform::menuServices();
  NativeImageRef image = system.SymbolImage(name, description);
  if (!image) {
    const QString fallback = FallbackSymbolName(name);
    if (!fallback.isEmpty()) image = system.SymbolImage(fallback, description);
  }
  if (!image) {
    Log("Lumetra symbol is unavailable: " + name);
    return nullptr;
  }
  try {
    if (NativeImageRef configured = system.ConfiguredCopy(image, size, 0.0)) image = configured;
  } catch (const std::exception& e) {
    Log("Lumetra symbol configuration could not be applied: " + name + ": " + FailureMessage(e));
  }
  const QSizeF natural = image->size;
  if (natural.width() > 0 && natural.height() > 0)
    image->size = natural * (size / std::max(natural.width(), natural.height()));
  else
    image->size = QSizeF(size, size);
  image->isTemplate = true;
  return image;
}

}  // namespace

NativeImageRef Glyph(const QString& name, const QString& description, double pointSize) {
  if (name.isEmpty()) return nullptr;
  const double size = std::max(1.0, pointSize);
  const GlyphKey key{name, description, std::llround(std::min(size, 1e9) * 1000)};
  if (const auto cached = images.constFind(key); cached != images.constEnd()) return *cached;
  try {
    NativeImageRef image = LoadGlyph(name, description, size);
    // The fallback's image is kept under the requested name, so the next
    // call does not ask the system again.
    if (image) images.insert(key, image);
    return image;
  } catch (const std::exception& e) {
    Log("Lumetra symbol could not be loaded: " + name + ": " + FailureMessage(e));
    return nullptr;
  }
}

namespace {
// The 16-point menu symbols by key slot, loaded on first use; names get
// their slots as keys are made.
QHash<QString, int> keySlots;
struct KeyedSymbol {
  bool loaded = false;
  NativeImageRef image;
};
std::vector<KeyedSymbol> keyedSymbols;

void AssignImage(NativeMenuItem* item, const QString& name, const NativeImageRef& image) {
  try {
    Platform::menuServices().SetItemImage(*item, image);
    PreferVisibleMenuImage(item);
  } catch (const std::exception& e) {
    Log("Lumetra menu symbol could not be assigned: " + name + ": " + FailureMessage(e));
  }
}
}  // namespace

SymbolKey::SymbolKey(const QString& name) : mName(name) {
  if (name.isEmpty()) return;
  auto found = keySlots.constFind(name);
  mSlot = found != keySlots.cend() ? *found : *keySlots.insert(name, int(keySlots.size()));
  if (size_t(mSlot) >= keyedSymbols.size()) keyedSymbols.resize(mSlot + 1);
}

void Apply(NativeMenuItem* item, const SymbolKey& symbol) {
  if (!item || symbol.slot() < 0) return;
  KeyedSymbol& keyed = keyedSymbols[symbol.slot()];
  if (!keyed.loaded) {
    keyed.image = Glyph(symbol.name(), QString(), 16.0);
    // A symbol the system lacks is asked for again, as by name.
    keyed.loaded = keyed.image != nullptr;
  }
  if (keyed.image) AssignImage(item, symbol.name(), keyed.image);
}

void Apply(NativeMenuItem* item, const QString& name) {
  if (!item || name.isEmpty()) return;
  const NativeImageRef image = Glyph(name, QString(), 16.0);
  if (!image) return;
  AssignImage(item, name, image);
}

void PreferVisibleMenuImage(NativeMenuItem* item) {
  if (!item) return;
  if (!checkedSystem) {
    supportsVisibility = Platform::menuServices().SystemMajorVersion() >= 27;
    checkedSystem = true;
  }
  if (!supportsVisibility) return;
  try {
    Platform::menuServices().SetItemPreferredImageVisibility(*item, 1);
  } catch (const std::exception& e) {
    Log("Lumetra menu image visibility could not be requested: " + FailureMessage(e));
  }
}

void ApplyDesktop(QAction* item, const QString& name) {
  if (!item || name.isEmpty()) return;
  try {
    const NativeMenuItemRef handle = Platform::menuServices().ItemForAction(item);
    Apply(handle.get(), name);
  } catch (const std::exception& e) {
    Log("Lumetra application menu symbol could not be assigned: " + name + ": " +
        FailureMessage(e));
  }
}

QPixmap PictureIcon(const QString& name, double pointSize) {
  const NativeImageRef glyph = Glyph(name, QString(), pointSize);
  if (!glyph) return {};
  try {
    MenuServices& system = Platform::menuServices();
    const NativeImageRef tinted = system.TintedCopy(glyph, system.LabelColour());
    if (!tinted) return {};
    tinted->isTemplate = false;
    return QPixmap::fromImage(system.PictureFrom(tinted));
  } catch (const std::exception& e) {
    Log("Lumetra button symbol could not be loaded: " + FailureMessage(e));
    return {};
  }
}

namespace {
// The pictures of toolbar buttons and window glyphs, kept once made: a window
// asks for the same ones at each opening. They are all of one label colour;
// a request in another colour (the appearance changed) drops them.
struct AssetKey {
  QString name;
  qint64 thousandths;
  bool operator==(const AssetKey&) const = default;
};
size_t qHash(const AssetKey& key, size_t seed) {
  return qHashMulti(seed, key.name, key.thousandths);
}
struct KeptAsset {
  PictureRef pic;
  PictureRef pic2x;
};
QHash<AssetKey, KeptAsset> assets;
QRgb assetsColour = 0;
}  // namespace

PictureTQRRef PictureAsset(const QString& name, double pointSize) {
  if (name.isEmpty()) return nullptr;
  QRgb colour = 0;
  try {
    colour = Platform::menuServices().LabelColour().rgba();
  } catch (const std::exception& e) {
    Log("Lumetra button symbol could not be loaded: " + FailureMessage(e));
    return nullptr;
  }
  if (colour != assetsColour) {
    assets.clear();
    assetsColour = colour;
  }
  const AssetKey key{name, std::llround(std::clamp(pointSize, -1e9, 1e9) * 1000)};
  auto kept = assets.constFind(key);
  if (kept == assets.cend()) {
    const QPixmap picture = PictureIcon(name, pointSize);
    const QPixmap picture2x = PictureIcon(name, pointSize * 2);
    if (picture.isNull() || picture2x.isNull()) return nullptr;
    const PictureTQR made(picture, picture2x);
    kept = assets.insert(key, {made.Pic, made.Pic2x});
  }
  // Each caller gets pictures of its own: drawing on one copies it first.
  return std::make_shared<PictureTQR>(std::make_shared<QImage>(*kept->pic),
                                      std::make_shared<QImage>(*kept->pic2x));
}

QString FallbackSymbolName(const QString& name) {
  static const QHash<QString, QString> fallbacks = {
      {QStringLiteral("star.slash"), QStringLiteral("star")},
      {QStringLiteral("rectangle.and.arrow.up.right.and.arrow.down.left"),
       QStringLiteral("rectangle")},
      {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("rectangle")},
      {QStringLiteral("laptopcomputer"), QStringLiteral("display")},
      {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("arrow.clockwise")},
      {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("arrow.clockwise")},
      {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("bubble.left")},
  };
  // Symbol names are lower case; a caller's spelling does not matter.
  return fallbacks.value(name.toLower());
}

void ResetState() {
  images.clear();
  assets.clear();
  // Keys keep their slots; the images are loaded again.
  for (KeyedSymbol& keyed : keyedSymbols) keyed = {};
  checkedSystem = false;
  supportsVisibility = false;
  ResetBadges();
}

namespace {
const bool kResetRegistered = ResetRegistry::Register("MenuSymbols", &ResetState);
}  // namespace

}  // namespace MenuSymbols
