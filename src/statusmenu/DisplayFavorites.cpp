/*
 * Keeps the user's favourite resolutions and resolution names per display, in two stored
 * dictionaries keyed by display and then by mode signature. The lists are loaded on first use and
 * share one path to a display's entry, which runs the migration before looking anything up.
 * SetFavorite, Clear and SetModeName edit the live dictionaries and, if something changed, finish
 * in FavoritesChanged, which saves and asks for a display refresh. Readers that test many modes
 * use a Lookup, a case-folded snapshot that SharedLookup reuses until the change counts of the
 * dictionaries behind it move.
 */
#include "statusmenu/DisplayFavorites.h"

#include <QSet>
#include <algorithm>
#include <bit>
#include <cmath>

#include "BuildInfo.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "display/CoreEngine.h"
#include "display/StoredDictionaries.h"
#include "foundation/CorePreferences.h"
#include "foundation/ObjectMemo.h"
#include "foundation/ResetRegistry.h"
#include "foundation/TextCharacters.h"
#include "platform/preferences/Preferences.h"

namespace DisplayFavorites {

// Maps a display key to a dictionary whose keys are mode signatures. Null until Load has run,
// which callers take as the sign to load.
DictionaryRef mFavorites;
DictionaryRef mNames;
// Holds weak pointers, so the table keeps no display alive.
std::unique_ptr<QHash<QString, std::weak_ptr<CGDisplayTQR>>> mMigrationDisplays;

namespace {

const QString kFavoritesKey = QStringLiteral("FavoriteDisplayModes");
const QString kNamesKey = QStringLiteral("ResolutionDisplayNames");
constexpr qsizetype kNameLength = 100;

// The store is taken by reference because Load assigns the same global that was passed in; a copy
// would still be null after loading. Returns null for a display without a key, or without an entry
// when create is false.
DictionaryRef StoredEntries(DictionaryRef& store, const CGDisplayRef& display, bool create) {
  const QString key = StableDisplayKey(display);
  if (key.isEmpty()) return nullptr;
  if (!store) Load();
  MigrateModeSignatures(display, nullptr);
  if (DictionaryRef entries = DictionaryFrom(store->Lookup(key, QVariant()))) return entries;
  if (!create) return nullptr;
  DictionaryRef entries = NewDictionary();
  // Callers edit the returned dictionary and then save the whole store, so the store has to hold
  // this same object. Nothing is saved here: a new entry stays in memory until the caller's change
  // is written.
  store->SetValue(key, ToVariant(entries));
  return entries;
}

bool IsText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The menu asks for the same keys and signatures thousands of times per
// build, and formatting them is most of its cost.
struct KeyInputs {
  // A remembered key is reused while these fields compare equal, so a property that starts to
  // influence the key must be added here, or a stale key would be returned.
  qint64 serial, vendor, model;
  bool builtin;
  QString prefsKey;
  bool operator==(const KeyInputs&) const = default;
};
struct SignatureInputs {
  qint64 width, height, widthPixels, heightPixels;
  // Compared as bits, so a rate that is not a number is remembered too.
  quint64 rateBits;
  quint32 flags;
  QString encoding;
  bool operator==(const SignatureInputs&) const = default;
};
struct Signatures {
  // `folded`: the signature as the stored dictionaries match it. The
  // version-1 signature, read only by the migration, is derived from it.
  QString signature, folded;
};
ObjectMemo<CGDisplayTQR, KeyInputs, QString> keyMemo;
ObjectMemo<CGDisplayModeTQR, SignatureInputs, Signatures> signatureMemo;

// A lookup kept for a display key, with what it was read from: both stored
// lists and the display's entries in them, each at its change count. The
// menu asks for every display's lookup at every opening, and re-reading
// and case-folding every stored key each time is most of a build.
struct KeptLookup {
  struct Read {
    DictionaryRef dictionary;
    quint64 changes = 0;
    // A display without an entry is kept as a null dictionary and counts as unchanged. An entry
    // added later is noticed through the change count of the list that receives it.
    bool Unchanged() const { return !dictionary || dictionary->ChangeCount() == changes; }
  };
  Read favoriteLists, nameLists, favorites, names;
  std::shared_ptr<Lookup> lookup;
};
QHash<QString, KeptLookup> keptLookups;

KeptLookup::Read ReadOf(const DictionaryRef& dictionary) {
  return {dictionary, dictionary ? dictionary->ChangeCount() : 0};
}

// Tries the strongest identity first. With the id X, a valid serial number gives "serial:X";
// otherwise a preferences key P gives "display:X|prefs:P", even when the id is empty; otherwise a
// built-in display gives "builtin:X". An empty result means that nothing can be stored for the
// display. Changing these texts would orphan the entries already saved under them.
QString MakeStableDisplayKey(const CGDisplayTQR& display) {
  const QString prefsKey = display.IODisplayPrefsKey.trimmed();
  const QString id = display.GetUniqueID();
  if (CGDisplayTQR::IsValidNumber(display.SerialNumber) && !id.isEmpty())
    return QStringLiteral("serial:") + id;
  if (!prefsKey.isEmpty())
    return QStringLiteral("display:") + id + QStringLiteral("|prefs:") + prefsKey;
  if (display.IsBuiltin && !id.isEmpty()) return QStringLiteral("builtin:") + id;
  return QString();
}

bool HasSignature(const CGDisplayModeTQR& mode) { return mode.Width >= 1 && mode.Height >= 1; }

// QString::number ignores the locale: the rate always has a full stop.
QString RateText(double rate) { return QString::number(rate, 'f', 3); }

// A mode of 1920 by 1080, 3840 by 2160 pixels, 60 Hz, flags 7 and encoding "AB" gives
// "v2:1920:1080:3840:2160:60.000:7:4142". A width or height below 1 gives empty signatures.
Signatures MakeSignatures(const CGDisplayModeTQR& mode) {
  if (!HasSignature(mode)) return {};
  const QString legacy = QStringList{QStringLiteral("v1"),
                                     QString::number(mode.Width),
                                     QString::number(mode.Height),
                                     QString::number(mode.WidthPixels),
                                     QString::number(mode.HeightPixels),
                                     RateText(mode.RefreshRate),
                                     QString::number(mode.IOFlags)}
                             .join(u':');
  // Writing the encoding as hexadecimal keeps colons out of it, so the last colon is the one
  // before the encoding, even when the encoding is empty. LegacyModeSignature relies on that.
  const QString signature = QStringLiteral("v2") + legacy.mid(2) + u':' +
                            QString::fromLatin1(mode.New_PixelEncoding.toUtf8().toHex().toUpper());
  return {signature, signature.toCaseFolded()};
}

Signatures SignaturesOf(const CGDisplayModeTQR& mode) {
  return signatureMemo.Get(
      mode,
      {mode.Width, mode.Height, mode.WidthPixels, mode.HeightPixels,
       std::bit_cast<quint64>(mode.RefreshRate), mode.IOFlags, mode.New_PixelEncoding},
      MakeSignatures);
}

}  // namespace

QString StableDisplayKey(const CGDisplayRef& display) {
  if (!display) return QString();
  return keyMemo.Get(*display,
                     {display->SerialNumber, display->VendorNumber, display->ModelNumber,
                      display->IsBuiltin, display->IODisplayPrefsKey},
                     MakeStableDisplayKey);
}

// The version-2 signature is the version-1 one renamed, with the pixel
// encoding added after a last colon.
QString LegacyModeSignature(const CGDisplayModeRef& mode) {
  const QString signature = ModeSignature(mode);
  if (signature.isEmpty()) return QString();
  // In "v2:1920:1080:3840:2160:60.000:7:4142" the last colon is at index 31, so the 29 characters
  // from index 2 are kept, giving "v1:1920:1080:3840:2160:60.000:7".
  return QStringLiteral("v1") + signature.mid(2, signature.lastIndexOf(u':') - 2);
}

QString ModeSignature(const CGDisplayModeRef& mode) {
  return mode ? SignaturesOf(*mode).signature : QString();
}

QString FoldedModeSignature(const CGDisplayModeRef& mode) {
  return mode ? SignaturesOf(*mode).folded : QString();
}

// Gives the answer that comparing the two signature texts would give, but builds as little text as
// it can. A field added to the signature has to be compared here as well.
bool SameModeSignature(const CGDisplayModeTQR& a, const CGDisplayModeTQR& b) {
  // Two modes without a signature count as the same, since both signatures are empty.
  if (!HasSignature(a) || !HasSignature(b)) return HasSignature(a) == HasSignature(b);
  if (a.Width != b.Width || a.Height != b.Height || a.WidthPixels != b.WidthPixels ||
      a.HeightPixels != b.HeightPixels || a.IOFlags != b.IOFlags)
    return false;
  // The signature holds the encoding's UTF-8 bytes: texts that differ are
  // compared as those.
  if (a.New_PixelEncoding != b.New_PixelEncoding &&
      a.New_PixelEncoding.toUtf8() != b.New_PixelEncoding.toUtf8())
    return false;
  if (std::bit_cast<quint64>(a.RefreshRate) == std::bit_cast<quint64>(b.RefreshRate)) return true;
  // Rates that round to one text lie within a thousandth of each other:
  // the variants of one size nearly always differ by far more, and are told
  // apart without writing their texts.
  if (std::fabs(a.RefreshRate - b.RefreshRate) > 0.002) return false;
  // Closeness alone does not decide: 59.9394 and 59.9396 become "59.939" and "59.940" and differ,
  // while 59.9401 and 59.9404 both become "59.940". Rates that are not numbers also get here,
  // because the test above is false for them.
  return RateText(a.RefreshRate) == RateText(b.RefreshRate);
}

// Expects text that is already case-folded; otherwise signatures that differ in letter case would
// hash differently. The fixed seed keeps the result the same for equal texts.
quint64 SignatureHash(const QString& folded) { return quint64(qHash(folded, size_t(0))); }

quint64 FoldedSignatureHash(const CGDisplayModeTQR& mode) {
  // Builds the signature directly, without going through signatureMemo. Modes without a signature
  // share the hash of the empty text.
  return SignatureHash(MakeSignatures(mode).folded);
}

void Load() {
  keptLookups.clear();
  mFavorites.reset();
  mNames.reset();
  mMigrationDisplays = std::make_unique<QHash<QString, std::weak_ptr<CGDisplayTQR>>>();
  mFavorites = StoredDictionaries::Read(kFavoritesKey, QStringLiteral("favorite resolutions"));
  mNames = StoredDictionaries::Read(kNamesKey, QStringLiteral("resolution names"));
  // From here on both lists are non-null, which the code that calls Load depends on. It also keeps
  // the Save below from calling Load again.
  if (!mFavorites) mFavorites = NewDictionary();
  if (!mNames) mNames = NewDictionary();
  if (MigrateFavoriteNames()) Save();
}

void Save() {
  // Before the store has loaded nothing was read: writing would replace the
  // stored lists with empty ones.
  if (!CorePreferences::HasInitialized) return;
  if (!mFavorites || !mNames) Load();
  StoredDictionaries::Write(kFavoritesKey, mFavorites);
  StoredDictionaries::Write(kNamesKey, mNames);
}

DictionaryRef StoredModes(const CGDisplayRef& display, bool create) {
  return StoredEntries(mFavorites, display, create);
}

DictionaryRef StoredNames(const CGDisplayRef& display, bool create) {
  return StoredEntries(mNames, display, create);
}

bool IsFavorite(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  const QString signature = ModeSignature(mode);
  if (signature.isEmpty()) return false;
  const DictionaryRef favourites = StoredModes(display, false);
  // The presence of the key makes a favourite; the value stored under it is not read.
  return favourites && favourites->HasKey(signature);
}

bool HasFavorites(const CGDisplayRef& display) {
  const DictionaryRef favourites = StoredModes(display, false);
  return favourites && !favourites->IsEmpty();
}

QList<CGDisplayModeRef> AvailableModes(const CGDisplayRef& display) {
  // A display without an entry is answered here, before a Lookup is built and the current mode is
  // fetched.
  if (!display || !StoredModes(display, false)) return {};
  return AvailableModes(display, Lookup(display), display->CurrentMode());
}

namespace {
bool ShowUnsafe() {
  return CorePreferences::GetPrefsBoolValue(QStringLiteral("ShowUnsafe"), QString(), false);
}

// Collects the favourites among the visited modes, one per signature, and sorts them. If modes A
// and B share a signature and B is current, A takes slot 0 and B then overwrites it, so the list
// holds the mode in use.
template <typename ForEachMode>
QList<CGDisplayModeRef> FavoriteModes(const Lookup& stored, const CGDisplayModeRef& current,
                                      bool showUnsafe, ForEachMode forEachMode) {
  QList<CGDisplayModeRef> result;
  QHash<QString, qsizetype> positions;
  forEachMode([&](const CGDisplayModeRef& mode) {
    if (!mode || (!mode->Safe && !showUnsafe)) return;
    if (!stored.IsFavorite(mode)) return;
    const QString signature = ModeSignature(mode);
    const auto known = positions.constFind(signature);
    if (known == positions.constEnd()) {
      positions.insert(signature, result.size());
      result.append(mode);
    } else if (current && current->EqualTo(mode)) {
      result[*known] = mode;
    }
  });
  if (result.size() > 1)
    std::stable_sort(result.begin(), result.end(),
                     [](const CGDisplayModeRef& a, const CGDisplayModeRef& b) {
                       // The sort is stable, so modes that compare equal keep the order in which
                       // they were visited.
                       return CompareModes(a, b) < 0;
                     });
  return result;
}
}  // namespace

QList<CGDisplayModeRef> AvailableModes(const CGDisplayRef& display, const Lookup& stored,
                                       const CGDisplayModeRef& current) {
  if (!display) return {};
  return FavoriteModes(stored, current, ShowUnsafe(), [&](const auto& visit) {
    for (const CGDisplayModeRef& mode : std::as_const(display->AvailableModes)) visit(mode);
  });
}

// The candidates are indexes into the display's AvailableModes; with 12 modes, -1 and 12 are
// skipped and 11 is visited. A favourite whose index is not among them is missing from the result.
QList<CGDisplayModeRef> AvailableModes(const CGDisplayRef& display, const Lookup& stored,
                                       const CGDisplayModeRef& current,
                                       const QList<qint64>& candidates, bool showUnsafe) {
  if (!display) return {};
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  return FavoriteModes(stored, current, showUnsafe, [&](const auto& visit) {
    for (qint64 k : candidates)
      if (k >= 0 && k < modes.size()) visit(modes[k]);
  });
}

// Sorts null before a mode, then by the keys in the order listed. Callers should use the sign
// alone, since the final text comparison may return values other than -1 and 1.
qint64 CompareModes(const CGDisplayModeRef& a, const CGDisplayModeRef& b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  // A rate that is not a number is smaller nor larger: the next key decides.
  for (const int order :
       {Order(a->Width, b->Width), Order(a->Height, b->Height),
        Order(a->RefreshRate, b->RefreshRate), Order(a->WidthPixels, b->WidthPixels),
        Order(a->HeightPixels, b->HeightPixels), Order(a->IOFlags, b->IOFlags)})
    if (order != 0) return order;
  return QString::compare(a->New_PixelEncoding, b->New_PixelEncoding, Qt::CaseSensitive);
}

void SetFavorite(const CGDisplayRef& display, const CGDisplayModeRef& mode, bool on) {
  const QString signature = ModeSignature(mode);
  if (signature.isEmpty()) return;
  MigrateModeSignatures(display, mode);
  // Passing `on` as create means that switching a favourite off does not add an empty entry for
  // the display.
  const DictionaryRef favourites = StoredModes(display, on);
  if (!favourites) return;
  if (on) {
    if (favourites->HasKey(signature)) return;
    favourites->SetValue(signature, true);
  } else {
    if (!favourites->HasKey(signature)) return;
    favourites->Remove(signature);
    // Dropping the emptied entry keeps displays without favourites out of the stored list.
    if (favourites->IsEmpty()) mFavorites->Remove(StableDisplayKey(display));
  }
  FavoritesChanged(display, QStringLiteral("updated"));
}

void Toggle(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  SetFavorite(display, mode, !IsFavorite(display, mode));
}

void Clear(const CGDisplayRef& display) {
  const QString key = StableDisplayKey(display);
  if (key.isEmpty()) return;
  // Clear goes to the list directly rather than through StoredEntries, so it has to load it
  // itself. The display's resolution names are left alone.
  if (!mFavorites) Load();
  if (!mFavorites->HasKey(key)) return;
  mFavorites->Remove(key);
  FavoritesChanged(display, QStringLiteral("cleared"));
}

QString ModeName(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  const QString signature = ModeSignature(mode);
  if (signature.isEmpty()) return QString();
  const DictionaryRef names = StoredNames(display, false);
  if (!names) return QString();
  const QVariant stored = names->Lookup(signature, QVariant());
  // Normalised on reading too, so a stored text that did not come from SetModeName still shows as
  // one short line. A value that is not text counts as no name.
  return IsText(stored) ? NormalizedName(stored.toString()) : QString();
}

// A name that is empty after normalising removes the stored one.
void SetModeName(const CGDisplayRef& display, const CGDisplayModeRef& mode, const QString& name) {
  const QString signature = ModeSignature(mode);
  if (signature.isEmpty()) return;
  MigrateModeSignatures(display, mode);
  const QString normalized = NormalizedName(name);
  const DictionaryRef names = StoredNames(display, !normalized.isEmpty());
  if (!names) return;
  if (normalized.isEmpty()) {
    if (!names->HasKey(signature)) return;
    names->Remove(signature);
    if (names->IsEmpty()) mNames->Remove(StableDisplayKey(display));
  } else {
    const QVariant stored = names->Lookup(signature, QVariant());
    // Letter case counts here: changing only the case is a rename.
    if (IsText(stored) && QString::compare(stored.toString(), normalized, Qt::CaseSensitive) == 0)
      return;
    names->SetValue(signature, normalized);
  }
  FavoritesChanged(display, QStringLiteral("renamed"));
}

// Line breaks and tabs become spaces before the other control characters are dropped, so
// "Work\tdesk" becomes "Work desk" and not "Workdesk".
QString NormalizedName(const QString& name) {
  QString text = name;
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  text.replace(u'\t', u' ');
  // Every other control character goes too (NUL among them): a name is one
  // line of plain text that the preferences hold and give back unchanged.
  text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  // The second trim is for the cut: if the 100th character is a space, the shortened name would
  // otherwise end in it.
  return TextCharacters::Left(text.trimmed(), kNameLength).trimmed();
}

// The order matters: the lists go into the preferences, the preferences are saved, and then the
// refresh is requested.
void FavoritesChanged(const CGDisplayRef& display, const QString& change) {
  Save();
  CorePreferences::Save();
  CoreEngine::RequestDisplayRefresh();
  if (display)
    CoreBasicUI::DebugLogTQR("Lumetra: resolution preferences " + change + " for " +
                             display->DisplayName());
}

// Takes a snapshot that does not follow later edits. Inside Lookup, mFavorites and mNames are its
// own members and hide the stored lists of the same names.
Lookup::Lookup(const CGDisplayRef& display) {
  if (const DictionaryRef favourites = StoredModes(display, false)) {
    mHasFavorites = !favourites->IsEmpty();
    for (const QVariant& key : favourites->Keys())
      if (IsText(key)) mFavorites.insert(key.toString().toCaseFolded());
  }
  if (const DictionaryRef names = StoredNames(display, false)) {
    for (qsizetype i = 0; i < names->KeyCount(); ++i) {
      const QVariant key = names->Key(i);
      const QVariant name = names->ValueAt(i);
      if (IsText(key) && IsText(name))
        mNames.insert(key.toString().toCaseFolded(), NormalizedName(name.toString()));
    }
  }
}

bool Lookup::IsFavorite(const CGDisplayModeRef& mode) const {
  if (!mode || mFavorites.isEmpty()) return false;
  const Signatures signatures = SignaturesOf(*mode);
  // Without the test for an empty signature, an empty stored key would match modes that have no
  // valid size.
  return !signatures.signature.isEmpty() && mFavorites.contains(signatures.folded);
}

QString Lookup::ModeName(const CGDisplayModeRef& mode) const {
  if (!mode || mNames.isEmpty()) return QString();
  const Signatures signatures = SignaturesOf(*mode);
  return signatures.signature.isEmpty() ? QString() : mNames.value(signatures.folded);
}

std::shared_ptr<Lookup> SharedLookup(const CGDisplayRef& display) {
  const QString key = StableDisplayKey(display);
  // Nothing is stored without a key: the empty lookup costs nothing.
  if (key.isEmpty()) return std::make_shared<Lookup>(display);
  if (!mFavorites || !mNames) Load();
  // The migration may alter the lists, so it runs before the change counts are compared.
  MigrateModeSignatures(display, nullptr);
  const auto found = keptLookups.constFind(key);
  // While the lists are the same objects and unchanged, so is the entry
  // each holds for the key.
  if (found != keptLookups.cend() && found->favoriteLists.dictionary == mFavorites &&
      found->nameLists.dictionary == mNames && found->favoriteLists.Unchanged() &&
      found->nameLists.Unchanged() && found->favorites.Unchanged() && found->names.Unchanged())
    return found->lookup;
  auto lookup = std::make_shared<Lookup>(display);
  // The counts are read after the lookup is built, because building it also passes through the
  // migration. Callers still holding an older lookup keep their snapshot.
  keptLookups.insert(key, {ReadOf(mFavorites), ReadOf(mNames),
                           ReadOf(DictionaryFrom(mFavorites->Lookup(key, QVariant()))),
                           ReadOf(DictionaryFrom(mNames->Lookup(key, QVariant()))), lookup});
  return lookup;
}

// Leaves both lists null, so the next use loads them from the preferences again. Edits that were
// not saved are lost.
void ResetState() {
  keptLookups.clear();
  mFavorites.reset();
  mNames.reset();
  mMigrationDisplays.reset();
  StoredDictionaries::Reset();
  keyMemo.Clear();
  signatureMemo.Clear();
}

namespace {
const bool kResetRegistered = ResetRegistry::Register("DisplayFavorites", &ResetState);
}  // namespace

}  // namespace DisplayFavorites
