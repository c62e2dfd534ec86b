/*
 * Turns a target, a bundle identifier or a URL, into a program to start or a web page to hand to
 * the browser. The target picks a row of desktop entry ids, the installed ones become candidates,
 * and these are tried in order until one starts. OpenURL passes web pages to QDesktopServices,
 * while the Linux OpenWebPage runs the opener as a child process and reports its end later, from
 * the event loop. The simulated backend records requests and answers them from its scripted sets.
 */
#include "platform/launcher/AppLauncher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "platform/ServiceSlot.h"

namespace {
// Needs https and a host: plain http is refused, and so is an https address that names no server.
bool IsWebPage(const QUrl& url) {
  return url.isValid() && TextEquals(url.scheme(), QStringLiteral("https")) &&
         !url.host().isEmpty();
}
}  // namespace

// The variable is a colon-separated list, so "ubuntu:GNOME" gives two desktop names. Unset or
// empty, it gives none, and entries limited to certain desktops then rank behind the rest.
LinuxAppLauncher::LinuxAppLauncher()
    : LinuxAppLauncher(
          KnownTools(),
          qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
}

// The applications pointer is not owned and must outlive the launcher.
LinuxAppLauncher::LinuxAppLauncher(QHash<QString, QStringList> tools, QStringList desktops,
                                   InstalledApplications* applications)
    : mTools(std::move(tools)), mDesktops(std::move(desktops)), mApplications(applications) {}

QHash<QString, QStringList> LinuxAppLauncher::KnownTools() {
  // Order within a row is the order of preference; the order of the rows has no meaning.
  return {
      {QStringLiteral("com.apple.systempreferences"),
       {"org.gnome.Settings", "gnome-control-center", "systemsettings", "kdesystemsettings",
        "xfce-settings-manager", "cinnamon-settings", "matecc", "mate-control-center",
        "org.buddiesofbudgie.ControlCenter", "lxqt-config"}},
      {QStringLiteral("x-apple.systempreferences:com.apple.Displays-Settings.extension"),
       {"gnome-display-panel", "kcm_kscreen", "xfce-display-settings", "cinnamon-settings-display",
        "mate-display-properties", "budgie-display-panel", "lxqt-config-monitor", "arandr",
        "lxrandr"}},
      {QStringLiteral("com.apple.ColorSyncUtility"),
       {"gnome-color-panel", "kcm_colord", "xfce4-color-settings", "cinnamon-settings-color",
        "budgie-color-panel", "displaycal"}},
      {QStringLiteral("com.apple.SystemProfiler"),
       {"gnome-about-panel", "gnome-info-overview-panel", "org.kde.kinfocenter", "kcm_about-distro",
        "xfce4-about", "cinnamon-settings-info", "budgie-info-overview-panel", "hardinfo2",
        "hardinfo"}},
  };
}

// Asked for at each use rather than kept, so a platform backend installed after this launcher was
// built is still the one used.
InstalledApplications& LinuxAppLauncher::Applications() {
  return mApplications ? *mApplications : Platform::installedApplications();
}

// Sorts by desktop without dropping anything: with A, B and C installed in table order and only B
// and C meant for this session, the result is B, C, A.
QList<InstalledApplication> LinuxAppLauncher::Candidates(const QString& target) {
  QList<InstalledApplication> ours, others;
  for (auto it = mTools.cbegin(); it != mTools.cend(); ++it) {
    if (!TextEquals(it.key(), target)) continue;
    for (const QString& id : it.value())
      if (std::optional<InstalledApplication> found = Applications().FindApplication(id))
        (IsMeantFor(*found, mDesktops) ? ours : others) << std::move(*found);
    break;
  }
  return ours + others;
}

// Returns false only when nothing was started and no failure message was kept; otherwise the last
// failure is raised after the whole list has been tried. If the first of two candidates throws and
// the second starts, the first failure is forgotten.
bool LinuxAppLauncher::StartFirst(const QList<InstalledApplication>& candidates) {
  // A program that will not start gives way to the next one.
  QString lastFailure;
  for (const InstalledApplication& application : candidates) {
    try {
      Applications().Launch(application);
      return true;
    } catch (const PlatformException& e) {
      lastFailure = e.Message();
    }
  }
  if (!lastFailure.isEmpty()) throw PlatformException(lastFailure);
  return false;
}

// Names the candidate StartFirst would try first, without starting it.
std::optional<QString> LinuxAppLauncher::InstalledTool(const QString& target) {
  const QList<InstalledApplication> candidates = Candidates(target);
  if (candidates.isEmpty()) return std::nullopt;
  return candidates.first().name;
}

bool LinuxAppLauncher::OpenURL(const QString& url) {
  // The table comes before the web check, because its tool URLs are not https and would be refused
  // below. A match is final: with no tool installed the answer is false, and the browser is not
  // tried.
  for (auto it = mTools.cbegin(); it != mTools.cend(); ++it)
    if (TextEquals(it.key(), url)) return StartFirst(Candidates(url));
  // Strict parsing makes a malformed address invalid instead of repairing it, so IsWebPage turns
  // it down.
  const QUrl parsed(url, QUrl::StrictMode);
  // Only web pages go to the URL handler: another scheme could start any
  // program the desktop maps to it.
  if (!IsWebPage(parsed)) return false;
  return QDesktopServices::openUrl(parsed);
}

