#include "app/App.h"

#include <QApplication>
#include <QDialog>
#include <algorithm>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "app/CoreWhiteLabel.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "app/Startup.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "base/TextCompare.h"
#include "display/CoreEngine.h"
#include "display/DesktopLayoutManager.h"
#include "display/FinderAutomationPermissionThread.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "platform/appearance/ReadableColour.h"
#include "platform/instance/InstanceGuard.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/statusbar/StatusBar.h"
#include "services/BugReporter.h"
#include "services/LegacyUpdateEngine.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/MenuSymbols.h"
#include "statusmenu/StatusMenuItem.h"
#include "statusmenu/TesmerHotKeyTQR.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowList.h"
#include "ui/windowing/WindowMenu.h"
#include "ui/windows/LoginItemController.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/wndFirstLaunch.h"

namespace {
App* gCurrent = nullptr;

// Symbols of the main-menu items, in the order applied.
const std::pair<const char*, const char*> kMenuSymbols[] = {
    {"FileClose", "xmark"},
    {"EditUndo", "arrow.uturn.backward"},
    {"EditCut", "scissors"},
    {"EditCopy", "doc.on.doc"},
    {"EditPaste", "doc.on.clipboard"},
    {"EditClear", "trash"},
    {"EditSelectAll", "checkmark.circle"},
    {"EditFindSubMenu", "magnifyingglass"},
    {"EditFind", "magnifyingglass"},
    {"FindNext", "chevron.down"},
    {"FindPrevious", "chevron.up"},
    {"EditSpeech", "speaker.wave.2"},
    {"SpeechStartSpeaking", "speaker.wave.2"},
    {"SpeechStopSpeaking", "stop"},
    {"EditPreferences", "gearshape"},
    {"ViewCustomizeToolbar", "slider.horizontal.3"},
    {"ViewToolbarView", "rectangle"},
    {"ToolbarViewIcons", "square.grid.2x2"},
    {"ToolbarViewIconsText", "list.bullet.rectangle"},
    {"ToolbarViewText", "text.alignleft"},
    {"ToolbarViewSmall", "minus.magnifyingglass"},
    {"ViewHideShowToolbar", "rectangle"},
    {"WindowMinimize", "minus"},
    {"WindowZoom", "arrow.up.left.and.arrow.down.right"},
    {"WindowBringAlltoFront", "macwindow.on.rectangle"},
    {"HelpHelp", "questionmark.circle"},
    {"HelpReportaBug", "bubble.left.and.bubble.right"},
    {"HelpDebugLog", "terminal"},
    {"HelpReleaseNotes", "doc.text"},
    {"HelpAbout", "info.circle"},
    {"HelpTesmer", "square.grid.2x2"},
    {"HelpCheckforUpdates", "arrow.triangle.2.circlepath"},
};

}  // namespace

// The resources are compiled into the core library, a static one, whose
// resources register only when asked to; outside any namespace, as the macro
// requires. One call per file of resources/.
static void RegisterResources() {
  Q_INIT_RESOURCE(lumetra);
  Q_INIT_RESOURCE(symbols);
  Q_INIT_RESOURCE(controls);
}

App::App() : mReadablePlaceholders(ReadableColour::KeepPlaceholderReadable()) {
  static const bool registered = (RegisterResources(), true);
  (void)registered;
  if (!gCurrent) {
    gCurrent = this;
    // A tray program may never show a window: the bar waits until one needs it.
    SetApplicationMenuBarBuilder([this]() -> MenuBarMain& { return MenuBar(); });
  }
  _ApplicationAddMenuHandlers();
}

App::App(Fallback) : mHasMenuBar(false) {}

App::~App() {
  Scheduler::CancelCallsFor(this);
  if (gCurrent != this) return;
  gCurrent = nullptr;
  SetApplicationMenuBarBuilder({});
  SetApplicationMenuBar(nullptr);
}

App& App::Current() {
  if (gCurrent) return *gCurrent;
  static App fallback{Fallback{}};
  return fallback;
}

