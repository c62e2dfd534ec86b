#pragma once
// Small aids for the foundation tests: readable Qt values in failure messages
// and a user's locale set for one scope.

#include <QLocale>
#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
  *out << "bytes(" << bytes.toHex(' ').toStdString() << ')';
}

// Sets the user's locale for one scope and puts the previous one back.
class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(mSaved); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  QLocale mSaved;
};
