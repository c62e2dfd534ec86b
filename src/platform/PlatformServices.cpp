/*
 * Builds the table that pairs each platform service with two callbacks, one putting in its real
 * backend and one its simulated twin, and hands it out as a single shared list. Building the table
 * installs nothing: a backend comes into being when a caller runs an entry's callback, which
 * passes the new object to that service's setter. ReleaseQtBackedServices later walks the same
 * list and swaps in the twins of the flagged entries, so it has to run while the Qt application
 * object still exists.
 */
#include "platform/PlatformServices.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/activation/ApplicationActivation.h"
#include "platform/appearance/Appearance.h"
#include "platform/automation/FileManagerAutomation.h"
#include "platform/bookmarks/HomeBookmarks.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/colors/SystemColors.h"
#include "platform/contacts/ContactsService.h"
#include "platform/crashreports/CrashReportSource.h"
#include "platform/crashreports/ProfileFacts.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/display/RandRDisplayServices.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "platform/filemanager/FileManager.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/hotkey/HotKeyService.h"
#include "platform/hotkey/X11HotKeyService.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/launcher/InstalledApplications.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/menus/QtMenuServices.h"
#include "platform/menus/SimulatedMenuServices.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/messagebox/StandardErrorMessageBox.h"
#include "platform/network/ConnectionService.h"
#include "platform/network/NetworkStatus.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/speech/SpeechService.h"
#include "platform/statusbar/QtStatusBar.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/statusbar/X11TrayAppearance.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/systemlog/SystemLog.h"
#include "platform/windowframes/WindowFrames.h"
#include "platform/workspace/Workspace.h"