MenuBarMain& App::MenuBar() {
  if (mMenuBar) return *mMenuBar;
  if (!mHasMenuBar)
    throw NilObjectException(QStringLiteral("The program's windows have no menu bar."));
  mMenuBar = std::make_unique<MenuBarMain>();
  mMenuBar->SetApplicationLevel(this);
  // The application's bar takes the changes start-up made before it.
  if (gCurrent == this) SetApplicationMenuBar(mMenuBar.get());
  return *mMenuBar;
}

App* App::Running() { return gCurrent; }

QString App::BundleIdentifier() const { return QString::fromLatin1(BuildInfo::kBundleIdentifier); }

// ---- Start-up

void App::Opening() {
  if (mOpening || mOpeningDone) return;
  mOpening = true;
  struct Finished {
    App& app;
    ~Finished() {
      app.mOpening = false;
      app.mOpeningDone = true;
    }
  };
  {
    Finished finished{*this};
    RunOpening();
  }
  if (mQuitRequested) Terminate();
}

void App::RequestQuit() {
  if (mOpeningDone) return Terminate();
  mQuitRequested = true;
  if (!mOpening) return;
  // The start-up waits on a message box nobody will answer any more.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }
}

void App::RunOpening() {
  OpeningStep(QStringLiteral("AllowAutoQuit"));
  // Closing the last window never ends a program that lives in the tray.
  QGuiApplication::setQuitOnLastWindowClosed(false);

  OpeningStep(QStringLiteral("StartupOptionsTQR"));
  auto options = std::make_shared<StartupOptionsTQR>();
  options->CheckInventory = true;
  options->HasOnlineHelp = true;
  options->UpdateCheckingAllowed = true;
  options->WebNoticeCheckingAllowed = true;

  OpeningStep(QStringLiteral("LoadEssentials"));
  if (!Startup::LoadEssentials(options)) {
    // A later copy has handed over to the running one and quit: no failure.
    if (Startup::mSecondInstance) return;
    return AppInitFailed({});
  }

  OpeningStep(QStringLiteral("HideDockIcon"));
  GlobalMethods::HideDockIcon();

  OpeningStep(QStringLiteral("StandardInitialize"));
  if (!Startup::StandardInitialize()) return AppInitFailed({});

  if (!StartProduct()) return;

  OpeningStep(QStringLiteral("Finalize"));
  Startup::Finalize();

  // The menu bar's symbols are drawn by its preparation (Event_MenuBarSelected),
  // before any of its menus opens: drawing them here would load the drawings
  // and keep them for a menu bar most runs never open.

  OpeningStep(QStringLiteral("RequestFinderPermissionCheck"));
  if (CorePreferences::GetPrefsBoolValue(QStringLiteral("RememberDesktopIconPositions"), {}, false))
    DesktopLayoutManager::RequestFinderPermissionCheck(false);

  OpeningStep(QStringLiteral("HotKey"));
  // A later start of the program asks for the menu as the shortcut does.
  Platform::instanceGuard().SetRequestHandler(&TesmerHotKeyTQR::OpenStatusMenu);
  // Command-Option-Shift-K: Control-Alt-Shift-K on this desktop.
  try {
    xHotKey = std::make_unique<TesmerHotKeyTQR>(
        HotKeyMBS::KeyCodeForText(QStringLiteral("K")),
        HotKeyMBS::kCommandKey | HotKeyMBS::kShiftKey | HotKeyMBS::kOptionKey, false);
  } catch (const std::exception& e) {
    xHotKey.reset();
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: could not register the menu keyboard shortcut: ") +
        FailureMessage(e));
  }
}

void App::ReadModesWhenIdle() {
  if (gCurrent != this) return;
  Scheduler::CallLater(0, {this, "ReadNextModes"}, [this] {
    if (gCurrent == this && CoreEngine::ReadNextModes()) ReadModesWhenIdle();
  });
}

