#pragma once
// A whole simulated machine for the application object: preferences, system
// facts, installation, folders, displays, tray, workspace and applications
// in private temporary folders, and an application object that records the
// steps of its start-up and never leaves a real event loop. Relaunch starts
// the program afresh on the same machine, as a new process would.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <optional>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/Startup.h"
#include "display/CoreEngine.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/GlobalMethods.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/ResetRegistry.h"
#include "platform/SimulatedPlatform.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/hotkey/HotKeyService.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/launcher/InstalledApplications.h"
#include "platform/network/ConnectionService.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/workspace/Workspace.h"
#include "services/BugReporter.h"
#include "services/WebNotices.h"
#include "statusmenu/StatusMenuItem.h"
#include "ui/windowing/WindowList.h"

class TestApp : public App {
 public:
  QStringList steps;
  QStringList unhandled;

  bool UnhandledException(const std::exception_ptr& error) override {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      unhandled << QString::fromUtf8(e.what());
    }
    return true;
  }

 protected:
  void OpeningStep(const QString& name) override { steps << name; }
  void LeaveEventLoop() override {}
};

class AppTestBed : public PreferencesFixture {
 public:
  std::optional<SimulatedPlatform> platform;
  SimulatedStatusBar* statusBar = nullptr;
  SimulatedApplicationBundle* bundle = nullptr;
  SimulatedDisplayServices* displays = nullptr;
  SimulatedAppLauncher* tools = nullptr;
  SimulatedHotKeyService* hotKeys = nullptr;
  SimulatedInstalledApplications* launcher = nullptr;
  SimulatedSpecialFolders* folders = nullptr;
  RecordingWorkspace* workspace = nullptr;
  std::unique_ptr<TestApp> app;

  QString Scratch() const { return scratch.path(); }

 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    ASSERT_TRUE(scratch.isValid());
    Launch();
  }
  void TearDown() override {
    Quit();
    platform.reset();
    PreferencesFixture::TearDown();
  }

  // Ends this run without its quit path and starts a new one on the same
  // folders: the machine's facts are set afresh.
  void Relaunch() {
    const QDateTime now = clock->CurrentDateTime();
    Quit();
    // Nothing of the last run is pending; the date goes on from its time.
    clock = &Scheduler::UseManualClock(now);
    PreferencesFixture::Relaunch();
    Launch();
  }

  QString MarkerPath() const {
    return Scratch() + "/data/com.tesmer.lumetra/Crash Reports/RunningSession.txt";
  }
  bool MarkerExists() const { return QFile::exists(MarkerPath()); }
  QString StoredText(const QString& key) {
    const PlistRef value = Stored(key);
    return value ? value->StringValue() : QString();
  }
  bool StoredBool(const QString& key) {
    const PlistRef value = Stored(key);
    return value && value->BooleanValue();
  }
  template <typename Window>
  int OpenWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<Window*>(widget) && widget->isVisible()) ++count;
    return count;
  }

 private:
  template <typename T, typename Setter>
  T* Put(std::unique_ptr<T> service, Setter set) {
    T* raw = service.get();
    set(std::move(service));
    return raw;
  }

  void Launch() {
    platform.emplace();
    QDir(Scratch()).mkpath("home");
    platform->info->homeFolder = Scratch() + "/home";
    auto places = std::make_unique<SimulatedSpecialFolders>();
    places->applicationData = Scratch() + "/data";
    places->temporary = Scratch() + "/tmp";
    places->resources = Scratch() + "/resources";
    for (const char* place : {"data", "tmp", "resources"}) QDir(Scratch()).mkpath(place);
    folders = Put(std::move(places), Platform::SetSpecialFolders);
    statusBar = Put(std::make_unique<SimulatedStatusBar>(), Platform::SetStatusBar);
    auto installed = std::make_unique<SimulatedApplicationBundle>();
    installed->executablePath = QCoreApplication::applicationFilePath();
    installed->buildDate = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    bundle = Put(std::move(installed), Platform::SetApplicationBundle);
    displays = Put(SimulatedDisplayServices::FromFixtureFile(QStringLiteral(LUMETRA_TEST_DATA_DIR) +
                                                             "/displays/laptop-hidpi.json"),
                   Platform::SetDisplayServices);
    // Requests an earlier run sent are not this run's.
    Put(std::make_unique<SimulatedConnectionService>(), Platform::SetConnectionService);
    tools = Put(std::make_unique<SimulatedAppLauncher>(), Platform::SetAppLauncher);
    hotKeys = Put(std::make_unique<SimulatedHotKeyService>(), Platform::SetHotKeys);
    launcher =
        Put(std::make_unique<SimulatedInstalledApplications>(), Platform::SetInstalledApplications);
    // Beeps and reveals of an earlier test are not this run's.
    workspace = Put(std::make_unique<RecordingWorkspace>(), Platform::SetWorkspace);
    app = std::make_unique<TestApp>();
  }

  // What a process leaves behind when it ends, taken away.
  void Quit() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isWindow()) widget->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    StatusMenuItem::RemoveMenu();
    ResetRegistry::ResetAll();
    DesktopLayoutManager::mShuttingDown = false;
    Startup::ApplicationStartupHandled = false;
    Startup::CachedDebugMode = false;
    Startup::xStartupOptions.reset();
    Startup::xTimerCheckGlobalWeb.reset();
    CoreBasicUI::xUpdateChecker.reset();
    CoreWhiteLabel::xWebNoticeChecker.reset();
    GlobalMethods::ResetQuitHooks();
    GlobalMethods::xHomeStatic = FolderItem();
    GlobalMethods::xHomeURL = QUrl();
    GlobalMethods::xHomeWasAccessed = false;
    GlobalMethods::ClearDebugLog();
    QGuiApplication::setQuitOnLastWindowClosed(true);
  }

  QTemporaryDir scratch;
};
