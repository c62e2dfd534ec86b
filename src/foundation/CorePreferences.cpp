/*
 * Turns typed reads and writes of settings into calls on the platform's preferences service, with
 * property-list conversion in between. A getter asks the stored domain first and then
 * dPreferenceDefaults, while a setter stores a value or removes its key. Both meet in
 * AppGetKeyTQR, AppSetKeyTQR and AppRemoveKeyTQR, where an empty domain means the global one, so
 * OwnOr fills in the program's own before that point. HasInitialized gates stored reads, apart
 * from a Boolean read with readBeforeLoad, so Load has to come before a getter whose stored value
 * matters.
 */
#include "foundation/CorePreferences.h"

#include "BuildInfo.h"
#include "base/DebugLog.h"
#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "base/TextCompare.h"
#include "foundation/CoreFoundationExtension.h"
#include "foundation/ExtensionDate.h"
#include "platform/preferences/PlistXml.h"
#include "platform/preferences/Preferences.h"

namespace CorePreferences {

DictionaryRef dPreferenceDefaults;
bool HasInitialized = false;

namespace {

QString BundleIdentifier() { return QString::fromLatin1(BuildInfo::kBundleIdentifier); }

QString OwnOr(const QString& domain) { return domain.isEmpty() ? BundleIdentifier() : domain; }

// The low-level calls name the global domain by the empty text too.
QString PlatformDomain(const QString& domain) {
  return domain.isEmpty() || PreferencesService::IsGlobalDomain(domain)
             ? PreferencesService::GlobalDomain()
             : domain;
}

// Raises NilObjectException for an invalid date and InvalidArgumentException for a year outside 1
// to 9999.
QString TextForm(const QVariant& value) {
  if (value.typeId() == QMetaType::QDateTime)
    return ExtensionDate::ISO8601TimeStampTQR(value.toDateTime());
  return value.toString();
}

// A number, or a text that is one; *number gets its value.
bool NumericValue(const QVariant& value, double* number) {
  // 64-bit integers and doubles are the number types ValueAsOmTQR produces from a stored value. A
  // Boolean is no number here, and *number stays untouched on false.
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
      *number = value.toDouble();
      return true;
    case QMetaType::QString: {
      const QString text = value.toString().trimmed();
      if (!NumericText::IsDecimalNumber(text)) return false;
      *number = text.toDouble();
      return true;
    }
    default:
      return false;
  }
}

// A stored Boolean, a number (true unless 0) or a text that says which
// ("true"/"yes", "false"/"no", or a number); other values are no Boolean.
bool BooleanValue(const QVariant& value, bool* result) {
  if (value.typeId() == QMetaType::Bool) {
    *result = value.toBool();
    return true;
  }
  if (value.typeId() == QMetaType::QString) {
    const QString text = value.toString().trimmed();
    if (TextEquals(text, QStringLiteral("true")) || TextEquals(text, QStringLiteral("yes"))) {
      *result = true;
      return true;
    }
    if (TextEquals(text, QStringLiteral("false")) || TextEquals(text, QStringLiteral("no"))) {
      *result = false;
      return true;
    }
  }
  // Texts that name neither answer get here too: "0" gives false, "2" gives true, and "maybe"
  // leaves *result alone.
  double number = 0;
  if (!NumericValue(value, &number)) return false;
  *result = number != 0;
  return true;
}

template <typename T>
T DefaultAs(const QString& key, const T& fallback, const char* kind) {
  const QVariant value = GetDefault(key, QVariant::fromValue(fallback));
  if (!value.isValid()) return T();  // a default registered as Nil
  // No conversion is tried: a date registered as its ISO 8601 text raises instead of being parsed.
  if (value.metaType() != QMetaType::fromType<T>())
    throw TypeMismatchException(
        QStringLiteral("The default of \"%1\" is not a %2.").arg(key, QLatin1String(kind)));
  return value.value<T>();
}

}  // namespace

QString GetPrefsStrValue(const QString& key) {
  if (HasInitialized) {
    const QVariant value = AppGetKeyTQR(BundleIdentifier(), key);
    if (value.isValid()) return TextForm(value);
  }
  return TextForm(GetDefault(key, QString()));
}

bool GetPrefsBoolValue(const QString& key, const QString& domain, bool readBeforeLoad) {
  if (HasInitialized || readBeforeLoad) {
    bool result = false;
    if (BooleanValue(AppGetKeyTQR(OwnOr(domain), key), &result)) return result;
  }
  return GetDefault(key, false).toBool();
}

double GetPrefsNumberValue(const QString& key, const QString& domain) {
  if (HasInitialized) {
    double number = 0;
    if (NumericValue(AppGetKeyTQR(OwnOr(domain), key), &number)) return number;
  }
  return GetDefault(key, 0.0).toDouble();
}

