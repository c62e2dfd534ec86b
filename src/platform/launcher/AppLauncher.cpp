#include "platform/launcher/AppLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "foundation/RuntimeException.h"
#include "foundation/TextCompare.h"
#include "platform/ServiceSlot.h"

namespace {

LaunchCommand Command(const char* program, std::initializer_list<const char*> arguments = {}) {
  LaunchCommand command{QString::fromLatin1(program), {}};
  for (const char* argument : arguments) command.arguments << QString::fromLatin1(argument);
  return command;
}

}  // namespace

LinuxAppLauncher::LinuxAppLauncher() : LinuxAppLauncher(KnownApplications(), KnownURLs(), {}) {}

LinuxAppLauncher::LinuxAppLauncher(QHash<QString, QList<LaunchCommand>> applications,
                                   QHash<QString, QList<LaunchCommand>> urls,
                                   QStringList searchPath)
    : mApplications(std::move(applications)),
      mURLs(std::move(urls)),
      mSearchPath(std::move(searchPath)) {}

QHash<QString, QList<LaunchCommand>> LinuxAppLauncher::KnownApplications() {
  return {
      {QStringLiteral("com.apple.systempreferences"),
       {Command("gnome-control-center"), Command("systemsettings"),
        Command("xfce4-settings-manager"), Command("cinnamon-settings"),
        Command("mate-control-center"), Command("budgie-control-center"), Command("lxqt-config")}},
      {QStringLiteral("com.apple.ColorSyncUtility"),
       {Command("gnome-control-center", {"color"}), Command("cinnamon-settings", {"color"}),
        Command("xfce4-color-settings"), Command("displaycal")}},
      {QStringLiteral("com.apple.SystemProfiler"),
       {Command("gnome-control-center", {"info-overview"}), Command("kinfocenter"),
        Command("cinnamon-settings", {"info"}), Command("hardinfo2"), Command("hardinfo"),
        Command("xfce4-about")}},
  };
}

QHash<QString, QList<LaunchCommand>> LinuxAppLauncher::KnownURLs() {
  return {
      {QStringLiteral("x-apple.systempreferences:com.apple.Displays-Settings.extension"),
       {Command("gnome-control-center", {"display"}), Command("systemsettings", {"kcm_kscreen"}),
        Command("kcmshell6", {"kcm_kscreen"}), Command("kcmshell5", {"kcm_kscreen"}),
        Command("xfce4-display-settings"), Command("cinnamon-settings", {"display"}),
        Command("mate-display-properties"), Command("budgie-control-center", {"display"}),
        Command("lxqt-config-monitor"), Command("arandr"), Command("lxrandr")}},
  };
}

bool LinuxAppLauncher::OpenURL(const QString& url) {
  for (auto it = mURLs.cbegin(); it != mURLs.cend(); ++it)
    if (TextEquals(it.key(), url)) return StartFirstInstalled(it.value());
  const QUrl parsed(url, QUrl::StrictMode);
  // Only web pages go to the URL handler: another scheme could start any
  // program the desktop maps to it.
  if (!parsed.isValid() || !TextEquals(parsed.scheme(), QStringLiteral("https")) ||
      parsed.host().isEmpty())
    return false;
  return QDesktopServices::openUrl(parsed);
}

bool LinuxAppLauncher::LaunchApplication(const QString& bundleID) {
  for (auto it = mApplications.cbegin(); it != mApplications.cend(); ++it)
    if (TextEquals(it.key(), bundleID)) return StartFirstInstalled(it.value());
  return false;
}

bool LinuxAppLauncher::StartFirstInstalled(const QList<LaunchCommand>& commands) {
  QString lastFailure;
  for (const LaunchCommand& command : commands) {
    const QString path = QStandardPaths::findExecutable(command.program, mSearchPath);
    if (path.isEmpty()) continue;
    QProcess process;
    process.setProgram(path);
    process.setArguments(command.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached()) return true;
    lastFailure = path + QStringLiteral(" could not be started: ") + process.errorString();
  }
  if (!lastFailure.isEmpty()) throw PlatformException(lastFailure);
  return false;
}

bool SimulatedAppLauncher::OpenURL(const QString& url) {
  calls << QStringLiteral("OpenURL ") + url;
  return Answer(url);
}

bool SimulatedAppLauncher::LaunchApplication(const QString& bundleID) {
  calls << QStringLiteral("Launch ") + bundleID;
  return Answer(bundleID);
}

bool SimulatedAppLauncher::Answer(const QString& target) {
  if (failures.contains(target)) throw PlatformException(failures.value(target));
  return !refused.contains(target);
}

namespace Platform {
AppLauncher& appLauncher() { return *ServiceSlot<AppLauncher, SimulatedAppLauncher>(); }
void SetAppLauncher(std::unique_ptr<AppLauncher> launcher) {
  ServiceSlot<AppLauncher, SimulatedAppLauncher>() = std::move(launcher);
}
}  // namespace Platform
