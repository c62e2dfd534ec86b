#include "platform/launcher/AppLauncher.h"

#include <QDesktopServices>
#include <QUrl>

#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "platform/ServiceSlot.h"

LinuxAppLauncher::LinuxAppLauncher()
    : LinuxAppLauncher(
          KnownTools(),
          qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
}

LinuxAppLauncher::LinuxAppLauncher(QHash<QString, QStringList> tools, QStringList desktops,
                                   InstalledApplications* applications)
    : mTools(std::move(tools)), mDesktops(std::move(desktops)), mApplications(applications) {}

QHash<QString, QStringList> LinuxAppLauncher::KnownTools() {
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

InstalledApplications& LinuxAppLauncher::Applications() {
  return mApplications ? *mApplications : Platform::installedApplications();
}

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

std::optional<QString> LinuxAppLauncher::InstalledTool(const QString& target) {
  const QList<InstalledApplication> candidates = Candidates(target);
  if (candidates.isEmpty()) return std::nullopt;
  return candidates.first().name;
}

bool LinuxAppLauncher::OpenURL(const QString& url) {
  for (auto it = mTools.cbegin(); it != mTools.cend(); ++it)
    if (TextEquals(it.key(), url)) return StartFirst(Candidates(url));
  const QUrl parsed(url, QUrl::StrictMode);
  // Only web pages go to the URL handler: another scheme could start any
  // program the desktop maps to it.
  if (!parsed.isValid() || !TextEquals(parsed.scheme(), QStringLiteral("https")) ||
      parsed.host().isEmpty())
    return false;
  return QDesktopServices::openUrl(parsed);
}

bool LinuxAppLauncher::LaunchApplication(const QString& bundleID) {
  // Web pages are not applications.
  if (bundleID.contains(QLatin1Char(':'))) return false;
  return StartFirst(Candidates(bundleID));
}

bool SimulatedAppLauncher::OpenURL(const QString& url) {
  calls << QStringLiteral("OpenURL ") + url;
  return Answer(url);
}

bool SimulatedAppLauncher::LaunchApplication(const QString& bundleID) {
  calls << QStringLiteral("Launch ") + bundleID;
  return Answer(bundleID);
}

std::optional<QString> SimulatedAppLauncher::InstalledTool(const QString& target) {
  toolLookups.append(target);
  if (missing.contains(target)) return std::nullopt;
  // Named as a user would read it; the targets are internal ids.
  return toolNames.value(target, QStringLiteral("the simulated program"));
}

bool SimulatedAppLauncher::Answer(const QString& target) {
  if (failures.contains(target)) throw PlatformException(failures.value(target));
  return !refused.contains(target) && !missing.contains(target);
}

namespace Platform {
AppLauncher& appLauncher() { return *ServiceSlot<AppLauncher, SimulatedAppLauncher>(); }
void SetAppLauncher(std::unique_ptr<AppLauncher> launcher) {
  ServiceSlot<AppLauncher, SimulatedAppLauncher>() = std::move(launcher);
}
}  // namespace Platform
