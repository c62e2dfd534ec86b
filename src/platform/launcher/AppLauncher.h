#pragma once
// Opening web pages and the desktop's own tools: the settings of the
// displays, the system settings, the colour and system-information tools.
// Callers name what they want by URL or bundle identifier; the Linux backend
// knows which programs of the common desktops stand for each and starts the
// first one installed. Programs are started with argument lists, never
// through a shell. Tests install the simulated backend and script it.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class AppLauncher {
 public:
  virtual ~AppLauncher() = default;
  // Opens the URL with the desktop's handler for it. False when nothing here
  // handles it; raises PlatformException when a handler was found but would
  // not start.
  virtual bool OpenURL(const QString& url) = 0;
  // Starts the desktop's application that does what the bundle identifier's
  // application does. False when none is installed; raises
  // PlatformException when one was found but would not start.
  virtual bool LaunchApplication(const QString& bundleID) = 0;
};

// One way to start a tool: the program's name (looked up in the search
// path) and its arguments.
struct LaunchCommand {
  QString program;
  QStringList arguments;
};

class LinuxAppLauncher : public AppLauncher {
 public:
  // The well-known tools of the common desktops, looked up in PATH.
  LinuxAppLauncher();
  // Other tables, and the folders to look in (empty: PATH), for tests.
  LinuxAppLauncher(QHash<QString, QList<LaunchCommand>> applications,
                   QHash<QString, QList<LaunchCommand>> urls, QStringList searchPath);

  // An https URL goes to the desktop's browser; a URL of the tables starts
  // its tool; any other URL is refused.
  bool OpenURL(const QString& url) override;
  bool LaunchApplication(const QString& bundleID) override;

  static QHash<QString, QList<LaunchCommand>> KnownApplications();
  static QHash<QString, QList<LaunchCommand>> KnownURLs();

 private:
  // Starts the first installed command, detached; a command that will not
  // start gives way to the next one.
  bool StartFirstInstalled(const QList<LaunchCommand>& commands);

  QHash<QString, QList<LaunchCommand>> mApplications;
  QHash<QString, QList<LaunchCommand>> mURLs;
  QStringList mSearchPath;
};

// Records every request as "OpenURL <url>" or "Launch <bundle ID>" and
// answers true unless the script says otherwise.
class SimulatedAppLauncher : public AppLauncher {
 public:
  bool OpenURL(const QString& url) override;
  bool LaunchApplication(const QString& bundleID) override;

  QStringList calls;
  // URLs and bundle identifiers answered with false.
  QSet<QString> refused;
  // URLs and bundle identifiers that raise PlatformException with this message.
  QHash<QString, QString> failures;

 private:
  bool Answer(const QString& target);
};

namespace Platform {
// The simulated backend until start-up installs the real one.
AppLauncher& appLauncher();
void SetAppLauncher(std::unique_ptr<AppLauncher> launcher);
}  // namespace Platform
