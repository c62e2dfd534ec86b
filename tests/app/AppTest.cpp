/*
 * Checks the application's start-up, quit, menu commands and reactions to changed preferences or
 * appearance against simulated platform services. Most tests seed stored preferences or alter a
 * simulated service, call Opening, then compare the recorded steps, messages, log lines, windows
 * and stored values; some go on to Terminate. Relaunch gives a test another start. Start-up,
 * status menu and display engine state lives in static members, so what a test sets there or swaps
 * in the platform can reach the next test unless it is put back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "app/App.h"
#include "app/AppTestBed.h"
#include "app/CoreBasicUI.h"
#include "app/CoreWhiteLabel.h"
#include "app/LumetraApplication.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "app/Startup.h"
#include "base/RuntimeException.h"
#include "display/CoreEngine.h"
#include "display/DesktopLayoutManager.h"
#include "display/FinderAutomationPermissionThread.h"
#include "display/FinderPermissionTestSupport.h"
#include "foundation/QtPrinters.h"
#include "foundation/ServiceUrl.h"
#include "platform/instance/InstanceGuard.h"
#include "platform/menus/SimulatedMenuServices.h"
#include "platform/network/ConnectionService.h"
#include "services/BugReporter.h"
#include "services/LegacyUpdateEngine.h"
#include "services/TimerCheckWebGlobal.h"
#include "services/WebNotices.h"
#include "services/wndRate.h"
#include "statusmenu/StatusMenuItem.h"
#include "statusmenu/TesmerHotKeyTQR.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowList.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/settings/ccDebugSettings.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndFirstLaunch.h"
#include "ui/windows/wndPreferences.h"
#include "ui/windows/wndResolutionDetails.h"

namespace {

// The full record of a successful start, in order. A start that fails ends with one of these
// names: without a tray it stops at CreateMenu, so the later steps do not appear.
const QStringList kAllSteps = {"AllowAutoQuit",
                               "StartupOptionsTQR",
                               "LoadEssentials",
                               "HideDockIcon",
                               "StandardInitialize",
                               "UpdateInternalDisplayDB",
                               "CreateMenu",
                               "MyCGDisplayReconfigurationEventMBS",
                               "LoginItemController",
                               "wndFirstLaunch",
                               "Finalize",
                               "RequestFinderPermissionCheck",
                               "HotKey"};

// Adds nothing to the shared test bed; it gives these tests a suite name of their own.
class AppTest : public AppTestBed {};

// Follows one launch from first step to quit. It also pins down side effects that no single step
// shows, such as the order of the web requests and the stored date of the rating prompt.
TEST_F(AppTest, AStartUpRunsEveryStepInOrderAndLeavesTheProductRunning) {
  // The last rating prompt was more than 14 days ago: this launch asks again.
  Seed("AppStoreRateLastAsk", PlistValue::NewString("2025-12-01T09:00:00Z"));
  app->Opening();

  EXPECT_EQ(app->steps, kAllSteps);
  // The program lives in the tray, so closing its last window must not end it.
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
  // The early lines, oldest first, and no message for the user.
  QStringList log = GlobalMethods::DebugLog();
  // The log is kept newest first. Turned round, its first three entries are the ones start-up
  // wrote first.
  std::reverse(log.begin(), log.end());
  EXPECT_EQ(log.mid(0, 3),
            QStringList({"Sandbox: No", "Retail Version: Yes", "Debugging Enabled: No"}));
  EXPECT_TRUE(platform->messageBox->Shown().isEmpty());
  EXPECT_EQ(platform->activation->calls.first(), "TransformToUIElement");
  EXPECT_EQ(CoreEngine::xConnectedDisplays.size(), 1);
  EXPECT_TRUE(StatusMenuItem::IsReady());
  EXPECT_NE(CoreEngine::xSystemEvents, nullptr);
  EXPECT_TRUE(Startup::ApplicationStartupHandled);
  EXPECT_EQ(HelpAbout()->Text(), "About Lumetra 6");
  EXPECT_EQ(HelpHelp()->Text(), "Lumetra 6 Help");
  // The shared services at the end of start-up.
  ASSERT_NE(CoreBasicUI::xUpdateChecker, nullptr);
  // One check was started and it was a silent one: a launch does not disturb the user with its
  // result.
  EXPECT_EQ(CoreBasicUI::xUpdateChecker->iChecksStarted, 1);
  EXPECT_TRUE(CoreBasicUI::xUpdateChecker->mLastCheckSilent);
  ASSERT_NE(CoreWhiteLabel::xWebNoticeChecker, nullptr);
  const auto& network = dynamic_cast<SimulatedConnectionService&>(Platform::connectionService());
  // The count comes first, as the two lines below index into the list. The version check has to be
  // sent before the announcements.
  ASSERT_EQ(network.Requests().size(), 2);
  EXPECT_EQ(network.Requests()[0].request.url.path(), "/postback/versioncheck.php");
  EXPECT_EQ(network.Requests()[1].request.url.path(), "/postback/checkannouncements.php");
  EXPECT_EQ(Startup::xTimerCheckGlobalWeb->RunMode(), Scheduler::Timer::Mode::Multiple);
  // 12 hours in milliseconds: 12 × 3,600 × 1,000 = 43,200,000.
  EXPECT_EQ(Startup::xTimerCheckGlobalWeb->Period(), 43'200'000);
  EXPECT_EQ(OpenWindows<wndRate>(), 1);
  // The prompt opened above, so its date must have moved on; otherwise each launch would ask
  // again.
  EXPECT_NE(StoredText("AppStoreRateLastAsk"), "2025-12-01T09:00:00Z");
  EXPECT_NE(app->xHotKey, nullptr);

  // Quitting saves the version keys and marks the clean shutdown.
  ASSERT_TRUE(MarkerExists());
  // The marker was there while the program ran. Its removal at quit is what tells the next launch
  // that this session ended properly.
  app->Terminate();
  EXPECT_EQ(StoredText("LastVersion"), "6.0.2");
  EXPECT_EQ(StoredText("LastSKU"), "Lumetra 6");
  EXPECT_FALSE(MarkerExists());
  EXPECT_FALSE(StatusMenuItem::IsReady());
  EXPECT_EQ(CoreEngine::xSystemEvents, nullptr);
  EXPECT_TRUE(DesktopLayoutManager::mShuttingDown);
}

// Reads the entry itself and does not follow a link. The mask drops the file type: a regular
// file's 0100600 becomes 0600. A missing path gives 0, which matches none of the expected modes,
// so absence fails the test too.
mode_t ModeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What the program makes in its support folder is the user's alone.
TEST_F(AppTest, TheSupportFolderAndWhatTheProgramWritesThereAreOwnerOnly) {
  app->Opening();
  const QString support = Scratch() + "/data/com.tesmer.lumetra";
  EXPECT_EQ(ModeOf(support), 0700u);
  EXPECT_EQ(ModeOf(support + "/Crash Reports"), 0700u);
  EXPECT_EQ(ModeOf(MarkerPath()), 0600u);

  // The fast style forks the running test, so the child crashes with the support folder this test
  // has opened. The threadsafe style would run the test from its beginning in a new process.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The crash ends the child only. Its report stays on disk, where the parent looks for it next;
  // changes to the child's memory are lost.
  EXPECT_EXIT(BugReporter::HandleCrash("test", {}, {}, {}), ::testing::ExitedWithCode(1), "");
  const QStringList reports =
      QDir(support + "/Crash Reports").entryList({"RuntimeCrash_*.txt"}, QDir::Files);
  // Asserted before first() is used, which needs a list that is not empty.
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ModeOf(support + "/Crash Reports/" + reports.first()), 0600u);
}

// Reads the stored flag at the moment the welcome window is shown.
class FlagAtShow : public QObject {
 public:
  // A filter on the application object sees an event before the window it is meant for, so the
  // flag is read before the welcome window handles its own showing.
  explicit FlagAtShow(std::function<bool()> stored) : mStored(std::move(stored)) {
    qApp->installEventFilter(this);
  }
  ~FlagAtShow() override { qApp->removeEventFilter(this); }
  QList<bool> seen;

 protected:
  // Returning false lets each event go on to its receiver; the filter only watches.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<wndFirstLaunch*>(watched)) seen << mStored();
    return false;
  }

 private:
  std::function<bool()> mStored;
};

TEST_F(AppTest, TheWelcomeWindowOpensOnceAndItsFlagIsStoredFirst) {
  FlagAtShow flag([this] { return StoredBool("ShowFirstLaunchv2"); });
  app->Opening();
  // One entry shows that the window was shown once, and its value shows that the flag was stored
  // by then. Stored later, a crash while the window is up would bring it back at the next launch.
  EXPECT_EQ(flag.seen, QList<bool>{true});
  EXPECT_EQ(OpenWindows<wndFirstLaunch>(), 1);
  EXPECT_TRUE(StoredBool("ShowFirstLaunchv2"));
  app->Terminate();

  // The stored flag outlives the relaunch, and that is what keeps the window away the second time.
  Relaunch();
  app->Opening();
  EXPECT_EQ(OpenWindows<wndFirstLaunch>(), 0);
}

// Runs one table of faults through the same checks. Each row changes one condition, and a failed
// start must leave the same traces whichever check stopped it.
TEST_F(AppTest, EachFailedCheckShowsItsMessageQuitsWithoutSavingAndMarksACleanShutdown) {
  // The volume's own name contains quotes. They appear unchanged inside the quotes of the message.
  const QString freeSpace =
      "A minium of 100 MB of free hard drive space is required on the startup disk \"Data "
      "\"One\"\" to use Lumetra 6.\n\nPlease free up disk space and try again.";
  // An empty logLine means that the message must not reach the log; lastStep is the step in which
  // the start ends.
  struct Case {
    const char* name;
    std::function<void(AppTestBed&)> arrange;
    QString message;
    QString logLine;
    QString lastStep;
  };
  const Case cases[] = {
      {"free space just below the least",
       [](AppTestBed& bed) {
         // One below the limit. ExactlyTheLeastFreeSpaceIsEnough tests 10,000,000, the first value
         // that passes.
         bed.platform->info->bootVolume = {"Data \"One\"", "/", 9'999'999, -1};
       },
       freeSpace, "Failed to launch: Insufficient boot volume free disk space!",
       "StandardInitialize"},
      {"executable gone",
       [](AppTestBed& bed) { bed.bundle->executablePath = "/nonexistent/lumetra"; },
       "This application was unable to find the executable file from where it was launched.\n\n"
       "Please report this error to Tesmer Software, Inc. along with details about the "
       "installation "
       "of this application.",
       "This application was unable to find the executable file from where it was launched.",
       "StandardInitialize"},
      {"no build date", [](AppTestBed& bed) { bed.bundle->buildDate = QDateTime(); },
       "Unable to determine build date for this application.\n\nPlease redownload this program.",
       "Unable to determine build date for this application.", "StandardInitialize"},
      {"no home folder",
       [](AppTestBed& bed) { bed.platform->info->homeFolder = bed.Scratch() + "/missing"; },
       "Lumetra 6 could not launch because the home folder could not be accessed.\n\n"
       "If this is a sandbox build, you must grant access to your Home folder.",
       "", "StandardInitialize"},
      {"no tray", [](AppTestBed& bed) { bed.statusBar->available = false; },
       "No system tray was found.\n\nLumetra lives in the system tray. Start it on a desktop "
       "that has one, such as KDE Plasma, Xfce, Cinnamon, MATE, LXQt or Budgie, or add a tray: "
       "on GNOME the AppIndicator extension (gnome-shell-extension-appindicator), with another "
       "window manager a tray program such as trayer.",
       "No system tray was found.\n\nLumetra lives in the system tray. Start it on a desktop "
       "that has one, such as KDE Plasma, Xfce, Cinnamon, MATE, LXQt or Budgie, or add a tray: "
       "on GNOME the AppIndicator extension (gnome-shell-extension-appindicator), with another "
       "window manager a tray program such as trayer.",
       "CreateMenu"},
      {"no display notices",
       [](AppTestBed& bed) {
         bed.displays->FailServiceCall("Monitoring", {1001, "no notices"});
       },
       "Unable to start system events monitor", "Unable to start system events monitor",
       "MyCGDisplayReconfigurationEventMBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before the fault is arranged, so that the fault applies to the application about to
    // start. The message list is compared whole below, so a box text left from an earlier row
    // would fail the next one.
    Relaunch();
    c.arrange(*this);
    app->Opening();

    EXPECT_EQ(platform->messageBox->Shown(), QStringList{c.message});
    EXPECT_EQ(app->steps.last(), c.lastStep);
    const QStringList log = GlobalMethods::DebugLog();
    // Takes the part before the first blank line. For the missing home folder this is the sentence
    // ending in "could not be accessed.", which must not be in the log.
    if (c.logLine.isEmpty())
      EXPECT_FALSE(log.contains(c.message.section("\n\n", 0, 0)));
    else
      EXPECT_TRUE(log.contains(c.logLine));
    // The following lines describe a start that never happened: no version or welcome flag stored,
    // no marker, no status menu. A marker left behind would look like a crash at the next launch.
    EXPECT_TRUE(app->QuitWithoutSaving);
    EXPECT_TRUE(app->IsTerminating());
    EXPECT_EQ(app->ExitStatus(), 1);
    EXPECT_FALSE(Stored("LastVersion"));
    EXPECT_FALSE(Stored("ShowFirstLaunchv2"));
    EXPECT_FALSE(MarkerExists());
    EXPECT_FALSE(Startup::ApplicationStartupHandled);
    EXPECT_FALSE(StatusMenuItem::IsReady());
  }
}

// A message box the user never answers: a quit request from outside comes
// while it is shown.
class BoxAnsweredByAQuit : public RecordingPlainMessageBox {
 public:
  explicit BoxAnsweredByAQuit(App& app) : mApp(app) {}
  void Show(const QString& text) override {
    // Recorded first, so the text is kept whatever the quit request does.
    RecordingPlainMessageBox::Show(text);
    mApp.RequestQuit();
  }

 private:
  App& mApp;
};

// What the menus offer while a failed start-up's message is shown.
class BoxReadingTheMenus : public RecordingPlainMessageBox {
 public:
  explicit BoxReadingTheMenus(App& app) : mApp(app) {}
  void Show(const QString& text) override {
    RecordingPlainMessageBox::Show(text);
    // Brings the enabled states up to date, as an opening menu would; without it the loop would
    // read states from before the failure. Items whose text starts with a dash are separators and
    // are left out.
    mApp.MenuBar().Prepare();
    for (MenuItemTQR* item : mApp.MenuBar().AllItems())
      if (item->Enabled() && !item->Text().startsWith('-')) enabled << item->Name();
    texts << HelpAbout()->Text() << HelpHelp()->Text();
  }
  QStringList enabled, texts;

 private:
  App& mApp;
};

// The message box is the only moment when a user can reach the menus of a failed start, so the
// menus are read from inside its Show.
TEST_F(AppTest, AFailedStartUpsMessageFindsTheProductNamedAndNoCommandThatCannotRunYet) {
  platform->info->bootVolume = {"Data", "/", 9'999'999, -1};
  auto box = std::make_unique<BoxReadingTheMenus>(*app);
  // The box is handed over to the platform below; this pointer keeps its record within reach.
  BoxReadingTheMenus* shown = box.get();
  Platform::SetPlainMessageBox(std::move(box));

  app->Opening();

  ASSERT_EQ(shown->Shown().size(), 1);
  EXPECT_EQ(shown->texts, QStringList({"About Lumetra 6", "Lumetra 6 Help"}));
  EXPECT_FALSE(shown->enabled.contains("HelpCheckforUpdates"));
  // What works without the rest of the start-up stays on.
  for (const char* on : {"HelpAbout", "HelpDebugLog", "HelpReportaBug"})
    EXPECT_TRUE(shown->enabled.contains(on)) << on;
}

// The quit arrives from inside the message, before the failed start has finished its own ending.
// The outcome must still be that of a failure: status 1 and nothing saved.
TEST_F(AppTest, AQuitAskedForWhileAFailedStartUpShowsItsMessageStillSavesNothing) {
  statusBar->available = false;
  auto box = std::make_unique<BoxAnsweredByAQuit>(*app);
  BoxAnsweredByAQuit* shown = box.get();
  Platform::SetPlainMessageBox(std::move(box));

  app->Opening();

  EXPECT_EQ(shown->Shown(), QStringList{StatusMenuItem::kNoTrayMessage});
  EXPECT_TRUE(app->QuitWithoutSaving);
  EXPECT_TRUE(app->IsTerminating());
  EXPECT_EQ(app->ExitStatus(), 1);
  EXPECT_FALSE(Stored("LastVersion"));
  EXPECT_FALSE(MarkerExists());
}

TEST_F(AppTest, AQuitAskedForBeforeTheStartUpRanWaitsForItAndLosesNothing) {
  // Stored data that the early quit could lose. It is compared with the stored value at the end.
  PlistRef layouts = PlistValue::NewDictionary();
  layouts->SetValue("1440x900", PlistValue::NewString("icons"));
  Seed("DesktopLayouts", layouts);
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));

  app->RequestQuit();
  // The request is only noted. Quitting at once would save before the preferences were loaded.
  EXPECT_FALSE(app->IsTerminating());
  app->Opening();

  EXPECT_EQ(app->steps, kAllSteps);
  EXPECT_TRUE(app->IsTerminating());
  // All steps ran and the quit came from the user, so the exit status is that of an ordinary end.
  EXPECT_EQ(app->ExitStatus(), 0);
  EXPECT_EQ(StoredText("LastVersion"), "6.0.2");
  const PlistRef kept = Stored("DesktopLayouts");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->Equals(*layouts));
  // The session the start-up opened is closed again: no crash at the next launch.
  EXPECT_FALSE(MarkerExists());
  EXPECT_FALSE(StatusMenuItem::IsReady());

  // Once started, a request quits at once; a second start-up never runs.
  app->steps.clear();
  // The record was emptied just before, so a single step run by this second call would show up.
  app->Opening();
  EXPECT_TRUE(app->steps.isEmpty());
}

// Another copy runs for this user on this display: the start hands over to
// it (which opens its menu) and leaves as it found everything.
TEST_F(AppTest, AStartWhileAnotherCopyRunsAsksItForTheMenuAndTouchesNothing) {
  // Gives the preferences file some content to compare. It also rules out a pass by way of two
  // unreadable files, which both read as empty; the assertion below makes sure of that.
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));
  const auto PreferencesFileBytes = [this] {
    QFile file(folder.path() + "/com.tesmer.lumetra.plist");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray before = PreferencesFileBytes();
  ASSERT_FALSE(before.isEmpty());
  // Two guards share one name: this one takes it as the running copy, and the application gets the
  // other. The handler counts how often the running copy is asked for its menu.
  SimulatedInstanceGuard running(QStringLiteral("another copy"));
  int asked = 0;
  running.SetRequestHandler([&] { ++asked; });
  ASSERT_TRUE(running.Acquire());
  Platform::SetInstanceGuard(std::make_unique<SimulatedInstanceGuard>("another copy"));

  app->Opening();
  // Quitting is part of the test, since an ordinary quit stores the version keys and would change
  // the file.
  app->Terminate();

  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Startup::mSecondInstance);
  // The start ends in this step, before the support folder is made and before any window or icon
  // appears.
  EXPECT_EQ(app->steps.last(), "LoadEssentials");
  EXPECT_EQ(app->ExitStatus(), 0);
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  EXPECT_TRUE(platform->messageBox->Shown().isEmpty());
  EXPECT_FALSE(MarkerExists());
  EXPECT_FALSE(QDir(Scratch() + "/data/com.tesmer.lumetra").exists());
  EXPECT_EQ(PreferencesFileBytes(), before);
  EXPECT_FALSE(StatusMenuItem::IsReady());
  EXPECT_EQ(OpenWindows<wndFirstLaunch>(), 0);

  // Both settings outlive this test. Left in place, they would make a later start look like a
  // second copy.
  Startup::mSecondInstance = false;
  Platform::SetInstanceGuard(std::make_unique<SimulatedInstanceGuard>());
}

// The limit itself passes: 10,000,000 is enough, while 9,999,999 fails in the tests above.
TEST_F(AppTest, ExactlyTheLeastFreeSpaceIsEnough) {
  platform->info->bootVolume = {"Data", "/", 10'000'000, -1};
  app->Opening();
  EXPECT_TRUE(platform->messageBox->Shown().isEmpty());
  EXPECT_TRUE(Startup::ApplicationStartupHandled);
}

// An empty text has nothing to show or log, but the failure still counts: the exit status is 1 and
// nothing is saved at quit.
TEST_F(AppTest, AnEmptyFailureShowsNothingAndStillSkipsBothSaves) {
  // AppInitFailed is called directly here, without Opening, so the preferences have to be loaded
  // by hand.
  CorePreferences::Load();
  app->AppInitFailed(QString());
  EXPECT_TRUE(platform->messageBox->Shown().isEmpty());
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  EXPECT_TRUE(app->QuitWithoutSaving);
  EXPECT_EQ(app->ExitStatus(), 1);
  EXPECT_FALSE(Stored("LastVersion"));
}

TEST_F(AppTest, TheHotKeyIsKeptUntilQuitAndOneThatCannotBeRegisteredIsOnlyLogged) {
  app->Opening();
  ASSERT_NE(app->xHotKey, nullptr);
  ASSERT_EQ(hotKeys->registrations.size(), 1);
  EXPECT_EQ(hotKeys->registrations[0].modifiers,
            HotKeyService::Control | HotKeyService::Alt | HotKeyService::Shift);
  app->Terminate();
  // Quitting gives the key combination back, so that other programs can use it.
  EXPECT_TRUE(hotKeys->registrations.isEmpty());

  Relaunch();
  // Set after the relaunch and before the start, as the registration happens within Opening.
  hotKeys->refusal = "the key is taken";
  app->Opening();
  // The shortcut is a convenience: without it the start still completes, and the reason is the
  // newest line in the log.
  EXPECT_EQ(app->xHotKey, nullptr);
  EXPECT_TRUE(Startup::ApplicationStartupHandled);
  EXPECT_EQ(GlobalMethods::DebugLog().first(),
            "Lumetra: could not register the menu keyboard shortcut: the key is taken");
}

// Covers both values of the setting. With false, no request may exist at all, and the remaining
// checks are skipped.
TEST_F(AppTest, TheFinderPermissionIsAskedForOnlyWhenDesktopIconsAreRemembered) {
  for (bool remember : {false, true}) {
    SCOPED_TRACE(remember);
    Relaunch();
    Seed("RememberDesktopIconPositions", PlistValue::NewBoolean(remember));
    app->Opening();
    // A plain check without a window, which never asks the user.
    const FinderPermissionRequestRef check = DesktopLayoutManager::mPermissionRequest;
    ASSERT_EQ(check != nullptr, remember);
    if (!check) continue;
    EXPECT_FALSE(check->RequestsConsent());
    EXPECT_EQ(check->CurrentOwner(), nullptr);
    // The request ends on its own time; its question to the system can be counted once it has
    // finished.
    FinishPermissionRequests();
    ASSERT_EQ(platform->automation->PermissionQuestions().size(), 1);
    EXPECT_FALSE(platform->automation->PermissionQuestions()[0].askUserIfNeeded);
    EXPECT_EQ(DesktopLayoutManager::FinderPermissionStatus(), 0);
  }
}

TEST_F(AppTest, TheNameAndProxyFieldsUndoWholeTextsFromTheEditMenu) {
  CorePreferences::Load();
  CoreEngine::UpdateInternalDisplayDB(false);
  const CGDisplayRef shown = CoreEngine::xConnectedDisplays.at(0);
  // The pointers empty themselves if a window is deleted early, so the deletes at the end are then
  // harmless.
  QPointer<wndResolutionDetails> details =
      new wndResolutionDetails(shown, shown->AvailableModes.at(0));
  QPointer<WindowTQR> host = new WindowTQR();
  auto* pane = new ccDebugSettings(host);
  pane->show();
  pane->chkEnableProxy()->SetValue(true);
  struct Case {
    const char* name;
    QLineEdit* field;
    QWidget* window;
  };
  for (const Case& c : {Case{"details name", details->txtFavoriteName(), details},
                        Case{"proxy address", pane->txtProxyAddress(), host},
                        Case{"proxy port", pane->txtProxyPort(), host}}) {
    SCOPED_TRACE(c.name);
    c.window->show();
    // Qt reports a focus widget only within the active window, so the window is activated before
    // the field is focused. The undo command works on the focused field.
    QApplication::setActiveWindow(c.window);
    c.field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.field);
    // Two whole texts set at once, as a paste or a drop does.
    c.field->setText(QStringLiteral("8080"));
    // Undo has to return to the whole earlier text, "8080". A step back by single characters would
    // give "808".
    c.field->setText(QStringLiteral("8081"));
    // Enables the undo item for the field that now has the focus. It is repeated for each field,
    // since the state left by the previous one says nothing about this one.
    app->MenuBar().Prepare();
    EXPECT_TRUE(EditUndo()->Enabled());
    app->MenuBar().Choose(EditUndo());
    EXPECT_EQ(c.field->text(), "8080");
  }
  delete details;
  delete host;
}

// Calls the same handler twice, before and after start-up counts as handled. The first call may
// only read the layouts again; the second also updates windows, the waiting consent request, the
// displays and the login item.
TEST_F(AppTest, LoadedPreferencesReachOpenWindowsOnlyOnceStartUpIsHandled) {
  CorePreferences::Load();
  CoreEngine::UpdateInternalDisplayDB(false);
  wndDetailedInformation information;
  const CGDisplayRef shown = CoreEngine::xConnectedDisplays.at(0);
  wndResolutionDetails details(shown, shown->AvailableModes.at(0));
  // A name typed and not stored: the reload puts the stored one (none) back.
  details.txtFavoriteName()->setText(QStringLiteral("typed"));
  auto* settings = new wndPreferences();
  // A consent request still waiting for the user.
  platform->automation->HoldPermissionAnswers();
  const FinderPermissionRequestRef consent =
      FinderAutomationPermissionThread::Request(nullptr, true);
  // Emptied so that the next check proves the handler filled it.
  DesktopLayoutManager::layouts.reset();

  app->EventLoadedPrefs();
  EXPECT_NE(DesktopLayoutManager::layouts, nullptr);
  EXPECT_TRUE(information.mCalls.isEmpty());
  EXPECT_EQ(details.txtFavoriteName()->text(), "typed");
  EXPECT_TRUE(settings->mCalls.isEmpty());
  EXPECT_TRUE(consent->AppliesPreferenceOnCompletion());
  EXPECT_FALSE(CoreEngine::IsRefreshPending());

  // Set by hand, because this test does not run Opening. It is the only change between the two
  // calls, so the different outcomes come from it.
  Startup::ApplicationStartupHandled = true;
  app->EventLoadedPrefs();
  EXPECT_EQ(information.mCalls, QStringList{"PreferencesReloaded"});
  EXPECT_EQ(details.txtFavoriteName()->text(), "");
  EXPECT_EQ(settings->mCalls, QStringList{"ConfigureControls"});
  // It no longer changes the setting when it ends.
  EXPECT_FALSE(consent->AppliesPreferenceOnCompletion());
  // The held answer arrives only now, after the reload. The setting must stay unset, as the
  // reloaded preferences take precedence over the older request.
  platform->automation->ReleasePermissionAnswers();
  FinishPermissionRequests();
  EXPECT_EQ(Stored("RememberDesktopIconPositions"), nullptr);
  EXPECT_TRUE(CoreEngine::IsRefreshPending());
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra login item synchronized after preferences were reloaded."));

  // A login item that cannot follow the stored wish is only logged.
  CorePreferences::SetPrefsValue("StartOnLogin", true, false, {});
  // Makes the login item refuse while the stored wish asks for one, so the two cannot be brought
  // into line.
  platform->loginItem->registerFails = true;
  app->EventLoadedPrefs();
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra could not synchronize its login item after preferences were reloaded: "
      "The login item could not be updated."));
  // The settings window was updated a second time, so the login item's failure did not cut the
  // reload short.
  EXPECT_EQ(settings->mCalls, (QStringList{"ConfigureControls", "ConfigureControls"}));
  settings->close();
}

TEST_F(AppTest, AnAppearanceChangeRefreshesEachDisplayAndSettingsWindowOnce) {
  app->AppearanceChanged();  // nothing open: nothing to do

  wndDetailedInformation information;
  // This test does not load the displays itself. value(0) gives null for an empty list where at(0)
  // would not be allowed, so the window is built with a display or without one.
  wndResolutionDetails details(
      CoreEngine::xConnectedDisplays.value(0),
      CoreEngine::xConnectedDisplays.value(0)
          ? CoreEngine::xConnectedDisplays.value(0)->AvailableModes.value(0)
          : nullptr);
  details.ToolbarInitialize();
  // The item from before the change is kept for comparison. Its successor must be a different
  // object under the same name.
  const NSToolbarItemRef favorite = details.ToolbarItem("btnFavorite");
  ASSERT_TRUE(favorite);
  auto* settings = new wndPreferences();
  app->AppearanceChanged();
  EXPECT_EQ(information.mCalls, QStringList{"RefreshAppearance"});
  // The toolbar was built anew.
  EXPECT_NE(details.ToolbarItem("btnFavorite"), favorite);
  EXPECT_NE(details.ToolbarItem("btnFavorite"), nullptr);
  EXPECT_EQ(settings->mCalls, QStringList{"RefreshAppearance"});
  settings->close();
}

TEST_F(AppTest, WithNoWindowOpenTheMenuBarOffersTheApplicationsItemsOnly) {
  // Marks the welcome window as already seen; it would otherwise open and change which items are
  // enabled.
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));
  app->Opening();
  ASSERT_EQ(OpenWindows<QWidget>(), 0);
  // A wrong text on purpose: Prepare has to write the proper one back, ending in a single ellipsis
  // character and not in three dots.
  EditPreferences()->SetText("Preferences");
  app->MenuBar().Prepare();

  for (const char* on : {"FileMenu", "EditMenu", "ViewMenu", "WindowMenu", "HelpMenu",
                         "EditPreferences", "HelpDebugLog", "HelpAbout", "HelpCheckforUpdates",
                         "HelpReportaBug", "HelpReleaseNotes", "HelpHelp"})
    EXPECT_TRUE(app->MenuBar().FindItem(on)->Enabled()) << on;
  // Nothing to edit and no toolbar: their commands have no target.
  for (const char* off : {"FileClose", "WindowMinimize", "WindowZoom", "WindowBringAlltoFront",
                          "EditFind", "EditSpeech", "ViewHideShowToolbar", "EditCopy", "EditCut",
                          "EditPaste", "EditUndo", "EditSelectAll", "ViewToolbarView"})
    EXPECT_FALSE(app->MenuBar().FindItem(off)->Enabled()) << off;
  EXPECT_EQ(EditPreferences()->Text(), "Settings\u2026");
}

// A start-up that opens no window leaves the menu bar unbuilt; the first
// window that shows it builds it as start-up left it.
TEST_F(AppTest, AStartUpWithoutAWindowLeavesTheMenuBarToTheFirstWindowThatShowsIt) {
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));
  app->Opening();
  ASSERT_EQ(OpenWindows<QWidget>(), 0);
  EXPECT_FALSE(HasApplicationMenuBar());

  // The first window to open after the start, and so the one that causes the menu bar to be built.
  CoreWhiteLabel::ShowPreferencesWindow();
  ASSERT_TRUE(HasApplicationMenuBar());
  auto* window = Windowing::FirstOpenWindow<wndPreferences>();
  ASSERT_NE(window, nullptr);
  const auto* bar = window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // Help is the last menu of the bar, so it is taken by position and not by its title.
  QMenu* help = bar->actions().last()->menu();
  ASSERT_NE(help, nullptr);
  QStringList shown;
  for (const QAction* item : help->actions())
    if (item->isVisible()) shown << item->text();
  // The empty strings are separators, which carry no text. Their places are part of what is
  // checked.
  EXPECT_EQ(shown,
            QStringList({"Lumetra 6 Help", "Contact Support...", "Debug Log", "", "Version History",
                         "", "About Lumetra 6", "", "Check for Updates", ""}));
}

TEST_F(AppTest, EveryItemButTheMenuTitlesAndSeparatorsGetsASymbol) {
  app->ApplyMenuSymbols();
  const QList<MenuItemTQR*> titles = app->MenuBar().Menus();
  // Two yes-or-no values are compared: an item has a symbol exactly when it is neither a menu
  // title nor a separator. A symbol too many fails just as one too few does.
  for (MenuItemTQR* item : app->MenuBar().AllItems())
    EXPECT_EQ(!item->icon().isNull(), !titles.contains(item) && !item->isSeparator())
        << item->Name().toStdString();
}

// Start-up shows the icon only: the menu is built at its first opening, and
// the display refresh start-up asks for builds nothing before that.
TEST_F(AppTest, TheStatusMenuIsFirstBuiltWhenItFirstOpens) {
  app->Opening();
  EXPECT_TRUE(statusBar->shown);
  // Well beyond the refresh delay, so the refresh asked for at start has had its turn and still
  // built no menu.
  clock->Advance(CoreEngine::kRefreshDelayMs + 1000);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 0);
  EXPECT_FALSE(StatusMenuItem::mCurrentMenu);

  statusBar->Click();
  // The click only schedules the opening. The simulated clock has to move before the menu is built
  // and shown.
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
  // Once opened, a display change rebuilds the menu as before.
  CoreEngine::RequestDisplayRefresh();
  // Exactly the delay and no more: the refresh is due at this point and rebuilds the menu once.
  clock->Advance(CoreEngine::kRefreshDelayMs);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 2);
}

// Before the icon only the display list is read; the modes follow once the
// icon shows, so that the first menu need not wait for them.
TEST_F(AppTest, TheDisplaysModesAreReadOnceTheIconShows) {
  app->Opening();
  EXPECT_TRUE(statusBar->shown);
  // Keeps the same display objects for both loops, so the modes are seen to change from unread to
  // read on one object.
  const QList<CGDisplayRef> displays = CoreEngine::xConnectedDisplays;
  ASSERT_FALSE(displays.isEmpty());
  for (const CGDisplayRef& display : displays) EXPECT_FALSE(display->AvailableModes.IsRead());
  // Moves no time, but runs the work that is already due. The modes are therefore read right after
  // start-up, without a delay of their own.
  clock->Advance(0);
  for (const CGDisplayRef& display : displays) {
    EXPECT_TRUE(display->AvailableModes.IsRead());
    EXPECT_FALSE(display->AvailableModes.isEmpty());
  }
}

// With no earlier menu to fall back on, a first build that fails tells the
// user instead of leaving the click unanswered.
TEST_F(AppTest, AFirstMenuBuildThatFailsAtTheClickSaysSo) {
  app->Opening();
  // A builder that returns no menu stands for a failed build.
  StatusMenuItem::MenuBuilder = [] { return NativeMenuRef(); };
  statusBar->Click();
  clock->Advance(1);
  // Put back before the checks, so that a failed assertion cannot leave the broken builder to the
  // tests that follow.
  StatusMenuItem::MenuBuilder = nullptr;
  EXPECT_TRUE(statusBar->shownMenus.isEmpty());
  ASSERT_EQ(platform->messageBox->Shown().size(), 1);
  EXPECT_EQ(platform->messageBox->Shown()[0],
            "Lumetra could not prepare its menu. Please restart the app.");
}

// The menu bar is not shown at start: its symbols wait until the event loop
// has run, so the tray icon is drawn first.
// Start-up loads no symbol drawing for the menu bar: they are drawn when a
// menu of it first opens, before its items are seen.
TEST_F(AppTest, TheMenuBarSymbolsAreDrawnWhenAMenuFirstOpensAndNotAtStartUp) {
  app->Opening();
  EXPECT_TRUE(statusBar->shown);
  // Waits out the work start-up put off, so that symbols drawn late by a timer would be noticed as
  // well.
  clock->Advance(CoreEngine::kRefreshDelayMs + 1000);
  for (MenuItemTQR* item : app->MenuBar().AllItems())
    EXPECT_TRUE(item->icon().isNull()) << item->Name().toStdString();

  QMenu* edit = app->MenuBar().Child("EditMenu")->SubMenu();
  // The second round shows that the symbols remain after the menu was closed and opened again.
  for (int opening = 0; opening < 2; ++opening) {
    edit->popup(QPoint());
    for (const char* shown :
         {"EditUndo", "EditCopy", "EditPreferences", "EditFind", "FindNext", "SpeechStartSpeaking"})
      EXPECT_FALSE(app->MenuBar().FindItem(shown)->icon().isNull()) << shown;
    edit->hide();
  }
}

// Goes from nothing to a full toolbar: a null pointer, a toolbar that has not been built, then one
// with items. The first two must pass without an effect, and the unbuilt one must stay unbuilt.
TEST_F(AppTest, AToolbarLosesItsBordersItemByItemAndAnUnbuiltOneIsLeftAlone) {
  app->ConfigureToolbarAppearance(nullptr);
  CrossToolbarTQR toolbar;
  app->ConfigureToolbarAppearance(&toolbar);
  EXPECT_EQ(toolbar.xMacToolbar, nullptr);

  toolbar.xMacToolbar = std::make_unique<NSToolbarTQR>();
  const auto first = std::make_shared<NativeToolbarItem>();
  const auto last = std::make_shared<NativeToolbarItem>();
  // The gap in the middle has to be stepped over: the last item still loses its border, and the
  // list keeps all three places.
  toolbar.xMacToolbar->xItems = {first, nullptr, last};
  app->ConfigureToolbarAppearance(&toolbar);
  EXPECT_FALSE(first->Bordered());
  EXPECT_FALSE(last->Bordered());
  EXPECT_EQ(toolbar.xMacToolbar->xItems.size(), 3);
}

// The result says whether the application answers for an item, not whether the action worked:
// HelpHelp gives true again below, although no browser opens.
TEST_F(AppTest, TheApplicationsHandlersAnswerForTheirItemsAndQuitIsLeftToThePlatform) {
  EXPECT_FALSE(app->HandleMenuItem("Quit"));
  EXPECT_FALSE(app->HandleMenuItem("FileClose"));
  EXPECT_TRUE(app->HandleMenuItem("HelpHelp"));
  EXPECT_EQ(tools->calls,
            QStringList{"OpenURL https://service.tesmer.invalid/products/lumetra/manual.php"});
  // A desktop without a browser is not fatal: the box offers the address.
  const QString manual = "https://service.tesmer.invalid/products/lumetra/manual.php";
  // Sets up two kinds of failure for two addresses: the plain one is refused because no browser is
  // set up, the one with "?again" fails with a reason. The user sees the same kind of box for
  // both; only the log tells them apart.
  tools->refused << manual;
  tools->failures.insert(manual + "?again", "xdg-open is not installed");
  EXPECT_TRUE(platform->messageBox->Shown().isEmpty());
  EXPECT_TRUE(app->HandleMenuItem("HelpHelp"));
  EXPECT_EQ(platform->messageBox->Shown(), QStringList{CoreBasicUI::NoBrowserText(manual)});
  EXPECT_TRUE(CoreBasicUI::NoBrowserText(manual).startsWith("No web browser could be opened.\n\n"));
  EXPECT_TRUE(CoreBasicUI::NoBrowserText(manual).endsWith("\n\n" + manual));
  EXPECT_EQ(GlobalMethods::DebugLog().first(),
            "Could not open " + manual + " in a web browser: no web browser is set up");
  // One that fails to start says why in the log, and offers the same.
  platform->messageBox->Clear();
  EXPECT_FALSE(CoreBasicUI::OpenURLOrOfferCopy(manual + "?again"));
  EXPECT_EQ(platform->messageBox->Shown(),
            QStringList{CoreBasicUI::NoBrowserText(manual + "?again")});
  EXPECT_EQ(GlobalMethods::DebugLog().first(),
            "Could not open " + manual + "?again in a web browser: xdg-open is not installed");
  // Item names are matched without regard to upper and lower case.
  EXPECT_TRUE(app->HandleMenuItem("helpcheckforupdates"));
}

// Without a base address neither start-up nor the menu may send a request. Start-up stays silent
// about it, while a command chosen by the user gets an answer.
TEST_F(AppTest, ABuildWithoutAServiceAsksNoServerAndSaysSoWhenAsked) {
  const QString base = ServiceUrl::Base();
  ServiceUrl::SetBase(QString());
  // Puts the address back through its destructor, which also runs when an assertion leaves the
  // test early. The tests that follow depend on the address.
  struct Restore {
    QString base;
    ~Restore() { ServiceUrl::SetBase(base); }
  } restore{base};
  // Due for a rating prompt and checking at launch: neither may happen.
  Seed("AppStoreRateLastAsk", PlistValue::NewString("2025-12-01T09:00:00Z"));
  Seed("CheckUpdatesAtStartup", PlistValue::NewBoolean(true));
  app->Opening();
  ASSERT_TRUE(Startup::ApplicationStartupHandled);
  const auto& network = dynamic_cast<SimulatedConnectionService&>(Platform::connectionService());
  EXPECT_TRUE(network.Requests().isEmpty());
  ASSERT_NE(CoreBasicUI::xUpdateChecker, nullptr);
  EXPECT_EQ(CoreBasicUI::xUpdateChecker->iChecksStarted, 0);
  // There is nothing to ask at intervals either, so the repeating check stays off.
  EXPECT_EQ(Startup::xTimerCheckGlobalWeb->RunMode(), Scheduler::Timer::Mode::Off);
  EXPECT_EQ(OpenWindows<wndRate>(), 0);
  // No prompt was shown, so its date must not move. A build that has a service would still find
  // the prompt due.
  EXPECT_EQ(StoredText("AppStoreRateLastAsk"), "2025-12-01T09:00:00Z");
  EXPECT_TRUE(platform->messageBox->Shown().isEmpty());

  // Asked by the user: a plain answer, and still nothing sent.
  EXPECT_TRUE(app->HandleMenuItem("HelpCheckforUpdates"));
  EXPECT_EQ(platform->messageBox->Shown(), QStringList{CoreBasicUI::kNoUpdateService});
  EXPECT_TRUE(
      CoreBasicUI::kNoUpdateService.startsWith("This build of Lumetra has no update service."));
  platform->messageBox->Clear();
  EXPECT_TRUE(app->HandleMenuItem("HelpHelp"));
  // No address may be handed to the browser: without a base there is no manual to open.
  EXPECT_TRUE(tools->calls.isEmpty());
  ASSERT_EQ(platform->messageBox->Shown().size(), 1);
  EXPECT_TRUE(
      platform->messageBox->Shown()[0].startsWith("This build of Lumetra has no online help."));
  EXPECT_TRUE(network.Requests().isEmpty());
}

TEST_F(AppTest, AQuitClosesTheOpenBoxAndNoBoxOrQuestionOpensWhileQuitting) {
  app->Opening();
  // Counts the visible boxes by class name among all top-level windows, so no header of the box's
  // window is needed here.
  const auto shownBoxes = [] {
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget->inherits("MsgBoxHost")) ++shown;
    return shown;
  };
  // A safety net only: a box nobody closes would hold the test up for good.
  bool rescued = false;
  // Fires after 10 seconds and hides the box, which lets the waiting call below return. It also
  // records that it did so, and the test fails for that reason instead of hanging.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    rescued = true;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("MsgBoxHost")) widget->hide();
  });
  rescue.start(10'000);
  // The box of a feed that could not be parsed is up when the session ends.
  QTimer::singleShot(0, [this] { app->RequestQuit(); });
  // This call waits until the box is closed. The quit request, queued with a delay of zero, runs
  // inside that wait while the box is on screen.
  CoreBasicUI::ShowMsgBoxWindow(
      "Software Update check has been run.\n\nSoftware Update XML could not be parsed.", false,
      true, false, nullptr);
  ASSERT_TRUE(app->IsTerminating());
  // What the check does next: another box, and a question. Neither opens.
  CoreBasicUI::ShowMsgBoxWindow("Software Update check has been run.", false, true, false, nullptr);
  CoreBasicUI::ShowMsgBoxWindow("A plain window", false, false, false, nullptr);
  EXPECT_EQ(shownBoxes(), 0);
  // A question that is not shown has to return something. The caller gets 0, and no dialog was
  // recorded.
  EXPECT_EQ(CoreBasicUI::MsgDialogTQR(1, "Save?", "", true, "Save", true, "Cancel", false, ""), 0);
  EXPECT_TRUE(platform->dialogs->dialogs.isEmpty());
  // Shows that the quit closed the box and not the timer.
  EXPECT_FALSE(rescued);
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Not shown while quitting: Software Update check has been run."));
}

// The application registers the resources of the core library itself, as
// the executable runs it: the tests register none of their own.
TEST_F(AppTest, EveryResourceFileOfTheProgramIsRegistered) {
  const QDir resources(QStringLiteral(LUMETRA_SOURCE_DIR) + "/resources");
  const QStringList collections = resources.entryList({"*.qrc"}, QDir::Files);
  // With no collection found, the loop would check nothing and the test would pass.
  ASSERT_FALSE(collections.isEmpty());
  const QRegularExpression entry("<file>([^<]+)</file>");
  for (const QString& name : collections) {
    QFile collection(resources.filePath(name));
    ASSERT_TRUE(collection.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString text = QString::fromUtf8(collection.readAll());
    for (auto it = entry.globalMatch(text); it.hasNext();) {
      const QString file = ":/" + it.next().captured(1);
      EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
  }
}

TEST_F(AppTest, WithoutTheDisplaySymbolTheTrayShowsTheBuiltInPicture) {
  auto menus = std::make_unique<SimulatedMenuServices>();
  menus->RemoveSymbol("display");
  Platform::SetMenuServices(std::move(menus));
  app->Opening();
  // The picture is chosen during Opening, so the complete symbol set can return before the checks.
  Platform::SetMenuServices(std::make_unique<SimulatedMenuServices>());

  EXPECT_EQ(platform->messageBox->Shown(), QStringList());
  EXPECT_TRUE(StatusMenuItem::IsReady());
  ASSERT_TRUE(statusBar->image);
  EXPECT_EQ(statusBar->image->symbolName, "");
  // The built-in picture is recognised by its size. It is still a template, which leaves its
  // colour to the tray.
  EXPECT_EQ(statusBar->image->picture.size(), QSize(64, 64));
  EXPECT_TRUE(statusBar->image->isTemplate);
}

TEST_F(AppTest, AFailureNoHandlerCaughtGoesToTheApplicationObject) {
  // The failure is thrown inside a delivered event. Deliver catches it, passes it to the
  // application object and reports the event as not handled.
  const bool handled = EventGuard::Deliver([]() -> bool { throw IOException("disk gone", 5); });
  EXPECT_FALSE(handled);
  ASSERT_EQ(app->unhandled.size(), 1);
  EXPECT_EQ(app->unhandled.first(), "disk gone");
}

// Runs in the child process of the test below. It uses the plain App, whose handler ends the
// process. If that handler returned, the exit with 0 would not match the expected code.
void CrashThroughTheRealHandler() {
  App app;
  EventGuard::Deliver([]() -> bool { throw RuntimeException("escaped"); });
  std::exit(0);
}

TEST(AppDeathTest, AnUnhandledFailureEndsTheProcessWithCodeOne) {
  // Starts the child as a new process instead of forking this one, so threads and an application
  // object left from other tests play no part in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CrashThroughTheRealHandler(), ::testing::ExitedWithCode(1), "escaped");
}

// Only the window colour is set; the other colours stay at their defaults. Near white, 240, counts
// as light, and 40 as dark.
TEST(AppearanceTest, APaletteIsDarkByItsWindowColour) {
  QPalette light;
  light.setColor(QPalette::Window, QColor(240, 240, 240));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  EXPECT_FALSE(EventGuard::IsDark(light));
  EXPECT_TRUE(EventGuard::IsDark(dark));
}

}  // namespace
