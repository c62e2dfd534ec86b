#pragma once
// An environment variable set or cleared for a test's scope.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

// Sets the variable to the value, or clears it without one, for the life of
// the object; then it is as it was.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<QString>& value)
      : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name)) {
    if (value)
      qputenv(name, QFile::encodeName(*value));
    else
      qunsetenv(name);
  }
  ~ScopedEnvironment() {
    if (mHad)
      qputenv(mName, mOld);
    else
      qunsetenv(mName);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* mName;
  bool mHad;
  QByteArray mOld;
};
