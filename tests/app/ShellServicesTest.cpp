/*
 * Runs the program's start-up, its background checks and some of its windows against a simulated
 * machine, then tests the PlatformSetup helpers by themselves. The fixture's tests seed
 * preferences first, call StartShared, and go on to Startup::Finalize where the launch checks
 * matter; time moves only as the test advances the clock, and web requests are counted from the
 * simulated connection service's records. Tests with several cases call Relaunch before seeding
 * the next one. The PlatformSetup tests use real files in temporary folders and swap process-wide
 * hooks, which affect later tests unless set again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "app/AppTestBed.h"
#include "app/CoreWhiteLabel.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "app/PlatformSetup.h"
#include "app/Startup.h"
#include "base/RuntimeException.h"
#include "platform/OwnFiles.h"
#include "platform/ProgramModule.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/network/ConnectionService.h"
#include "platform/preferences/FilePreferences.h"
#include "services/LegacyUpdateEngine.h"
#include "services/TimerCheckWebGlobal.h"
#include "services/WebNotices.h"
#include "services/wndVersionHistory.h"
#include "support/ViewerPages.h"
#include "ui/windowing/WindowMenu.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/wndFirstLaunch.h"
#include "ui/windows/wndPreferences.h"

namespace {

// Adds the staged start-up to AppTestBed: preferences have to be seeded before StartShared, and
// stopping there lets a test look at the state before Startup::Finalize starts the checks.
class ShellServicesTest : public AppTestBed {
 protected:
  // The shared start-up up to the product's own steps, with these options.
  bool StartShared(StartupOptionsTQR options) {
    // StandardInitialize runs only if LoadEssentials succeeded, and a false from either ends the
    // calling test through its ASSERT_TRUE.
    return Startup::LoadEssentials(std::make_shared<StartupOptionsTQR>(options)) &&
           Startup::StandardInitialize();
  }
  void SeedBool(const QString& key, bool value) { Seed(key, PlistValue::NewBoolean(value)); }
  // Notice requests sent to the maker's web service so far.
  static int NoticeRequests() {
    // The cast is to a reference, so it throws std::bad_cast if another kind of connection service
    // is installed.
    auto& service = dynamic_cast<SimulatedConnectionService&>(Platform::connectionService());
    int count = 0;
    // Only the path is compared, so a request counts whatever its query holds. Update checks go
    // uncounted here; the tests read those from iChecksStarted.
    for (const SimulatedConnectionService::Record& record : service.Requests())
      if (record.request.url.path() == "/postback/checkannouncements.php") ++count;
    return count;
  }
};

// The second row shows that the timer hangs on the notices switch: with updates on and notices
// off, the launch check for updates still runs but the timer stays off. The notices switch is
// stored the other way round, as true for disabled.
TEST_F(ShellServicesTest, TheLaunchChecksAndTheTwelveHourTimerFollowTheTwoSwitches) {
  struct Case {
    bool checkUpdates;
    bool noticesDisabled;
    int updateChecks;
    int noticeRequests;
    Scheduler::Timer::Mode timer;
  };
  const Case cases[] = {
      {true, false, 1, 1, Scheduler::Timer::Mode::Multiple},
      {true, true, 1, 0, Scheduler::Timer::Mode::Off},
      {false, false, 0, 1, Scheduler::Timer::Mode::Multiple},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("updates %1, notices off %2")
                     .arg(c.checkUpdates)
                     .arg(c.noticesDisabled)
                     .toStdString());
    Relaunch();
    SeedBool("CheckUpdatesAtStartup", c.checkUpdates);
    SeedBool("WebNoticesCheckDisabled", c.noticesDisabled);
    ASSERT_TRUE(StartShared({}));
    // Taken just before Finalize, so that the difference holds only the requests Finalize caused.
    const int requestsBefore = NoticeRequests();
    Startup::Finalize();
    EXPECT_EQ(CoreBasicUI::xUpdateChecker->iChecksStarted, c.updateChecks);
    EXPECT_EQ(NoticeRequests() - requestsBefore, c.noticeRequests);
    EXPECT_EQ(Startup::xTimerCheckGlobalWeb->RunMode(), c.timer);
  }
}

// The period is 43,200,000 ms, which is twelve hours, and each Advance gives one tick. The first
// tick comes before start-up is handled and does nothing, the second starts one check of each
// kind, and the third finds both switches off and adds none.
TEST_F(ShellServicesTest, EachTickOfThePeriodicCheckWaitsForStartUpAndHonoursTheSwitches) {
  SeedBool("CheckUpdatesAtStartup", true);
  ASSERT_TRUE(StartShared({}));
  TimerCheckWebGlobal timer;
  timer.SetPeriod(43'200'000);
  timer.SetRunMode(Scheduler::Timer::Mode::Multiple);

  const int requestsBefore = NoticeRequests();
  clock->Advance(43'200'000);
  EXPECT_EQ(CoreBasicUI::xUpdateChecker->iChecksStarted, 0);
  EXPECT_EQ(NoticeRequests(), requestsBefore);

  // Set by hand, as this test does not run Startup::Finalize and wants no launch checks in its
  // counts.
  Startup::ApplicationStartupHandled = true;
  clock->Advance(43'200'000);
  EXPECT_EQ(CoreBasicUI::xUpdateChecker->iChecksStarted, 1);
  EXPECT_EQ(NoticeRequests(), requestsBefore + 1);

  // The switches change while the timer is running, so they have to be read at the tick and not
  // when the timer was set.
  SeedBool("CheckUpdatesAtStartup", false);
  SeedBool("WebNoticesCheckDisabled", true);
  clock->Advance(43'200'000);
  EXPECT_EQ(CoreBasicUI::xUpdateChecker->iChecksStarted, 1);
  EXPECT_EQ(NoticeRequests(), requestsBefore + 1);
}

// The notice connection's timeout lives on the scheduler: the end of the run
// releases the connection with the timers, while the scheduler still exists.
TEST_F(ShellServicesTest, TheEndOfTheRunReleasesTheNoticeConnectionWithItsRequestRunning) {
  auto& network = dynamic_cast<SimulatedConnectionService&>(Platform::connectionService());
  // The request stays open, so ReleaseTimers meets a connection that is still busy. The LikelyBusy
  // assertion below confirms this before the release; without it the single abort would prove
  // little.
  network.Script({.neverAnswers = true});
  ASSERT_TRUE(StartShared({}));
  Startup::Finalize();
  ASSERT_TRUE(CoreWhiteLabel::xWebNoticeChecker->LikelyBusy);
  Startup::ReleaseTimers();
  EXPECT_EQ(CoreWhiteLabel::xWebNoticeChecker, nullptr);
  EXPECT_EQ(network.Requests().last().aborts, 1);
  clock->Advance(60'000);  // the request's timeout went with it
}

// The same end of run for the update connection. Here the check is started directly through
// ShowCheckForUpdates, without Startup::Finalize.
TEST_F(ShellServicesTest, TheEndOfTheRunReleasesTheUpdateConnectionWithItsRequestRunning) {
  auto& network = dynamic_cast<SimulatedConnectionService&>(Platform::connectionService());
  network.Script({.neverAnswers = true});
  ASSERT_TRUE(StartShared({}));
  CoreBasicUI::ShowCheckForUpdates(QString(), true);
  ASSERT_TRUE(CoreBasicUI::xUpdateChecker->LikelyBusy);
  Startup::ReleaseTimers();
  EXPECT_EQ(CoreBasicUI::xUpdateChecker, nullptr);
  EXPECT_EQ(network.Requests().last().aborts, 1);
  clock->Advance(60'000);  // the request's timeout went with it
}

// The accessors of removed items return null, so code that uses them after start-up has to allow
// for that. The update checker itself is not created either.
TEST_F(ShellServicesTest, OptionsThatSwitchServicesOffTakeTheirHelpItemsAway) {
  StartupOptionsTQR options;
  options.HasOnlineHelp = false;
  options.UpdateCheckingAllowed = false;
  ASSERT_TRUE(StartShared(options));
  EXPECT_EQ(HelpHelp(), nullptr);
  EXPECT_EQ(HelpDividerSection4(), nullptr);
  EXPECT_EQ(HelpCheckforUpdates(), nullptr);
  EXPECT_EQ(CoreBasicUI::xUpdateChecker, nullptr);
  EXPECT_NE(HelpAbout(), nullptr);
  EXPECT_NE(HelpReleaseNotes(), nullptr);

  // Removed items get no symbol and no log line.
  GlobalMethods::ClearDebugLog();
  app->ApplyMenuSymbols();
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  // An icon on an item that stayed shows that ApplyMenuSymbols did its work, so the empty log is
  // not that of a pass that did nothing.
  EXPECT_FALSE(FileClose()->icon().isNull());
}

// The Help menu as shown: each item that is there and visible, a submenu
// with its entries.
QStringList HelpMenuShown() {
  // Hidden items are skipped at the top level only; a submenu's entries are listed whether visible
  // or not. A submenu A with entries b and c is written as "A: b, c", and a plain item by its text
  // alone.
  QStringList shown;
  for (MenuItemTQR* item : RequiredMenuItem(HelpMenu()).Children()) {
    if (!item->Visible()) continue;
    QStringList entries;
    for (MenuItemTQR* entry : item->Children()) entries << entry->text();
    shown << (entries.isEmpty() ? item->Text() : item->Text() + ": " + entries.join(", "));
  }
  return shown;
}

// A tray program builds its menu bar only for a window that shows it: what
// start-up did to the bar before then is what the bar shows once built, as
// when the bar was there first.
TEST_F(ShellServicesTest, StartUpsChangesToTheHelpMenuHoldWhetherOrNotTheBarIsBuiltYet) {
  struct Case {
    const char* name;
    bool onlineHelp, updates, otherApplication;
    QStringList shown;
  };
  // The dividers are part of what is compared. Without online help the last divider goes along
  // with the help item, while without update checks only the item goes, which leaves two dividers
  // next to each other at the end.
  const Case cases[] = {
      {"everything",
       true,
       true,
       false,
       {"Lumetra 6 Help", "Contact Support...", "Debug Log", "-", "Version History", "-",
        "About Lumetra 6", "-", "Check for Updates", "-"}},
      {"no online help",
       false,
       true,
       false,
       {"Contact Support...", "Debug Log", "-", "Version History", "-", "About Lumetra 6", "-",
        "Check for Updates"}},
      {"no update checks",
       true,
       false,
       false,
       {"Lumetra 6 Help", "Contact Support...", "Debug Log", "-", "Version History", "-",
        "About Lumetra 6", "-", "-"}},
      {"another of the maker's applications",
       true,
       true,
       true,
       {"Lumetra 6 Help", "Contact Support...", "Debug Log", "-", "Version History", "-",
        "About Lumetra 6", "-", "Tesmer Apps: zeta-tool", "-", "Check for Updates", "-"}},
  };
  for (const Case& c : cases) {
    for (const bool barFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (barFirst ? ", bar built first" : ", bar built after"));
      Relaunch();
      // The other application is made known in two places before start-up: a LastVersion
      // preference under its own identifier and an entry in the launcher's list of installed
      // applications. The menu then shows it by its file name, not by the name given in the list.
      if (c.otherApplication) {
        Seed("LastVersion", PlistValue::NewString("1.0"), "com.tesmer.zeta");
        launcher->installed << InstalledApplication{
            "com.tesmer.zeta", "/opt/zeta/zeta-tool", {}, "Zeta", {}, {}, {}};
      }
      // Called only for its effect: the first use builds the bar.
      if (barFirst) app->MenuBar();
      StartupOptionsTQR options;
      options.HasOnlineHelp = c.onlineHelp;
      options.UpdateCheckingAllowed = c.updates;
      ASSERT_TRUE(StartShared(options));
      // Checked before the menu is read, because this has to show that start-up alone did not
      // build the bar.
      EXPECT_EQ(HasApplicationMenuBar(), barFirst);
      EXPECT_EQ(HelpMenuShown(), c.shown);
    }
  }
}

// Three states in turn: no file gives the message and no window, a file gives one window however
// often it is asked for, and a file removed while that window is open gives the message again. The
// file therefore has to be looked for before an open window is brought back.
TEST_F(ShellServicesTest, AMissingVersionHistoryIsReportedEvenWhileItsWindowIsOpen) {
  CoreWhiteLabel::ShowReleaseNotes();
  const QString missing =
      "Failed to locate the version history for this product.\n\nPlease redownload and install "
      "this application. If the problem persists, please contact Tesmer Software, Inc.";
  EXPECT_EQ(platform->messageBox->Shown(), QStringList{missing});
  EXPECT_EQ(OpenWindows<wndVersionHistory>(), 0);

  QFile page(Scratch() + "/resources/versionhistory.html");
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<h1>6.0.2</h1>");
  page.close();
  CoreWhiteLabel::ShowReleaseNotes();
  CoreWhiteLabel::ShowReleaseNotes();
  ASSERT_EQ(OpenWindows<wndVersionHistory>(), 1);
  ASSERT_TRUE(PageShows(Windowing::FirstOpenWindow<wndVersionHistory>()->htmlMessage));
  EXPECT_EQ(Windowing::FirstOpenWindow<wndVersionHistory>()->htmlMessage->source(),
            QUrl::fromLocalFile(page.fileName()));

  page.remove();
  platform->messageBox->Clear();
  CoreWhiteLabel::ShowReleaseNotes();
  EXPECT_EQ(platform->messageBox->Shown(), QStringList{missing});
}

// A floating window is left out of the list of windows but still follows a window shown over it:
// hidden while that one is up, closed when it closes.
TEST_F(ShellServicesTest, TheVersionHistoryFloatsOutsideTheWindowMenuAndGoesWithAWindowOverIt) {
  QFile page(Scratch() + "/resources/versionhistory.html");
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<h1>6.0.2</h1>");
  page.close();
  CoreWhiteLabel::ShowReleaseNotes();
  QPointer<wndVersionHistory> history = Windowing::FirstOpenWindow<wndVersionHistory>();
  ASSERT_TRUE(history);
  ASSERT_TRUE(history->isVisible());
  EXPECT_TRUE(WindowTQR::IsFloatingType(history->Type()));
  EXPECT_FALSE(CoreBasicUI::IsListedWindow(history));

  // A window shown over a parent hides it, and takes it along when it closes.
  QPointer<WindowTQR> over = new WindowTQR();
  // The cast picks the overload of Show that takes a parent widget. No parent is named here, and
  // the history window is hidden all the same.
  over->Show(static_cast<QWidget*>(nullptr));
  EXPECT_FALSE(history->isVisible());
  over->close();
  // Qt holds deferred deletions back until the event loop gets to them, so they are delivered by
  // hand here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Both outcomes count as gone: the object already deleted, which clears the QPointer, or closed
  // for good and still waiting to be deleted.
  EXPECT_TRUE(!history || history->ClosedForSureTQR);
  EXPECT_EQ(Windowing::FirstOpenWindow<wndVersionHistory>(), nullptr);
}

// A saved 7 is past the end and becomes the last pane, 2, but without debug mode that pane is not
// on offer and the window opens on 0. A saved -1 also gives 0, and 1 is used as it is.
TEST_F(ShellServicesTest, SettingsOpenOnTheLastPaneWithinRangeAndOnlyOnce) {
  struct Case {
    int saved;
    bool debugging;
    int shown;
  };
  // Past the end is the last pane, which needs the Debug button.
  for (const Case& c :
       {Case{7, true, 2}, Case{7, false, 0}, Case{-1, false, 0}, Case{1, false, 1}}) {
    SCOPED_TRACE(c.saved);
    Relaunch();
    // Debug mode and the saved pane have to be in place before the window is created, as it picks
    // its pane while opening.
    Startup::CachedDebugMode = c.debugging;
    CorePreferences::Load();
    auto state = NewDictionary();
    state->SetValue(QStringLiteral("LastPanel"), c.saved);
    CorePreferences::SetPrefsDictionaryValue("WindowPreferences", state);
    CoreWhiteLabel::ShowPreferencesWindow();
    wndPreferences* settings = Windowing::FirstOpenWindow<wndPreferences>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->panMain->currentIndex(), c.shown);
    EXPECT_FALSE(settings->IncludeInWindowMenu);
    EXPECT_EQ(settings->AnimationStyle(), 4);  // style 1: the utility window behaviour
  }
  // The window of the last case is still open, so this call must not add a second one.
  CoreWhiteLabel::ShowPreferencesWindow();
  EXPECT_EQ(OpenWindows<wndPreferences>(), 1);
}

TEST_F(ShellServicesTest, TheFrontWindowSwitchesOnTheButtonsItHasAndClosesWithItsShortcut) {
  Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(false));
  app->Opening();
  wndFirstLaunch* welcome = Windowing::FirstOpenWindow<wndFirstLaunch>();
  ASSERT_NE(welcome, nullptr);
  QApplication::setActiveWindow(welcome);
  // Prepare sets the commands by the front window, so the test waits until the welcome window
  // really is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(welcome));

  app->MenuBar().Prepare();
  EXPECT_TRUE(FileClose()->Enabled());
  EXPECT_TRUE(WindowBringAlltoFront()->Enabled());
  // The welcome window has no minimise or zoom button.
  EXPECT_FALSE(WindowMinimize()->Enabled());
  EXPECT_FALSE(WindowZoom()->Enabled());

  // The item is switched off by hand, and Ctrl+W must still close the window: the shortcut may not
  // depend on the state the last Prepare left behind.
  FileClose()->setEnabled(false);
  QTest::keyClick(welcome, Qt::Key_W, Qt::ControlModifier);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenWindows<wndFirstLaunch>(), 0);
}

// Options meant for others, such as -session, are passed over, and the program's own option
// without a value throws. For Qt, "-platform xcb;offscreen" goes in right after the program name;
// Qt tries the names in that order, so offscreen is used when X11 fails. Arguments that already
// choose a platform are left as they are.
TEST(PlatformSetupTest, OnlyTheProgramsOwnOptionIsReadAndQtGetsTheX11PlatformWithAFallback) {
  EXPECT_EQ(
      PlatformSetup::ParseArguments({"lumetra", "-session", "x", "--simulated-platform", "m.json"})
          .simulatedPlatformFile,
      "m.json");
  EXPECT_TRUE(PlatformSetup::ParseArguments({"lumetra"}).simulatedPlatformFile.isEmpty());
  EXPECT_THROW(PlatformSetup::ParseArguments({"lumetra", "--simulated-platform"}),
               InvalidArgumentException);

  EXPECT_EQ(
      PlatformSetup::QtArguments({"lumetra", "--simulated-platform", "m.json"}),
      QStringList({"lumetra", "-platform", "xcb;offscreen", "--simulated-platform", "m.json"}));
  EXPECT_EQ(PlatformSetup::QtArguments({"lumetra", "-platform", "wayland"}),
            QStringList({"lumetra", "-platform", "wayland"}));
}

// Qt fell back to no display: the start names the display it could not
// reach, or that none was named; a display in use or a platform the
// arguments chose says nothing.
TEST(PlatformSetupTest, AStartWithoutAnXDisplaySaysWhichDisplayItCouldNotReach) {
  const QStringList plain{"lumetra"};
  const struct {
    const char* what;
    QStringList arguments;
    QString platform, display;
    QString says;  // a part of the message; empty for none
  } cases[] = {
      {"no DISPLAY", plain, "offscreen", "", "the DISPLAY variable is not set"},
      {"a blank DISPLAY", plain, "offscreen", " ", "the DISPLAY variable is not set"},
      {"a display that does not answer", plain, "offscreen", ":57", "the X display \":57\""},
      {"on X11", plain, "xcb", ":0", ""},
      {"a chosen platform", {"lumetra", "-platform", "offscreen"}, "offscreen", "", ""},
  };
  for (const auto& c : cases) {
    const QString said = PlatformSetup::DisplayFailure(c.arguments, c.platform, c.display);
    // Any text contains an empty one, so the cases that expect silence need a check of their own.
    if (c.says.isEmpty()) {
      EXPECT_TRUE(said.isEmpty()) << c.what << ": " << said.toStdString();
    } else {
      EXPECT_TRUE(said.contains(c.says)) << c.what << ": " << said.toStdString();
      EXPECT_FALSE(said.contains("tray")) << c.what;
    }
  }
}

// A machine description is read whole: anything but a regular file of a
// sane size is refused with the reason, before it can block or fill memory.
TEST(PlatformSetupTest, AMachineFileThatIsNoRegularFileOrTooLargeIsRefusedWithTheReason) {
  QTemporaryDir dir;
  const QString large = dir.filePath("large.json");
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused. Resizing sets the length
    // without the test writing 4 MB itself.
    ASSERT_TRUE(file.resize(PlatformSetup::kLargestMachineFile + 1));
  }
  const QString fifo = dir.filePath("pipe.json");
  // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
  // plain open in ReadMachine would hang the test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    QString path;
    QString reason;
  } rows[] = {
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {dir.path(), "not a regular file"},
      {large, "larger than 4 MB"},
      {dir.filePath("missing.json"), "cannot be read: "},
  };
  for (const auto& row : rows) {
    try {
      PlatformSetup::ReadMachine(row.path);
      ADD_FAILURE() << "read " << row.path.toStdString();
    } catch (const InvalidArgumentException& e) {
      // Only the start is compared, since the system's own wording of the error follows "cannot be
      // read: ".
      EXPECT_TRUE(e.Message().startsWith("Simulated platform " + row.path + ": " + row.reason))
          << e.Message().toStdString();
    }
  }
  // An ordinary file passes, which shows that the checks do not refuse everything.
  const QString good = dir.filePath("good.json");
  QFile file(good);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"displays": []})");
  file.close();
  EXPECT_TRUE(PlatformSetup::ReadMachine(good).contains("displays"));
}

// What starts and writes cut short left in a test home: the one running copy
// removes its own kinds at its start, but not what a running copy holds, nor
// another user's.
TEST(PlatformSetupTest, LeftOversOfThisProgramAreRemovedAtStart) {
  QTemporaryDir home;
  const QDir root(home.path());
  for (const char* folder : {"preferences", "runtime", "cache", "tmp", "elsewhere"})
    ASSERT_TRUE(root.mkdir(folder));
  auto folders = std::make_unique<SimulatedSpecialFolders>();
  folders->temporary = root.filePath("tmp");
  Platform::SetSpecialFolders(std::move(folders));
  // The list of folders is a process-wide hook; the old one is kept here and put back at the end.
  const auto copyFolders = ProgramModule::CopyFolders();
  ProgramModule::CopyFolders() = [root] {
    return QStringList{root.filePath("runtime"), root.filePath("cache"), root.filePath("tmp")};
  };
  // The rows fix three rules. Unfinished preference files and module copies go at any age unless
  // held. TQRTemp files go only when older than the cut-off: 7200 seconds is removed, 0 stays.
  // Names must fit exactly: six characters after "lumetra-module-", and twenty lower-case letters
  // or digits after "TQRTemp-", with an extension allowed. A link stays even under a fitting name.
  struct Row {
    const char* path;
    const char* kind;  // file, copy (a folder with a module's copy), link
    qint64 ageSecs;
    bool held;
    bool removed;
  } rows[] = {
      {"preferences/.com.tesmer.lumetra.plist.a1B2c3", "file", 0, false, true},
      {"preferences/.com.tesmer.lumetra.plist.d4E5f6", "file", 0, true, false},
      {"preferences/com.tesmer.lumetra.plist", "file", 7200, false, false},
      {"runtime/lumetra-module-Ab12Cd", "copy", 0, false, true},
      {"cache/lumetra-module-Ef34Gh", "copy", 7200, false, true},
      {"tmp/lumetra-module-Ij56Kl", "copy", 0, false, true},
      {"tmp/lumetra-module-Mn78Op", "copy", 7200, true, false},
      {"runtime/lumetra-module-Qr90St", "link", 0, false, false},
      {"runtime/lumetra-module-toolong", "copy", 0, false, false},
      {"runtime/other-module-Ab12Cd", "copy", 0, false, false},
      {"tmp/TQRTemp-abcdefghij0123456789", "file", 7200, false, true},
      {"tmp/TQRTemp-abcdefghij0123456789.txt", "file", 7200, false, true},
      {"tmp/TQRTemp-abcdefghij0123456780", "file", 0, false, false},
      {"tmp/TQRTemp-short", "file", 7200, false, false},
      {"tmp/TQRTemp-ABCDEFGHIJ0123456789", "file", 7200, false, false},
      {"tmp/TQRTemp-abcdefghij0123456789x", "file", 7200, false, false},
      {"tmp/xTQRTemp-abcdefghij0123456789", "file", 7200, false, false},
      {"tmp/other.txt", "file", 7200, false, false},
  };
  std::vector<int> held;
  for (const Row& row : rows) {
    const QString path = root.filePath(row.path);
    const QByteArray kind(row.kind);
    if (kind == "link") {
      ASSERT_TRUE(QFile::link(root.filePath("elsewhere"), path));
    } else if (kind == "copy") {
      // The folder gets a file without write permission, so removal has to cope with contents and
      // not just with an empty folder.
      ASSERT_TRUE(root.mkdir(row.path));
      QFile copy(path + "/lumetra_network.so");
      ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
      ASSERT_TRUE(copy.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    } else {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The time is set last, because creating a file inside a folder renews the folder's own time.
    // AT_SYMLINK_NOFOLLOW stamps the link itself and not the folder it points to.
    const time_t when = QDateTime::currentSecsSinceEpoch() - row.ageSecs;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    if (row.held) {
      // The descriptor stays open until the checks are done, standing for a running copy that
      // still uses the file or folder. Opening read-only works for folders too.
      held.push_back(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
      ASSERT_TRUE(OwnFiles::Hold(held.back(), QFile::encodeName(path)));
    }
  }
  FilePreferences preferences(root.filePath("preferences"));
  // One hour back, between the two ages in the table: 7200 seconds is older than this and 0 is
  // newer.
  const QDateTime stale = QDateTime::currentDateTime().addSecs(-3600);

  // Another user's are left alone, whatever they are.
  const uid_t me = ::geteuid();
  // With the owner reported as a different user id, files that would otherwise go have to stay.
  // This run comes first because the next one really deletes them.
  OwnFiles::Owner() = [me] { return me + 1; };
  EXPECT_EQ(PlatformSetup::RemoveLeftOvers(preferences, stale), QStringList());
  OwnFiles::Owner() = [me] { return me; };

  QStringList removed = PlatformSetup::RemoveLeftOvers(preferences, stale);
  QStringList expected;
  for (const Row& row : rows) {
    // exists() follows links, so isSymLink() is asked as well: a link whose target had gone would
    // otherwise look removed.
    EXPECT_EQ(QFileInfo::exists(root.filePath(row.path)) ||
                  QFileInfo(root.filePath(row.path)).isSymLink(),
              !row.removed)
        << row.path;
    if (row.removed) expected << QFileInfo(row.path).fileName();
  }
  // Both lists are sorted, as the order of removal is not part of what is tested. The names come
  // without their folder.
  removed.sort();
  expected.sort();
  EXPECT_EQ(removed, expected);
  // The link's target must survive too, so removal may not reach through a link.
  EXPECT_TRUE(QFileInfo(root.filePath("elsewhere")).isDir());
  for (const int fd : held) ::close(fd);
  // Both hooks outlive this test, and the temporary folder they point to is about to be deleted,
  // so later tests need them set back.
  ProgramModule::CopyFolders() = copyFolders;
  Platform::SetSpecialFolders(std::make_unique<SimulatedSpecialFolders>());
}

// The trailing Z makes the time UTC. Text that is no ISO stamp gives an invalid QDateTime and no
// exception, so callers have to ask isValid().
TEST(ApplicationBundleTest, TheBuildDateIsAnIsoStampOrMissing) {
  EXPECT_EQ(ApplicationBundleText::ParseBuildDate("2026-01-05T09:00:00Z"),
            QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
  for (const char* missing : {"", "@LUMETRA_BUILD_DATE@", "yesterday"})
    EXPECT_FALSE(ApplicationBundleText::ParseBuildDate(missing).isValid()) << missing;
}

}  // namespace
