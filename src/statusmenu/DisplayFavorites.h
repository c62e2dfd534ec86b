#pragma once
// Favourite modes and custom mode names per display, kept in the preferences
// "FavoriteDisplayModes" and "ResolutionDisplayNames" under identities that
// outlive one scan of the displays: the stable display key (outer) and the
// version-2 mode signature (inner). Every change is saved at once, asks for a
// display refresh and writes one log line. What earlier versions stored is
// converted in memory when it is read. Main thread only.
//
// A display without a stable key, or a mode without a signature, holds
// nothing: reads give nothing and changes do nothing.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "base/Dictionary.h"
#include "display/CGDisplayTQR.h"

namespace DisplayFavorites {

// Stable display key → the display's favourites (version-2 signature → True)
// and its names (signature → name). Null until loaded.
extern DictionaryRef mFavorites;
extern DictionaryRef mNames;
// Stable display key → the display object whose entries were last re-keyed
// to version-2 signatures. Null until the first load or migration.
extern std::unique_ptr<QHash<QString, std::weak_ptr<CGDisplayTQR>>> mMigrationDisplays;

// "serial:<unique ID>", "display:<unique ID>|prefs:<preferences key>" or
// "builtin:<unique ID>"; empty when the display has no lasting identity.
QString StableDisplayKey(const CGDisplayRef& display);
// "v1:<w>:<h>:<pixel w>:<pixel h>:<rate, three decimals>:<I/O flags>"; empty
// for no mode or a width or height below 1.
QString LegacyModeSignature(const CGDisplayModeRef& mode);
// The version-1 signature with "v2" and the pixel encoding's UTF-8 bytes in
// upper-case hexadecimal as an eighth field.
QString ModeSignature(const CGDisplayModeRef& mode);
// The signature with its case folded, as the stored favourites are matched.
QString FoldedModeSignature(const CGDisplayModeRef& mode);
// Whether the two modes' signatures are equal (both empty included), told
// from their fields without making the signatures.
bool SameModeSignature(const CGDisplayModeTQR& a, const CGDisplayModeTQR& b);
// A hash of a folded signature, and the same of a mode's folded signature
// made without keeping it: equal signatures give equal hashes.
quint64 SignatureHash(const QString& folded);
quint64 FoldedSignatureHash(const CGDisplayModeTQR& mode);

// Reads both preferences afresh (a value that is not a dictionary is kept
// aside under a backup key and the list starts empty), then converts text
// favourites of earlier versions and saves when it did.
void Load();
// Writes both preferences, loading them first when they never were; writes
// nothing before the preferences store has loaded.
void Save();
// The display's favourites or names, after re-keying its older entries; with
// create, an empty dictionary replaces a missing or unusable one.
DictionaryRef StoredModes(const CGDisplayRef& display, bool create);
DictionaryRef StoredNames(const CGDisplayRef& display, bool create);

bool IsFavorite(const CGDisplayRef& display, const CGDisplayModeRef& mode);

// The favourites and names of one display read once, for callers that ask
// about many of its modes in one go. It answers from what was stored when
// it was made.
class Lookup {
 public:
  explicit Lookup(const CGDisplayRef& display);
  bool IsFavorite(const CGDisplayModeRef& mode) const;
  QString ModeName(const CGDisplayModeRef& mode) const;
  // The stored favourites' signatures with their case folded.
  const QSet<QString>& FavoriteKeys() const { return mFavorites; }
  // As HasFavorites(display) answered when the lookup was made.
  bool HasFavorites() const { return mHasFavorites; }

 private:
  // Keyed by the signature with its case folded, as the stored dictionaries
  // match them.
  QSet<QString> mFavorites;
  QHash<QString, QString> mNames;
  bool mHasFavorites = false;
};
// The display's lookup, the same object for as long as nothing it was made
// from has changed: the display's key, its stored favourites and names, and
// the stored lists themselves (a load replaces them). The re-keying of older
// entries runs first, as for every read.
std::shared_ptr<Lookup> SharedLookup(const CGDisplayRef& display);
// Also true when only favourites the display no longer offers are stored.
bool HasFavorites(const CGDisplayRef& display);
// The favourite modes the display offers now (unsafe ones only while
// "ShowUnsafe" is on), one per signature (the current mode's, else the
// first), sorted by CompareModes.
QList<CGDisplayModeRef> AvailableModes(const CGDisplayRef& display);
// The same from the display's favourites and current mode read already.
QList<CGDisplayModeRef> AvailableModes(const CGDisplayRef& display, const Lookup& stored,
                                       const CGDisplayModeRef& current);
// The same from the modes at `candidates` only (ascending indices into the
// display's modes), which hold every favourite, with "ShowUnsafe" read
// already.
QList<CGDisplayModeRef> AvailableModes(const CGDisplayRef& display, const Lookup& stored,
                                       const CGDisplayModeRef& current,
                                       const QList<qint64>& candidates, bool showUnsafe);
// Ascending by width, height, rate, pixel width, pixel height, I/O flags,
// then the pixel encoding (case-sensitive).
qint64 CompareModes(const CGDisplayModeRef& a, const CGDisplayModeRef& b);
void SetFavorite(const CGDisplayRef& display, const CGDisplayModeRef& mode, bool on);
void Toggle(const CGDisplayRef& display, const CGDisplayModeRef& mode);
// Removes every favourite of the display; its names stay.
void Clear(const CGDisplayRef& display);
QString ModeName(const CGDisplayRef& display, const CGDisplayModeRef& mode);
// A name that normalizes to the empty text removes the stored one.
void SetModeName(const CGDisplayRef& display, const CGDisplayModeRef& mode, const QString& name);
// Line breaks and tabs become spaces, other control characters go, then
// trimmed and cut to 100 characters (never inside a character).
QString NormalizedName(const QString& name);
// Saves, saves the preferences store, asks for a display refresh and logs
// "Lumetra: resolution preferences <change> for <display name>".
void FavoritesChanged(const CGDisplayRef& display, const QString& change);

// Moves names stored as favourite values by earlier versions into the names
// and leaves True; true when any favourite value was a text.
bool MigrateFavoriteNames();
// Re-keys the display's version-1 entries to the version-2 signatures of the
// modes it offers now (and of the mode given); existing entries win.
void MigrateModeSignatures(const CGDisplayRef& display, const CGDisplayModeRef& mode);

// Forgets everything in memory (for tests).
void ResetState();

}  // namespace DisplayFavorites