namespace Platform {
namespace {

// Whether the application runs without a display of its own.
bool IsHeadless() {
  // Qt gives an empty name until a QGuiApplication exists, so asked too early this answers false,
  // as it does for a plugin such as "xcb".
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// Global shortcuts need an X display; without one every registration is
// refused with the reason.
void InstallHotKeys() {
  // ForApplication hands back null when it has no service to give; control then falls through to
  // the refusing one below.
  if (std::unique_ptr<X11HotKeyService> x11 = X11HotKeyService::ForApplication()) {
    SetHotKeys(std::move(x11));
    return;
  }
  // Made by hand, not through Make, because the reason must be set on the concrete type before the
  // setter takes ownership. The entry's own simulated callback makes one without this reason.
  auto none = std::make_unique<SimulatedHotKeyService>();
  none->refusal = QStringLiteral("there is no X11 display for global shortcuts");
  SetHotKeys(std::move(none));
}

// Turns a backend type and a service's setter into a callback without arguments.
// Make<LinuxSandbox>(SetSandbox), for one, gives a function that makes a LinuxSandbox and passes
// it to SetSandbox. Backend must be default-constructible; one that needs an argument or a choice
// gets a lambda of its own in the table.
template <typename Backend, typename Setter>
std::function<void()> Make(Setter set) {
  // The setter is captured as a plain function pointer, so the callback may outlive this call.
  // Each run makes a new backend, so running it again replaces the earlier object rather than
  // sharing it.
  return [set] { set(std::make_unique<Backend>()); };
}

// The position of an entry is its place in the install order, so a new service goes after those
// its backend relies on. The last field may be left out and is then false; a backend that holds Qt
// objects must set it to true, or ReleaseQtBackedServices passes it over and it outlives the
// application object.
QList<ServiceEntry> MakeServices() {
  return {
      {Service::SystemInfo, "system information", Make<LinuxSystemInfo>(SetSystemInfo),
       Make<SimulatedSystemInfo>(SetSystemInfo)},
      {Service::Sandbox, "sandbox", Make<LinuxSandbox>(SetSandbox),
       Make<SimulatedSandbox>(SetSandbox)},
      {Service::Activation, "application activation",
       Make<LinuxApplicationActivation>(SetActivation),
       Make<SimulatedApplicationActivation>(SetActivation)},
      {Service::LoginItem, "login item",
       [] {
         // The path is asked for when the callback runs, not when the table is built:
         // applicationFilePath needs the application object, while Services() may be called before
         // there is one.
         SetLoginItem(
             std::make_unique<XdgAutostartLoginItem>(QCoreApplication::applicationFilePath()));
       },
       Make<SimulatedLoginItem>(SetLoginItem)},
      {Service::HomeBookmarks, "home-folder bookmarks", Make<LinuxHomeBookmarks>(SetHomeBookmarks),
       Make<SimulatedHomeBookmarks>(SetHomeBookmarks)},
      {Service::MessageDialogs, "question dialogs", Make<QtMessageDialogs>(SetMessageDialogs),
       Make<RecordingMessageDialogs>(SetMessageDialogs)},
      {Service::FileManagerAutomation, "file-manager scripting",
       Make<LinuxFileManagerAutomation>(SetFileManagerAutomation),
       Make<SimulatedFileManagerAutomation>(SetFileManagerAutomation)},
      {Service::SystemLog, "system log", Make<LinuxSystemLog>(SetSystemLog),
       Make<SimulatedSystemLog>(SetSystemLog)},
      {Service::CrashReports, "system crash reports",
       [] {
         // Read at install time for the same reason as the login item's path.
         SetCrashReports(
             std::make_unique<CoredumpCrashReports>(QCoreApplication::applicationFilePath()));
       },
       Make<FolderCrashReports>(SetCrashReports)},
      {Service::ProfileFacts, "system profile facts", Make<LinuxProfileFacts>(SetProfileFacts),
       Make<SimulatedProfileFacts>(SetProfileFacts)},
      {Service::SpecialFolders, "special folders", Make<LinuxSpecialFolders>(SetSpecialFolders),
       Make<SimulatedSpecialFolders>(SetSpecialFolders)},
      {Service::Preferences, "preferences",
       [] { SetPreferences(std::make_unique<FilePreferences>(FilePreferences::UserFolder())); },
       Make<SimulatedPreferences>(SetPreferences)},
      {Service::PlainMessageBox, "plain message box",
       [] {
         // Chosen when the callback runs, since the platform name is known only once the
         // application object exists. Under "offscreen" a message box would be seen by nobody, so
         // the standard error one is taken.
         if (IsHeadless())
           SetPlainMessageBox(std::make_unique<StandardErrorMessageBox>());
         else
           SetPlainMessageBox(std::make_unique<QtPlainMessageBox>());
       },
       Make<RecordingPlainMessageBox>(SetPlainMessageBox)},
      {Service::FilePanels, "file panels", Make<QtFilePanels>(SetFilePanels),
       Make<RecordingFilePanels>(SetFilePanels)},
      {Service::FileManager, "file manager", Make<LinuxFileManager>(SetFileManager),
       Make<SimulatedFileManager>(SetFileManager)},
      {Service::Workspace, "workspace", Make<LinuxWorkspace>(SetWorkspace),
       Make<RecordingWorkspace>(SetWorkspace)},
      // The network manager goes before the application object it lives under.
      {Service::Connections, "web connections", Make<QtConnectionService>(SetConnectionService),
       Make<SimulatedConnectionService>(SetConnectionService), true},
      {Service::NetworkStatus, "network status", Make<QtNetworkStatus>(SetNetworkStatus),
       Make<SimulatedNetworkStatus>(SetNetworkStatus), true},
      {Service::StatusBar, "status bar",
       [] { SetStatusBar(std::make_unique<QtStatusBar>(X11TrayAppearance::ForApplication())); },
       Make<SimulatedStatusBar>(SetStatusBar), true},
      {Service::MenuServices, "menu services", Make<QtMenuServices>(SetMenuServices),
       Make<SimulatedMenuServices>(SetMenuServices), true},
      {Service::AppLauncher, "application launcher", Make<LinuxAppLauncher>(SetAppLauncher),
       Make<SimulatedAppLauncher>(SetAppLauncher)},
      {Service::HotKeys, "global hot keys", &InstallHotKeys,
       Make<SimulatedHotKeyService>(SetHotKeys), true},
      {Service::InstalledApplications, "installed applications",
       Make<XdgInstalledApplications>(SetInstalledApplications),
       Make<SimulatedInstalledApplications>(SetInstalledApplications)},
      {Service::ApplicationBundle, "application bundle",
       Make<LinuxApplicationBundle>(SetApplicationBundle),
       Make<SimulatedApplicationBundle>(SetApplicationBundle)},
      {Service::Appearance, "appearance", Make<PaletteAppearance>(SetAppearance),
       Make<SimulatedAppearance>(SetAppearance)},
      {Service::DisplayServices, "display services",
       [] { SetDisplayServices(CreateDisplayServices()); },
       Make<SimulatedDisplayServices>(SetDisplayServices), true},
      {Service::SystemColors, "system colours", Make<PaletteSystemColors>(SetSystemColors),
       Make<SimulatedSystemColors>(SetSystemColors)},
      {Service::Speech, "speech", Make<QtSpeechService>(SetSpeech),
       Make<SimulatedSpeechService>(SetSpeech), true},
      // The picker is a menu under the form: it goes before the application.
      {Service::Contacts, "contacts", Make<LinuxContacts>(SetContacts),
       Make<SimulatedContacts>(SetContacts), true},
      // It hears the window manager through Qt's connection.
      {Service::WindowFrames, "window frames", Make<X11WindowFrames>(SetWindowFrames),
       Make<SimulatedWindowFrames>(SetWindowFrames), true},
  };
}

}  // namespace

// The table is made at the first call and kept for the rest of the run, so the reference and the
// entries in it stay valid for callers to hold.
const QList<ServiceEntry>& Services() {
  // Initialising a local static is thread-safe. Being const, the list can be looped over without
  // Qt detaching a copy of it.
  static const QList<ServiceEntry> services = MakeServices();
  return services;
}

// Doesn't look at what is installed at the moment: a flagged service that already has its twin
// gets a fresh one, and whatever the old twin had recorded is lost with it. Services without the
// flag keep their backend.
void ReleaseQtBackedServices() {
  // Runs in install order, not in reverse: Connections goes first and WindowFrames last.
  for (const ServiceEntry& entry : Services())
    if (entry.holdsQtObjects) entry.installSimulated();
}

}  // namespace Platform
