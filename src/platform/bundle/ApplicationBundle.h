#pragma once
// Facts about the program's own installation: where its executable lies and
// when it was built.

#include <QDateTime>
#include <QString>
#include <memory>

class ApplicationBundle {
 public:
  virtual ~ApplicationBundle() = default;
  // The absolute path of the running executable; empty when unknown.
  virtual QString ExecutablePath() const = 0;
  // The build's time stamp; invalid when missing or unreadable.
  virtual QDateTime BuildDate() const = 0;
};

// The running process's executable and the time stamp the build embedded.
class LinuxApplicationBundle : public ApplicationBundle {
 public:
  QString ExecutablePath() const override;
  QDateTime BuildDate() const override;
};

class SimulatedApplicationBundle : public ApplicationBundle {
 public:
  QString ExecutablePath() const override { return executablePath; }
  QDateTime BuildDate() const override { return buildDate; }

  QString executablePath;
  QDateTime buildDate;
};

namespace ApplicationBundleText {
// An ISO 8601 time stamp ("2026-01-05T09:00:00Z"); invalid for anything else,
// the empty text included.
QDateTime ParseBuildDate(const QString& stamp);
}  // namespace ApplicationBundleText

namespace Platform {
// The simulated backend (no executable, no build date) until start-up
// installs the real one.
ApplicationBundle& applicationBundle();
void SetApplicationBundle(std::unique_ptr<ApplicationBundle> bundle);
}  // namespace Platform
