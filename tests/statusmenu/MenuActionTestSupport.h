#pragma once
// A simulated machine with every outside effect of the menu's actions
// recorded: message boxes, activations, save panels, launched tools, the
// desktop-layout requests and the preferences, each in private places.

#include <QTemporaryDir>

#include "display/DesktopLayoutManager.h"
#include "display/DisplayTestSupport.h"
#include "platform/activation/ApplicationActivation.h"
#include "foundation/CorePreferences.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/preferences/FilePreferences.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/NeighbourStandIns.h"
#include "ui/windows/WindowList.h"

class MenuActionTest : public SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    ASSERT_TRUE(preferencesFolder.isValid());
    Platform::SetPreferences(std::make_unique<FilePreferences>(preferencesFolder.path()));
    CorePreferences::HasInitialized = true;
    box = InstallService<RecordingPlainMessageBox>(&Platform::SetPlainMessageBox);
    panels = InstallService<RecordingFilePanels>(&Platform::SetFilePanels);
    launcher = InstallService<SimulatedAppLauncher>(&Platform::SetAppLauncher);
    ASSERT_TRUE(temporaryFolder.isValid());
    InstallService<SimulatedSpecialFolders>(&Platform::SetSpecialFolders)->temporary =
        temporaryFolder.path();
    activation = InstallService<SimulatedApplicationActivation>(&Platform::SetActivation);
    DesktopLayoutManager::ResetStandIn();
    DisplayFavorites::ResetState();
    CloseAllWindows();
  }

  void TearDown() override {
    CloseAllWindows();
    DesktopLayoutManager::ResetStandIn();
    DisplayFavorites::ResetState();
    CorePreferences::HasInitialized = false;
    Platform::SetPreferences(std::make_unique<FilePreferences>(preferencesFolder.path()));
    SimulatedMachineTest::TearDown();
  }

  template <typename Service, typename Base>
  Service* InstallService(void (*set)(std::unique_ptr<Base>)) {
    auto service = std::make_unique<Service>();
    Service* kept = service.get();
    set(std::move(service));
    return kept;
  }

  static void CloseAllWindows() {
    for (const QPointer<QObject>& window : WindowList::Windows()) delete window.data();
  }

  template <typename Window>
  static QList<Window*> OpenWindows() {
    QList<Window*> found;
    for (const QPointer<QObject>& window : WindowList::Windows())
      if (auto typed = qobject_cast<Window*>(window.data())) found << typed;
    return found;
  }

  static void SetRememberDesktopIconPositions(bool on) {
    CorePreferences::SetPrefsValue(QStringLiteral("RememberDesktopIconPositions"), on, false,
                                   QString());
  }

  // The displays as the menu saw them when it was built.
  void BuildDisplayList() { CoreEngine::UpdateInternalDisplayDB(false); }
  CGDisplayRef Listed(DisplayID id) const {
    for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays)
      if (display && display->Handle == id) return display;
    return nullptr;
  }

  QStringList Messages() const { return box->Shown(); }
  // How often the application was brought to the front.
  int Activations() const { return int(activation->calls.count("ActivateIgnoringOtherApps")); }

  QTemporaryDir preferencesFolder;
  QTemporaryDir temporaryFolder;
  RecordingPlainMessageBox* box = nullptr;
  RecordingFilePanels* panels = nullptr;
  SimulatedAppLauncher* launcher = nullptr;
  SimulatedApplicationActivation* activation = nullptr;
};
