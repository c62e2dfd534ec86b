#pragma once
// The program's one lookup of translated texts: a text is found by its key
// in the table of a language, and a key without a translation gives the
// built-in English default. Main thread only.

#include <QHash>
#include <QString>

namespace LocalizedStrings {
// The empty language is the program's own (CurrentLanguage). A table of a
// language with a region ("de_CH") falls back on that of the language alone
// ("de").
QString Lookup(const QString& key, const QString& englishDefault, const QString& language);

// Replaces the translations of one language, key to text.
void SetTranslations(const QString& language, const QHash<QString, QString>& table);
// The system's language ("de_CH") unless set; set an empty one for that.
QString CurrentLanguage();
void SetCurrentLanguage(const QString& language);
}  // namespace LocalizedStrings
