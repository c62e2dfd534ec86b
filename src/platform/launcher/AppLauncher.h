#pragma once
// Opening web pages and the desktop's own tools: the settings of the
// displays, the system settings, the colour and system-information tools.
// Callers name what they want by URL or bundle identifier; the Linux backend
// knows the desktop entries of the common desktops that stand for each and
// starts the first one installed, the session's own desktop first. Programs
// are started with argument lists, never through a shell. Tests install the
// simulated backend and script it.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/launcher/InstalledApplications.h"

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
  // The name of the installed program that LaunchApplication or OpenURL
  // would start for the bundle identifier or tool URL; nothing when none is
  // installed. Cheap enough to ask at every opening of a menu.
  virtual std::optional<QString> InstalledTool(const QString& target) = 0;
  // Opens the web page as OpenURL does, and calls `failed` with the reason
  // when no browser took it: at once, or once the desktop's opener has ended
  // without success; `opened`, when given, once a browser took it. The
  // caller never waits for the opener.
  virtual void OpenWebPage(const QString& url, std::function<void(const QString&)> failed,
                           std::function<void()> opened = {});
};

class LinuxAppLauncher : public AppLauncher {
 public:
  // The tools of the common desktops among the installed applications, for
  // the desktops XDG_CURRENT_DESKTOP names.
  LinuxAppLauncher();
  // Another table and session, for tests; the platform's installed
  // applications unless others are given.
  LinuxAppLauncher(QHash<QString, QStringList> tools, QStringList desktops,
                   InstalledApplications* applications = nullptr);

  // An https URL goes to the desktop's browser; a URL of the table starts
  // its tool; any other URL is refused.
  bool OpenURL(const QString& url) override;
  bool LaunchApplication(const QString& bundleID) override;
  std::optional<QString> InstalledTool(const QString& target) override;
  // Runs the desktop's opener (xdg-open) and watches its exit status: 3 is
  // its "no program for this kind of address".
  void OpenWebPage(const QString& url, std::function<void(const QString&)> failed,
                   std::function<void()> opened = {}) override;

  // The program that opens a web page, given the address as its argument.
  QString urlOpener = QStringLiteral("xdg-open");

  // Bundle identifiers and tool URLs to the desktop-file identifiers that
  // stand for them, the preferred first.
  static QHash<QString, QStringList> KnownTools();

 private:
  // The installed entries for the target: those meant for this session's
  // desktop first, each group in the table's order.
  QList<InstalledApplication> Candidates(const QString& target);
  // Starts the first candidate that starts; false without any.
  bool StartFirst(const QList<InstalledApplication>& candidates);
  InstalledApplications& Applications();

  QHash<QString, QStringList> mTools;
  QStringList mDesktops;
  InstalledApplications* mApplications = nullptr;
};

// Records every request as "OpenURL <url>" or "Launch <bundle ID>" and
// answers true unless the script says otherwise.
class SimulatedAppLauncher : public AppLauncher {
 public:
  bool OpenURL(const QString& url) override;
  bool LaunchApplication(const QString& bundleID) override;
  // The target's name from toolNames, or the target itself; nothing for a
  // missing one.
  std::optional<QString> InstalledTool(const QString& target) override;

  QStringList calls;
  // The targets InstalledTool was asked about, in order.
  QStringList toolLookups;
  // URLs and bundle identifiers answered with false.
  QSet<QString> refused;
  // Targets without an installed tool: answered with false and not found.
  QSet<QString> missing;
  QHash<QString, QString> toolNames;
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