QDateTime GetPrefsDateValue(const QString& key, const QDateTime& defaultValue,
                            const QString& domain) {
  if (!HasInitialized) return defaultValue;
  const QVariant value = AppGetKeyTQR(OwnOr(domain), key);
  if (value.isValid()) {
    double seconds = 0;
    // Numbers are tried before ISO text, since a legacy count may be stored as text as well. 86400
    // counts one day from 1 January 1904 and gives 2 January 1904, 00:00 on the local clock.
    if (NumericValue(value, &seconds))
      return ExtensionDate::NewDateTimeFromLegacyDateTotalSeconds(seconds);
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    // An unreadable text gives an invalid date, not the default, and Load relies on that to drop
    // it.
    return ExtensionDate::ParseTimeStampTQR(TextForm(value));
  }
  return DefaultAs<QDateTime>(key, defaultValue, "date");
}

QByteArray GetPrefsBinaryValue(const QString& key) {
  if (HasInitialized) {
    const QVariant value = AppGetKeyTQR(BundleIdentifier(), key);
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    if (value.isValid()) return TextForm(value).toUtf8();
  }
  return TextForm(GetDefault(key, QString())).toUtf8();
}

DictionaryRef GetPrefsDictionaryValue(const QString& key) {
  if (HasInitialized) {
    if (DictionaryRef stored = DictionaryFrom(AppGetKeyTQR(BundleIdentifier(), key))) return stored;
  }
  return DefaultAs<DictionaryRef>(key, DictionaryRef(), "dictionary");
}

// An empty text is not stored: after it the string getter gives the registered default, "Not
// checked." for SoftwareUpdateLastMsg, rather than "".
void SetPrefsValue(const QString& key, const QString& value) {
  if (value.isEmpty())
    AppRemoveKeyTQR(BundleIdentifier(), key);
  else
    AppSetKeyTQR(BundleIdentifier(), key, value);
}

// false is a value to store, not a removal, hence the separate flag: EnableLiveSearch defaults to
// true, and a stored false is what switches it off.
void SetPrefsValue(const QString& key, bool value, bool remove, const QString& domain) {
  if (remove)
    AppRemoveKeyTQR(OwnOr(domain), key);
  else
    AppSetKeyTQR(OwnOr(domain), key, value);
}

// Text keeps the date's offset, whereas a property-list date keeps only the instant and comes back
// on the local clock. Fractions of a second are lost, as the stamp ends at whole seconds.
void SetPrefsValue(const QString& key, const QDateTime& value) {
  if (!value.isValid())
    AppRemoveKeyTQR(BundleIdentifier(), key);
  else
    AppSetKeyTQR(BundleIdentifier(), key, ExtensionDate::ISO8601TimeStampTQR(value));
}

void SetPrefsBinaryValue(const QString& key, const QByteArray& value) {
  if (value.isEmpty())
    AppRemoveKeyTQR(BundleIdentifier(), key);
  else
    AppSetKeyTQR(BundleIdentifier(), key, value);
}

void SetPrefsDictionaryValue(const QString& key, const DictionaryRef& value) {
  if (!value)
    AppRemoveKeyTQR(BundleIdentifier(), key);
  else
    AppSetKeyTQR(BundleIdentifier(), key, ToVariant(value));
}

void SetPrefsDefaultValue(const QString& key, const QVariant& value) {
  if (!dPreferenceDefaults)
    throw NilObjectException(QStringLiteral("The preference defaults do not exist yet."));
  dPreferenceDefaults->SetValue(key, value);
}

QVariant GetDefault(const QString& key, const QVariant& fallback) {
  return dPreferenceDefaults ? dPreferenceDefaults->Lookup(key, fallback) : fallback;
}

void SetupGlobalDefaults() {
  SetPrefsDefaultValue(QStringLiteral("CheckUpdatesAtStartup"), true);
  SetPrefsDefaultValue(QStringLiteral("ShowDebugMenu"), false);
  SetPrefsDefaultValue(QStringLiteral("EnableLiveSearch"), true);
  SetPrefsDefaultValue(QStringLiteral("ProxyPort"), qint64(80));
  SetPrefsDefaultValue(QStringLiteral("SoftwareUpdateLastMsg"), QStringLiteral("Not checked."));
  // Must be a QDateTime, as Load reads the key through GetPrefsDateValue, whose default has to
  // match that type exactly.
  SetPrefsDefaultValue(kFirstUseKey, Scheduler::CurrentClock().CurrentDateTime());
}

