/*
 * Loads preference dictionaries and protects stored values of another kind from being overwritten.
 * Read wraps ReadOrRaise and logs what it raises; ReadOrRaise hands an unusable value to
 * KeepAside, which moves it to a backup key. If that move fails, the key enters gLeftAsStored, the
 * set that Write consults before saving.
 */
#include "display/StoredDictionaries.h"

#include <QSet>

#include "BuildInfo.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "foundation/CorePreferences.h"
#include "platform/preferences/Preferences.h"

namespace StoredDictionaries {
namespace {

QSet<QString> gLeftAsStored;

QString OwnDomain() { return QString::fromLatin1(BuildInfo::kBundleIdentifier); }

// Logs at most one line, none when the caller has logged already.
void KeepAside(const QString& key, const QString& what, bool logged) {
  try {
    const PlistRef stored = Platform::preferences().CopyValue(key, OwnDomain());
    // An absent key ends here without a log line, since there is nothing to keep.
    if (!stored) return;
    const QString base = key + QStringLiteral(".unreadable-") +
                         Scheduler::CurrentClock().CurrentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = base;
    // If the name with the time is taken, "-2" is appended, then "-3" and so on, so no earlier
    // backup is overwritten.
    for (int n = 2; Platform::preferences().CopyValue(aside, OwnDomain()); ++n)
      aside = base + QLatin1Char('-') + QString::number(n);
    // The copy is written before the original is removed, so a failure in between leaves the value
    // under its old key.
    CorePreferences::AppSetKeyTQR(OwnDomain(), aside, QVariant::fromValue(stored));
    CorePreferences::AppRemoveKeyTQR(OwnDomain(), key);
    if (!logged)
      CoreBasicUI::DebugLogTQR("Lumetra: " + what + " were stored as " + stored->TypeDescription() +
                               ", not as a dictionary; they were kept as \"" + aside +
                               "\" and start empty");
  } catch (const std::exception& e) {
    gLeftAsStored.insert(key);
    if (!logged)
      CoreBasicUI::DebugLogTQR("Lumetra: " + what + " could not be read nor kept aside: " +
                               FailureMessage(e) + "; changes to them are not saved");
  }
}

}  // namespace

DictionaryRef ReadOrRaise(const QString& key, const QString& what) {
  // Cleared before each attempt, so a key is blocked for Write only by the outcome of its latest
  // read.
  gLeftAsStored.remove(key);
  try {
    if (DictionaryRef stored = CorePreferences::GetPrefsDictionaryValue(key)) return stored;
  } catch (const std::exception&) {
    // Passes true because the exception is raised again and reported by whoever catches it, as
    // Read does.
    if (CorePreferences::HasInitialized) KeepAside(key, what, true);
    throw;
  }
  // Before the store has loaded nothing was read, so nothing is unreadable.
  if (CorePreferences::HasInitialized) KeepAside(key, what, false);
  return nullptr;
}

DictionaryRef Read(const QString& key, const QString& what) {
  try {
    return ReadOrRaise(key, what);
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR("Lumetra: " + what + " could not be loaded: " + FailureMessage(e));
  }
  return nullptr;
}

void Write(const QString& key, const DictionaryRef& value) {
  if (!gLeftAsStored.contains(key)) CorePreferences::SetPrefsDictionaryValue(key, value);
}

void Reset() { gLeftAsStored.clear(); }

}  // namespace StoredDictionaries
