#pragma once
// The one list of the platform services: each with its real Linux backend and
// its simulated twin. Start-up installs the real ones in list order, and may
// take a service's step itself (PlatformSetup); the end of the run puts the
// simulated twins back where a real backend holds Qt objects.

#include <QList>
#include <functional>

namespace Platform {

enum class Service {
  SystemInfo,
  Sandbox,
  Activation,
  LoginItem,
  HomeBookmarks,
  MessageDialogs,
  FileManagerAutomation,
  SystemLog,
  CrashReports,
  ProfileFacts,
  SpecialFolders,
  Preferences,
  PlainMessageBox,
  FilePanels,
  FileManager,
  Workspace,
  Connections,
  NetworkStatus,
  StatusBar,
  MenuServices,
  AppLauncher,
  HotKeys,
  InstalledApplications,
  ApplicationBundle,
  Appearance,
  DisplayServices,
  SystemColors,
  Speech,
  Contacts,
  WindowFrames,
};

struct ServiceEntry {
  Service service;
  const char* name;
  std::function<void()> installReal;
  std::function<void()> installSimulated;
  // The real backend holds Qt objects, so it must go before the Qt
  // application does.
  bool holdsQtObjects = false;
};

// In the order the start-up installs them: system facts and folders before
// the preferences that live in them, the displays last.
const QList<ServiceEntry>& Services();

// Puts the simulated twin back for every service whose real backend holds
// Qt objects.
void ReleaseQtBackedServices();

}  // namespace Platform