namespace {
// Functions that do nothing, not empty std::function objects: Load and Save call the hooks
// untested, and calling an empty std::function throws std::bad_function_call.
ProductHooks NoProductHooks() {
  return {[] {}, [] {}, [] {}};
}
}  // namespace

ProductHooks& productHooks() {
  static ProductHooks hooks = NoProductHooks();
  return hooks;
}

void ResetProductHooks() { productHooks() = NoProductHooks(); }

void Load() {
  if (HasInitialized) return;
  dPreferenceDefaults = NewDictionary();
  SetupGlobalDefaults();
  productHooks().setupLocalDefaults();
  Synchronize();
  // Set before the load hook and the first-use read, since getters ignore stored values until
  // then. Were it still false, GetPrefsDateValue would return the present time, which would then
  // overwrite the date kept from the first launch.
  HasInitialized = true;
  productHooks().loadLocalPreferences();
  // Rewritten every launch, so a legacy number becomes text; an unreadable
  // text is removed and the next launch stores its own time.
  const QDateTime firstUse =
      GetPrefsDateValue(kFirstUseKey, Scheduler::CurrentClock().CurrentDateTime(), QString());
  SetPrefsValue(kFirstUseKey, firstUse);
  SetPrefsValue(QStringLiteral("NSApplicationShowExceptions"), true, false, QString());
}

void Save() {
  SetPrefsValue(QStringLiteral("LastVersion"), QString::fromLatin1(BuildInfo::kVersion));
  SetPrefsValue(QStringLiteral("LastSKU"), QString::fromLatin1(BuildInfo::kProductLabel));
  // The hook runs before Synchronize so that what it stores is part of the same immediate write;
  // the setters alone may leave the file for a moment later.
  productHooks().saveLocalPreferences();
  Synchronize();
}

void Synchronize() {
  // SynchronizeTQR logs its own failure, so a CFPreferencesMBS line alone means the second attempt
  // succeeded, and an NSUserDefaultsMBS line after it means both failed. Load and Save go on
  // either way.
  if (SynchronizeTQR(BundleIdentifier(), false, true)) return;
  // The second road to the same domain, as the user-defaults object takes it.
  if (!Platform::preferences().Synchronize(BundleIdentifier(), PreferencesService::User::Current,
                                           PreferencesService::Host::Any))
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "NSUserDefaultsMBS: Failed to synchronize preferences between RAM and disk."));
}

QString OmDictToNativeStr(const DictionaryRef& value) {
  if (!value) throw NilObjectException(QStringLiteral("The dictionary is Nil."));
  // A dictionary has a property-list form, so the converted value is dereferenced untested. An
  // invalid date inside it raises NilObjectException.
  return QString::fromUtf8(
      PlistXml::Write(*CoreFoundationExtension::ValueAsCFTQR(ToVariant(value))));
}

QVariant AppGetKeyTQR(const QString& domain, const QString& key) {
  const PlistRef value = Platform::preferences().CopyValue(key, PlatformDomain(domain));
  // ValueAsOmTQR raises on null, so an absent key is answered here with an invalid variant. A
  // stored kind it does not know gives an empty variant too, and getters treat both alike.
  return value ? CoreFoundationExtension::ValueAsOmTQR(value) : QVariant();
}

namespace {
bool LoggedSynchronize(bool ok) {
  if (!ok)
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "CFPreferencesMBS: Failed to synchronize preferences between RAM and disk."));
  return ok;
}

// A single change synchronises at once, but the file is written once for a
// burst of them; Synchronize writes everything.
bool SynchronizeAfterChange(const QString& domain) {
  return LoggedSynchronize(Platform::preferences().SynchronizeSoon(
      PlatformDomain(domain), PreferencesService::User::Current, PreferencesService::Host::Any));
}
}  // namespace

// The result tells whether the domain was synchronised, not whether the value had a property-list
// form.
bool AppSetKeyTQR(const QString& domain, const QString& key, const QVariant& value) {
  Platform::preferences().SetValue(key, CoreFoundationExtension::ValueAsCFTQR(value),
                                   PlatformDomain(domain));
  return SynchronizeAfterChange(domain);
}

bool AppRemoveKeyTQR(const QString& domain, const QString& key) {
  Platform::preferences().SetMultiple(nullptr, QStringList{key}, PlatformDomain(domain));
  return SynchronizeAfterChange(domain);
}

bool SynchronizeTQR(const QString& domain, bool anyUser, bool anyHost) {
  return LoggedSynchronize(Platform::preferences().Synchronize(
      PlatformDomain(domain),
      anyUser ? PreferencesService::User::Any : PreferencesService::User::Current,
      anyHost ? PreferencesService::Host::Any : PreferencesService::Host::Current));
}

}  // namespace CorePreferences