bool App::StartProduct() {
  OpeningStep(QStringLiteral("UpdateInternalDisplayDB"));
  CoreEngine::UpdateInternalDisplayDB(false);

  OpeningStep(QStringLiteral("CreateMenu"));
  // Only the icon before the event loop runs: the menu is built when it
  // first opens.
  const QString menuFailure = StatusMenuItem::CreateStatusItem();
  if (!menuFailure.isEmpty()) {
    AppInitFailed(menuFailure);
    return false;
  }
  // The displays' modes were left for later: read once the icon shows, so
  // that the first menu need not wait for them.
  Platform::statusBar().WhenShown([this] { ReadModesWhenIdle(); });

  OpeningStep(QStringLiteral("MyCGDisplayReconfigurationEventMBS"));
  try {
    CoreEngine::xSystemEvents = std::make_unique<MyCGDisplayReconfigurationEventMBS>();
  } catch (const RuntimeException& e) {
    // Display services that cannot send change notices leave no monitor:
    // the start-up ends with its message instead of a crash.
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display change notices unavailable: ") +
                             e.Message());
  }
  if (!CoreEngine::xSystemEvents) {
    AppInitFailed(QStringLiteral("Unable to start system events monitor"));
    return false;
  }

  OpeningStep(QStringLiteral("LoginItemController"));
  LoginItemController::Initialize();

  OpeningStep(QStringLiteral("wndFirstLaunch"));
  if (!CorePreferences::GetPrefsBoolValue(QStringLiteral("ShowFirstLaunchv2"), {}, false)) {
    // Stored first: a launch that ends early does not show it again.
    CorePreferences::SetPrefsValue(QStringLiteral("ShowFirstLaunchv2"), true, false, {});
    auto* welcome = new wndFirstLaunch();
    welcome->ConfigureControls();
    welcome->Show(QString(), false);
  }
  return true;
}

void App::AppInitFailed(const QString& message) {
  if (!message.isEmpty()) {
    CoreBasicUI::DebugLogTQR(message);
    CoreBasicUI::MsgBoxTQR(message, false, true, false, nullptr);
  }
  QuitWithoutSaving = true;
  mExitStatus = 1;
  GlobalMethods::ForceQuit();
}

void App::EventLoadedPrefs() {
  DisplayFavorites::Load();
  DesktopLayoutManager::PreferencesReloaded();
  if (!Startup::ApplicationStartupHandled) return;
  FinderAutomationPermissionThread::CancelPreferenceChange();
  LoginItemController::ReconcileAfterPreferencesReload();
  WindowList::ForEachOpenWindow([](WindowBase& window) { window.PreferencesReloaded(); });
  CoreEngine::RequestDisplayRefresh();
}

void App::AppearanceChanged() {
  WindowList::ForEachOpenWindow([](WindowBase& window) { window.RefreshAppearance(); });
}

// ---- Quit

void App::Terminate() {
  if (mTerminating) return;
  mTerminating = true;
  if (CancelClosing()) {
    mTerminating = false;
    return;
  }
  // A start from now on waits for this copy to end rather than leaving.
  Platform::instanceGuard().SetQuitting();
  Closing();
  LeaveEventLoop();
}

void App::QuitFromUser() {
  if (mTerminating) return;
  if (BugReporter::FormsMayQuit()) Terminate();
}

bool App::CancelClosing() {
  if (!QuitWithoutSaving) GlobalMethods::quitHooks().savePreferences();
  return false;
}

void App::Closing() {
  PerformAlmostQuit();
  GlobalMethods::PerformAlmostQuit();
}

void App::PerformAlmostQuit() {
  FinderAutomationPermissionThread::CancelPreferenceChange();
  StatusMenuItem::RemoveMenu();
  CoreEngine::Shutdown();
  DesktopLayoutManager::Shutdown();
  xHotKey.reset();
}

bool App::UnhandledException(const std::exception_ptr& error) {
  // Writes the crash file and ends the process; it does not come back.
  BugReporter::HandleCrash(QStringLiteral("RuntimeException"), error, {}, {});
}

