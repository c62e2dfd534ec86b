/*
 * Keeps one table of texts per language in memory and answers lookups from them. SetTranslations
 * fills the tables, and the reset registered here empties them along with the chosen language.
 */
#include "foundation/LocalizedStrings.h"

#include <QLocale>

#include "foundation/ResetRegistry.h"

namespace {
QHash<QString, QHash<QString, QString>> gTables;
QString gLanguage;

void ResetState() {
  gTables.clear();
  gLanguage.clear();
}
const bool kResetRegistered = ResetRegistry::Register("LocalizedStrings", &ResetState);

// The pointer leads into the table and holds only until the tables change, so Lookup copies the
// text at once.
const QString* Find(const QString& language, const QString& key) {
  const auto table = gTables.constFind(language);
  if (table == gTables.constEnd()) return nullptr;
  const auto text = table->constFind(key);
  return text == table->constEnd() ? nullptr : &*text;
}
}  // namespace

namespace LocalizedStrings {
QString Lookup(const QString& key, const QString& englishDefault, const QString& language) {
  const QString wanted = language.isEmpty() ? CurrentLanguage() : language;
  if (const QString* text = Find(wanted, key)) return *text;
  // For "de_CH" the underscore is at 2, so "de" is tried next. A leading underscore leaves no
  // language to try.
  const qsizetype region = wanted.indexOf(u'_');
  if (region > 0) {
    if (const QString* text = Find(wanted.left(region), key)) return *text;
  }
  return englishDefault;
}

void SetTranslations(const QString& language, const QHash<QString, QString>& table) {
  gTables.insert(language, table);
}

QString CurrentLanguage() { return gLanguage.isEmpty() ? QLocale::system().name() : gLanguage; }

void SetCurrentLanguage(const QString& language) { gLanguage = language; }
}  // namespace LocalizedStrings
