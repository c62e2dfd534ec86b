/*
 * Puts recording or simulated services in place of the real ones before each test, so that
 * choosing a menu item leaves a trace in memory instead of opening tools, panels or message boxes.
 * Tests load a machine, have the menu built, look up an item by its tag or by display and action
 * code, choose it, and then read the recorders. The windows and the desktop layout state outlive a
 * single test within the process, so both are cleared before and after each one.
 */
#pragma once
// The status menu's machine, status area and preferences, with every outside
// effect of the menu's actions recorded: message boxes, activations, save
// panels, launched tools, the desktop-icon scripts and the neighbours'
// stand-ins, each in private places.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "display/DesktopLayoutManager.h"
#include "platform/activation/ApplicationActivation.h"
#include "platform/automation/FileManagerAutomation.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "statusmenu/StatusMenuTestSupport.h"
#include "ui/windowing/WindowList.h"

class MenuActionTest : public StatusMenuTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, and the services set below then replace whatever it left in
    // their place.
    StatusMenuTest::SetUp();
    box = InstallService<RecordingPlainMessageBox>(&Platform::SetPlainMessageBox);
    panels = InstallService<RecordingFilePanels>(&Platform::SetFilePanels);
    launcher = InstallService<SimulatedAppLauncher>(&Platform::SetAppLauncher);
    activation = InstallService<SimulatedApplicationActivation>(&Platform::SetActivation);
    ASSERT_TRUE(temporaryFolder.isValid());
    folders = InstallService<SimulatedSpecialFolders>(&Platform::SetSpecialFolders);
    // Temporary files of the actions land in this test's own folder, which is removed together
    // with the fixture.
    folders->temporary = temporaryFolder.path();
    automation =
        InstallService<SimulatedFileManagerAutomation>(&Platform::SetFileManagerAutomation);
    DesktopLayoutManager::ResetState();
    CloseAllWindows();
  }

  void TearDown() override {
    // Windows go first, while the services they may use are still installed.
    CloseAllWindows();
    // Qt holds back deleteLater() until control returns to an event loop, and none runs here, so
    // the pending deletions are carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DesktopLayoutManager::ResetState();
    StatusMenuTest::TearDown();
  }

  // Platform takes ownership. The pointer returned is for looking at the service only and is good
  // as long as Platform keeps it. Base is deduced from the setter, so a service that does not fit
  // fails to compile.
  template <typename Service, typename Base>
  Service* InstallService(void (*set)(std::unique_ptr<Base>)) {
    auto service = std::make_unique<Service>();
    // Taken before the move, which leaves service empty.
    Service* kept = service.get();
    set(std::move(service));
    return kept;
  }

  // A machine of tests/data/displays, its display list read.
  SimulatedDisplayServices& MachineFile(const char* name) {
    QFile file(QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays/") + QString::fromLatin1(name));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return Machine(file.readAll().constData());
  }

  // Ships a version history among the installed resources in folder.
  void VersionHistoryIn(const QString& folder) {
    // Has to be set before the window is opened from the menu, as this is where the resources are
    // looked for.
    folders->resources = folder;
    QFile page(folder + QStringLiteral("/versionhistory.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<h1>6.0.2</h1>");
  }

  static void CloseAllWindows() {
    // An entry whose window is already gone reads as null, which delete ignores.
    for (const QPointer<QObject>& window : WindowList::Windows()) delete window.data();
  }

  template <typename Window>
  static QList<Window*> OpenWindows() {
    // Keeps the order of WindowList and also accepts classes derived from Window. Entries that are
    // gone or of another class are left out.
    QList<Window*> found;
    for (const QPointer<QObject>& window : WindowList::Windows())
      if (auto typed = qobject_cast<Window*>(window.data())) found << typed;
    return found;
  }

  static void SetRememberDesktopIconPositions(bool on) {
    CorePreferences::SetPrefsValue(QStringLiteral("RememberDesktopIconPositions"), on, false,
                                   QString());
  }

  // The displays as the menu sees them.
  void BuildDisplayList() { CoreEngine::UpdateInternalDisplayDB(false); }
  // Null when the display is not in the list. Mode lookups and DisplayItem() use the result
  // unchecked, so they need a listed display.
  static CGDisplayRef Listed(DisplayID id) {
    for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays)
      if (display && display->Handle == id) return display;
    return nullptr;
  }

  // The first item of the current menu, submenus included, that passes.
  static CocoaAppMenuItemRef FindItem(const std::function<bool(const CocoaAppMenuItemRef&)>& wanted,
                                      const NativeMenuRef& menu = StatusMenuItem::mCurrentMenu) {
    // A null menu counts as empty, which ends the search at items without a submenu. The default
    // applies only when no menu is given, so a null submenu does not start over at the current
    // menu.
    for (const NativeMenuItemRef& item : menu ? menu->items : QList<NativeMenuItemRef>{}) {
      if (const CocoaAppMenuItemRef typed = Item(item); typed && wanted(typed)) return typed;
      // An item is tested before its own submenu, and its submenu before the next item.
      if (const CocoaAppMenuItemRef inner = FindItem(wanted, item->submenu)) return inner;
    }
    return nullptr;
  }
  static CocoaAppMenuItemRef GlobalItem(qint64 tag) {
    return FindItem([&](const CocoaAppMenuItemRef& item) { return item->tag == tag; });
  }
  // The item of a display action, for a mode when one is given.
  static CocoaAppMenuItemRef DisplayItem(DisplayID id, qint64 code,
                                         const CGDisplayModeRef& mode = nullptr) {
    // Read before the search, so the display must be listed at this point even if the test unplugs
    // it later.
    const qint64 uid = Listed(id)->UniqueUD;
    return FindItem([&](const CocoaAppMenuItemRef& item) {
      // Tags above 0 mark display items, which keeps global items out. Without a mode, the first
      // item with the code is taken, whichever mode it carries.
      return item->tag > 0 && item->TargetDisplayUID == uid && item->TargetAction == code &&
             (!mode || (item->ChosenDisplayMode && item->ChosenDisplayMode->EqualTo(mode)));
    });
  }

  QStringList Messages() const { return box->Shown(); }
  // How often the application was brought to the front.
  int Activations() const { return int(activation->calls.count("ActivateIgnoringOtherApps")); }

  QTemporaryDir temporaryFolder;
  // Set anew by SetUp() and owned by Platform, not by the fixture.
  RecordingPlainMessageBox* box = nullptr;
  RecordingFilePanels* panels = nullptr;
  SimulatedAppLauncher* launcher = nullptr;
  SimulatedSpecialFolders* folders = nullptr;
  SimulatedApplicationActivation* activation = nullptr;
  SimulatedFileManagerAutomation* automation = nullptr;
};
