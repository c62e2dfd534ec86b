/*
 * Connects lower layers to the application, the preferences, the windows and the services by
 * storing function pointers and lambdas in hook objects those layers provide. InstallHooks mostly
 * just stores them; its last call starts listening to the display engine. The lambdas look up the
 * application or a preference when they are called, so they follow its state at that time.
 * RunPlatformTool is itself one of the installed hooks.
 */
#include "app/StartupHooks.h"

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/LocalPreferences.h"
#include "app/Startup.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ThreadTQR.h"
#include "io/NSTaskTQR.h"
#include "platform/crashreports/CrashReportSource.h"
#include "platform/network/ConnectionService.h"
#include "services/BugReporter.h"
#include "services/LegacyUpdateEngine.h"
#include "services/debuglog/wndDebugLog.h"
#include "services/wndVersionHistory.h"
#include "statusmenu/StatusMenuItem.h"
#include "statusmenu/StatusMenuItemModeSwitch.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/wndAbout.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndPreferences.h"
#include "ui/windows/wndResolutionDetails.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace Startup {

std::optional<QByteArray> RunPlatformTool(const QString& tool, const QStringList& arguments,
                                          int timeLimitMs) {
  NSTaskTQR runner;
  runner.TimeLimitMs = timeLimitMs;
  runner.RunTool(tool, arguments, false);
  // An error flagged by the runner and a non-zero status both give no value. A run that ended with
  // 0 but printed nothing still gives a value, holding empty bytes, so callers can tell the two
  // apart.
  if (runner.HadError || runner.ErrorCode != 0) return std::nullopt;
  return runner.Result.bytes;
}

void InstallHooks() {
  GlobalMethods::InstallQuitHooks({[] { CorePreferences::Save(); },
                                   [] { BugReporter::MarkCleanShutdown(); },
                                   [] { SingleInstanceCloseMutex(); }});
  // Filled by position, so the order matters: closing windows, terminating, then the question
  // whether to quit without saving. LoadEssentials sets the flag behind the third before it forces
  // a quit.
  GlobalMethods::applicationHooks() = {
      &Windowing::CloseWindowsForQuit,
      [] { App::Current().Terminate(); },
      [] { return App::Current().QuitWithoutSaving; },
  };
  unhandledThreadFailure() = [](const std::exception_ptr& failure) {
    App::Current().UnhandledException(failure);
  };
  platformToolRunner() = &RunPlatformTool;
  CorePreferences::productHooks() = {&LocalPreferences::SetupLocalDefaults,
                                     &LocalPreferences::LoadLocalPreferences,
                                     &LocalPreferences::SaveLocalPreferences};

  // Reads the three preferences on each call, so a changed proxy reaches the next caller without
  // installing the hooks again.
  Platform::proxySettings() = [] {
    ProxySettings proxy;
    proxy.enabled = CorePreferences::GetPrefsBoolValue(QStringLiteral("ProxyEnabled"), {}, false);
    proxy.address = CorePreferences::GetPrefsStrValue(QStringLiteral("ProxyAddress"));
    proxy.port = CorePreferences::GetPrefsStrValue(QStringLiteral("ProxyPort"));
    return proxy;
  };

  CoreBasicUI::WindowOpeners& openers = CoreBasicUI::windowOpeners();
  openers.showAbout = &wndAbout::ShowShared;
  openers.showDebugLog = &wndDebugLog::DebugLogShow;
  openers.showPreferences = &wndPreferences::ShowShared;
  openers.showVersionHistory = &wndVersionHistory::ShowShared;
  openers.showCheckForUpdates = &CoreBasicUI::ShowCheckForUpdates;
  openers.showBugReporter = &BugReporter::ShowInteractiveBugReporter;
  openers.showMsgBoxWindow = &CoreBasicUI::ShowMsgBoxWindow;

  StatusMenuItem::DisplayWindowOpeners& display = StatusMenuItem::displayWindowOpeners();
  display.showInformation = &wndDetailedInformation::ShowForDisplay;
  display.showResolutionDetails = &wndResolutionDetails::ShowForMode;
  display.bringConfirmationForward = &wndUnsafeResolution::BringOpenForward;
  display.openConfirmation = &wndUnsafeResolution::OpenFor;
  // Comes after the display openers are set, so that what it hears can already open these windows.
  StatusMenuItem::ListenToDisplayEngine();
}

}  // namespace Startup