void App::LeaveEventLoop() {
  // Queued, so that a request made before the loop runs still ends it.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [status = mExitStatus] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

// ---- Menus

void App::_ApplicationAddMenuHandlers() {
  AddMenuHandler(QStringLiteral("EditPreferences"), [this] { return _EditPreferences_Action(); });
  AddMenuHandler(QStringLiteral("HelpAbout"), [this] { return _HelpAbout_Action(); });
  AddMenuHandler(QStringLiteral("HelpCheckforUpdates"),
                 [this] { return _HelpCheckforUpdates_Action(); });
  AddMenuHandler(QStringLiteral("HelpHelp"), [this] { return _HelpHelp_Action(); });
  AddMenuHandler(QStringLiteral("WindowBringAlltoFront"),
                 [this] { return _WindowBringAlltoFront_Action(); });
  AddMenuHandler(QStringLiteral("HelpReportaBug"), [this] { return _HelpReportaBug_Action(); });
  AddMenuHandler(QStringLiteral("HelpReleaseNotes"), [this] { return _HelpReleaseNotes_Action(); });
  AddMenuHandler(QStringLiteral("Quit"), [this] { return _Quit_Action(); });
  AddMenuHandler(QStringLiteral("HelpDebugLog"), [this] { return _HelpDebugLog_Action(); });
}

void App::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
  mMenuHandlers.insert(itemName.toLower(), std::move(handler));
}

bool App::HandleMenuItem(const QString& itemName) {
  const auto handler = mMenuHandlers.constFind(itemName.toLower());
  return handler != mMenuHandlers.constEnd() && (*handler)();
}

bool App::_EditPreferences_Action() {
  CoreWhiteLabel::ShowPreferencesWindow();
  return true;
}

bool App::_HelpAbout_Action() {
  CoreBasicUI::ShowAboutWindow();
  return true;
}

bool App::_HelpCheckforUpdates_Action() {
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  return true;
}

bool App::_HelpHelp_Action() {
  CoreWhiteLabel::ShowOnlineHelp();
  return true;
}

bool App::_WindowBringAlltoFront_Action() {
  CoreBasicUI::ActivateApplication();
  return true;
}

bool App::_HelpReportaBug_Action() {
  BugReporter::ShowInteractiveBugReporter();
  return true;
}

bool App::_HelpReleaseNotes_Action() {
  CoreWhiteLabel::ShowReleaseNotes();
  return true;
}

bool App::_Quit_Action() { return false; }

bool App::_HelpDebugLog_Action() {
  CoreBasicUI::DebugLogShow();
  return true;
}

void App::Event_MenuBarSelected() {
  for (DesktopMenuItemTQR* menu : {FileMenu(), EditMenu(), ViewMenu(), WindowMenu(), HelpMenu()})
    RequiredMenuItem(menu).Enable();
  MenuItemTQR& settings = RequiredMenuItem<MenuItemTQR>(EditPreferences());
  settings.Enable();
  settings.SetText(QStringLiteral("Settings\u2026"));
  CoreBasicUI::WindowMenuEnable();
  CoreWhiteLabel::EnableHelpMenus();
  ApplyMenuSymbols();
}

void App::ApplyMenuSymbols() {
  // One walk of the tree for the whole table: this runs on every preparation
  // of the menu bar.
  const QList<MenuItemTQR*> items = MenuBar().AllItems();
  for (const auto& [name, symbol] : kMenuSymbols) {
    const QString wanted = QString::fromLatin1(name);
    const auto found = std::find_if(items.begin(), items.end(), [&wanted](MenuItemTQR* item) {
      return TextEquals(item->Name(), wanted);
    });
    MenuSymbols::ApplyDesktop(found != items.end() ? *found : nullptr, QString::fromLatin1(symbol));
  }
}

void App::ConfigureToolbarAppearance(CrossToolbarTQR* toolbar) {
  if (!toolbar || !toolbar->xMacToolbar) return;
  for (const NativeToolbarItemRef& item : toolbar->xMacToolbar->xItems)
    if (item) item->SetBordered(false);
}
