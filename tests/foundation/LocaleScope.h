#pragma once
// Sets the user's locale for one scope and puts the previous one back, so
// tests of locale-dependent texts never leak their locale.

#include <QLocale>

class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(mSaved); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  QLocale mSaved;
};