// Reports before it returns. `failed` is called unchecked and must be set, while `opened` may be
// empty.
void AppLauncher::OpenWebPage(const QString& url, std::function<void(const QString&)> failed,
                              std::function<void()> opened) {
  try {
    if (OpenURL(url)) {
      if (opened) opened();
      return;
    }
    failed(QStringLiteral("no web browser is set up"));
  } catch (const std::exception& e) {
    failed(FailureMessage(e));
  }
}

// Returns as soon as the opener is launched; the outcome arrives through one of the callbacks. The
// process belongs to the application object, so it is cleaned up at exit if it is still running.
void LinuxAppLauncher::OpenWebPage(const QString& url, std::function<void(const QString&)> failed,
                                   std::function<void()> opened) {
  const QUrl parsed(url, QUrl::StrictMode);
  // The base version still starts the table's tools through OpenURL and reports any other address
  // as failed.
  if (!IsWebPage(parsed)) {
    AppLauncher::OpenWebPage(url, std::move(failed), std::move(opened));
    return;
  }
  // Watched rather than started detached: only its exit status tells that
  // no browser opened the page.
  auto* opener = new QProcess(QCoreApplication::instance());
  opener->setProgram(urlOpener);
  opener->setArguments({parsed.toString(QUrl::FullyEncoded)});
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  // Shared, because the queued calls hold them too and may run after the opener and its
  // connections are gone.
  auto report = std::make_shared<std::function<void(const QString&)>>(std::move(failed));
  auto success = std::make_shared<std::function<void()>>(std::move(opened));
  // Handed on once the process's own signal has returned: what is told may
  // run a box with its own event loop.
  const auto tell = [report](const QString& failure) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [report, failure] { (*report)(failure); },
        Qt::QueuedConnection);
  };
  QObject::connect(
      opener, &QProcess::errorOccurred, opener, [opener, tell](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which reports them; telling
        // here as well would call `failed` twice. After FailedToStart no finished comes, so this
        // handler must also dispose of the opener.
        if (error != QProcess::FailedToStart) return;
        tell(opener->program() + QStringLiteral(" could not be started: ") + opener->errorString());
        opener->deleteLater();
      });
  QObject::connect(
      opener, &QProcess::finished, opener,
      [opener, tell, success](int status, QProcess::ExitStatus how) {
        // The exit status means something only after a normal exit, so this is checked first.
        // Status 3 gives "xdg-open ended with status 3"; status 0 calls `opened` if there is one.
        if (how != QProcess::NormalExit)
          tell(opener->program() + QStringLiteral(" ended abnormally"));
        else if (status != 0)
          tell(opener->program() + QStringLiteral(" ended with status %1").arg(status));
        else if (*success)
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [success] { (*success)(); }, Qt::QueuedConnection);
        opener->deleteLater();
      });
  // Started last, since a failure to start may be signalled from within this call and needs the
  // handlers in place.
  opener->start();
}

// Anything with a colon is refused, the table's own tool URLs included: those start through
// OpenURL only.
bool LinuxAppLauncher::LaunchApplication(const QString& bundleID) {
  // Web pages are not applications.
  if (bundleID.contains(QLatin1Char(':'))) return false;
  return StartFirst(Candidates(bundleID));
}

bool SimulatedAppLauncher::OpenURL(const QString& url) {
  // Recorded before Answer, so a request scripted to throw still shows up in calls.
  calls << QStringLiteral("OpenURL ") + url;
  return Answer(url);
}

bool SimulatedAppLauncher::LaunchApplication(const QString& bundleID) {
  calls << QStringLiteral("Launch ") + bundleID;
  return Answer(bundleID);
}

// Looks only at missing: a target scripted to refuse or fail still has a name here.
std::optional<QString> SimulatedAppLauncher::InstalledTool(const QString& target) {
  toolLookups.append(target);
  if (missing.contains(target)) return std::nullopt;
  // Named as a user would read it; the targets are internal ids.
  return toolNames.value(target, QStringLiteral("the simulated program"));
}

bool SimulatedAppLauncher::Answer(const QString& target) {
  // A scripted failure wins over refused and missing.
  if (failures.contains(target)) throw PlatformException(failures.value(target));
  return !refused.contains(target) && !missing.contains(target);
}

namespace Platform {
// The slot is dereferenced unchecked, so a null launcher must not be installed.
AppLauncher& appLauncher() { return *ServiceSlot<AppLauncher, SimulatedAppLauncher>(); }
void SetAppLauncher(std::unique_ptr<AppLauncher> launcher) {
  ServiceSlot<AppLauncher, SimulatedAppLauncher>() = std::move(launcher);
}
}  // namespace Platform
