#pragma once
// The one road to the program's settings: typed getters that fall back on
// registered defaults, setters that write through and synchronise at once, and
// the load and save of the whole store with the product's hooks.
//
// The empty domain is the application's own (its bundle identifier);
// "NSGlobalDomain" names the global domain. Every call is made on the main
// thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

#include "base/Dictionary.h"

namespace CorePreferences {

// The registered default of each key; null until Load (or the debugging-mode
// query) creates it.
extern DictionaryRef dPreferenceDefaults;
// True once Load has registered the defaults and synchronised; never reset.
extern bool HasInitialized;
// The date key under which Load keeps the time of the product's first launch.
inline const QString kFirstUseKey = QStringLiteral("RuduzuvozeruZovizedazored");

// Getters never fail on an absent key: they give the registered default, else
// the typed fallback. Before Load they read nothing and give just that (the
// Boolean getter reads anyway when readBeforeLoad is true).
QString GetPrefsStrValue(const QString& key);
// A stored Boolean, a number (true unless 0), or a text "true"/"yes",
// "false"/"no" or a number; any other value counts as absent.
bool GetPrefsBoolValue(const QString& key, const QString& domain, bool readBeforeLoad);
// A stored number, or a text that is a decimal number; anything else counts as
// absent.
double GetPrefsNumberValue(const QString& key, const QString& domain);
// A number or numeric text is legacy seconds since 1904, any other text an
// ISO 8601 stamp (invalid when unreadable). Absent: the registered default,
// which must be a date-time (TypeMismatchException), else defaultValue.
QDateTime GetPrefsDateValue(const QString& key, const QDateTime& defaultValue,
                            const QString& domain);
// Stored data exactly, zero bytes included; any other value as its text.
QByteArray GetPrefsBinaryValue(const QString& key);
// A new dictionary on every call; anything but a stored dictionary counts as
// absent. A registered default must be a dictionary (TypeMismatchException).
DictionaryRef GetPrefsDictionaryValue(const QString& key);

// Setters store in the application's domain (the Boolean one in the domain
// given) and synchronise it; an empty text or bytes, an invalid date, a null
// dictionary or remove = true removes the key. A failed synchronise is only
// logged. The file itself may be written a moment later, once for a burst of
// changes; Synchronize (and so Load and Save) writes at once.
void SetPrefsValue(const QString& key, const QString& value);
void SetPrefsValue(const QString& key, bool value, bool remove, const QString& domain);
// Stored as the date's ISO 8601 text with its offset.
void SetPrefsValue(const QString& key, const QDateTime& value);
void SetPrefsBinaryValue(const QString& key, const QByteArray& value);
void SetPrefsDictionaryValue(const QString& key, const DictionaryRef& value);

// Registers a default in memory only. Raises NilObjectException before the
// defaults dictionary exists.
void SetPrefsDefaultValue(const QString& key, const QVariant& value);
QVariant GetDefault(const QString& key, const QVariant& fallback);
void SetupGlobalDefaults();

// Once per process: registers the defaults, synchronises, runs the product's
// load hook, keeps the first-use date.
// The product's own preferences: its defaults, what it reads after a load
// and writes on every save. The start-up installs them; until then each
// does nothing.
struct ProductHooks {
  std::function<void()> setupLocalDefaults;
  std::function<void()> loadLocalPreferences;
  std::function<void()> saveLocalPreferences;
};
ProductHooks& productHooks();
void ResetProductHooks();

void Load();
// Writes the version keys, runs the product's save hook and synchronises.
void Save();
void Synchronize();

// The dictionary as XML property-list text. Raises NilObjectException for null.
QString OmDictToNativeStr(const DictionaryRef& value);

// The platform's preferences, current user and any host. Here both the empty
// domain and "NSGlobalDomain" mean the global domain.
QVariant AppGetKeyTQR(const QString& domain, const QString& key);
bool AppSetKeyTQR(const QString& domain, const QString& key, const QVariant& value);
bool AppRemoveKeyTQR(const QString& domain, const QString& key);
// The empty domain means the global domain. False, with a debug-log line, when
// the domain could not be synchronised.
bool SynchronizeTQR(const QString& domain, bool anyUser, bool anyHost);

}  // namespace CorePreferences
