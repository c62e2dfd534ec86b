// The update check over the simulated network: when a check may start, the
// request, how each feed is read, what the user is shown, what is stored, the
// update-available window and the progress reported to the Updates panes.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include "app/CoreBasicUI.h"
#include "foundation/ExtensionDate.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ServiceUrl.h"
#include "io/NetworkTestSupport.h"
#include "services/LegacyUpdateEngine.h"
#include "services/ServicesTestSupport.h"
#include "services/wndUpdateAvailable.h"
#include "support/ApplicationFonts.h"
#include "support/ViewerPages.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/TextFit.h"
#include "ui/windows/PrefsPanes.h"

namespace {

// Another product with version 9.9.9 stands before lumetra. An engine that took the first version
// element it met would find an update in each of these feeds. The extra text goes inside the
// lumetra element, after the notes.
QByteArray Feed(const QByteArray& version, const QByteArray& extra = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<products><other><version>9.9.9</version>"
         "</other><lumetra><version>" +
         version +
         "</version><macpath>https://downloads.example/lumetra.dmg</macpath>"
         "<requirements_mac>Needs a recent system</requirements_mac>"
         "<requirements_mac_sysvers>10.15</requirements_mac_sysvers>"
         "<releasenotes><![CDATA[<div class='releasenotes'><b>Faster menus</b></div>]]>"
         "</releasenotes>" +
         extra + "</lumetra></products>";
}

// Begins the box for a check whose reply was read. A check that failed in transport has a
// different opening, "Lumetra could not check for updates."
const QString kRun = "Software Update check has been run.\n\n";

// Runs the engine against a scripted network and a manual clock, with one Updates pane alive
// throughout, so a test can compare the stored outcome, the boxes and the pane after the same
// check.
class LegacyUpdateEngineTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    CoreBasicUI::xUpdateChecker = std::make_shared<LegacyUpdateEngine>();
    pane = std::make_unique<ccSoftwareUpdate>(nullptr);
  }
  // Undoes SetUp in reverse: the pane goes while the engine it shows is still there.
  void TearDown() override {
    pane.reset();
    CoreBasicUI::xUpdateChecker.reset();
    ServicesTest::TearDown();
  }

  // One check answered with body.
  void Check(const QByteArray& body, bool silent) {
    // The answer has to be scripted before the check sends its request.
    network->Script({.body = body});
    CoreBasicUI::ShowCheckForUpdates(QString(), silent);
    // Delivers the scripted reply, which is due at once, without moving the time. A small feed has
    // been handled completely when this returns; a big one is still being parsed on another
    // thread.
    clock->Advance(0);
  }
  QStringList Boxes() const { return platform->messageBox->Shown(); }

  std::unique_ptr<ccSoftwareUpdate> pane;
};

TEST_F(LegacyUpdateEngineTest, TheRequestGoesToTheServiceOverHttpsWithItsKeysInOrder) {
  // No reply is delivered in this test, so the check stays under way and the pane can be seen in
  // its busy state below.
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  ASSERT_EQ(network->Requests().size(), 1);
  const ConnectionRequest& sent = network->Requests()[0].request;
  EXPECT_EQ(sent.method, "GET");
  // The address is built by the same function the program uses, so the test is bound to the path
  // and the keys and not to a host name.
  const QString base =
      ServiceUrl::MakerServiceURL("/postback/versioncheck.php").toString(QUrl::FullyEncoded);
  EXPECT_TRUE(base.startsWith("https://"));
  // The fully encoded form keeps %20 and %2F visible; a decoded comparison would miss a value that
  // was sent unescaped.
  EXPECT_EQ(sent.url.toString(QUrl::FullyEncoded),
            base +
                "?fullappname=Lumetra%206&appversion=6.0.2&sysplatform=Debian%20GNU%2FLinux"
                "&sysversion=12.4.0&rnam=&type=normal");
  // The opposite of the silent argument: false was passed, so the notices are to be shown.
  EXPECT_TRUE(CoreBasicUI::xUpdateChecker->showAllNotices);
  // The pane shows the running check.
  EXPECT_FALSE(pane->btnUpdateCheck->isEnabled());
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(), "Checking...");
  EXPECT_FALSE(pane->progUpdates->isHidden());
}

TEST_F(LegacyUpdateEngineTest, RefusalsAreExplainedToTheUserWhoAskedOnly) {
  online->connected = false;
  // Offline, a silent check is refused without a word; the same check asked for by the user is
  // explained.
  CoreBasicUI::ShowCheckForUpdates(QString(), true);
  EXPECT_TRUE(Boxes().isEmpty());
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  EXPECT_EQ(Boxes(), QStringList{"Cannot check for updates without an internet connection.\n\n"
                                 "Please connect to the internet and try again."});
  // Being offline is found out before anything is sent, and the pane below keeps its resting text.
  EXPECT_TRUE(network->Requests().isEmpty());
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(), "Not checked.");

  platform->messageBox->Clear();
  online->connected = true;
  // Keeps the first check running, so that the two after it meet a busy engine.
  network->Script({.neverAnswers = true});
  CoreBasicUI::ShowCheckForUpdates(QString(), true);
  CoreBasicUI::ShowCheckForUpdates(QString(), true);
  EXPECT_TRUE(Boxes().isEmpty());
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  EXPECT_EQ(Boxes(), QStringList{"Cannot check for updates while another update checking "
                                 "process is still active."});
  // Only the first check reached the network; both later ones were refused.
  EXPECT_EQ(network->Requests().size(), 1);
  EXPECT_FALSE(CoreBasicUI::xUpdateChecker->showAllNotices);  // the running check's

  platform->messageBox->Clear();
  // Without an engine there is nothing to run a check. This refusal is shown even though the check
  // is silent, unlike the two above.
  CoreBasicUI::xUpdateChecker.reset();
  CoreBasicUI::ShowCheckForUpdates(QString(), true);
  EXPECT_EQ(Boxes(), QStringList{"Cannot check for updates as this copy of Lumetra 6 is "
                                 "damaged.\n\nPlease redownload this product from our web site."});
}

TEST_F(LegacyUpdateEngineTest, EachReplyGivesItsOutcomeStoredAndShownOnlyWhenAsked) {
  struct Case {
    QByteArray body;
    QString outcome;
  };
  const Case cases[] = {
      {"", "Software Update XML could not be parsed."},
      {"<products><other/></products>", "Software not found in Software Update XML feed."},
      {Feed("6.0.2"), "No new software updates were available."},
      {Feed("6.0.2.5"), "No new software updates were available."},
      {Feed("6.0.1"), "This copy is newer than posted on our site!"},
      {Feed("-7.0.0"), "This copy is newer than posted on our site!"},
      {"<products><lumetra><macpath>https://x.example/a</macpath></lumetra></products>",
       "This copy is newer than posted on our site!"},
      {Feed("6.0.2b1"), "No new software updates were available."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    // Each body is checked silently and then aloud: what is stored and what the pane shows must be
    // the same, and only the box differs.
    for (bool silent : {true, false}) {
      platform->messageBox->Clear();
      Check(c.body, silent);
      EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), c.outcome);
      // A reply that could not be used still counts as a check and is dated.
      EXPECT_FALSE(StoredText("SoftwareUpdateLastCheck").isEmpty());
      EXPECT_EQ(Boxes(), silent ? QStringList() : QStringList{kRun + c.outcome});
      EXPECT_TRUE(Open<wndUpdateAvailable>().isEmpty());
      // The next pass starts a new check, which would be refused if this one had left the engine
      // busy.
      EXPECT_FALSE(CoreBasicUI::xUpdateChecker->LikelyBusy);
      // The pane is back at rest with the stored outcome.
      EXPECT_TRUE(pane->btnUpdateCheck->isEnabled());
      EXPECT_TRUE(pane->progUpdates->isHidden());
      EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(), c.outcome);
    }
  }
}

TEST_F(LegacyUpdateEngineTest, AnUnparsableReplyIsLoggedWhole) {
  // The tags are never closed, so the reader fails and the whole reply goes into the log after the
  // message.
  Check("<feed><broken", true);
  const QStringList log = DebugLines();
  // Two lines are needed before the log is indexed from its end.
  ASSERT_GE(log.size(), 2);
  EXPECT_EQ(log[log.size() - 2], "Failed to parse update feed. Result returned was invalid.");
  EXPECT_EQ(log.last(), "<feed><broken");
}

TEST_F(LegacyUpdateEngineTest, EntityExpansionAndHugeVersionsAreRefusedQuietly) {
  // The entity b stands for three times a, 24 letters in all. The document is turned down as
  // unparsable instead of the expanded text being read as a version.
  Check(
      "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
      "<p><lumetra><version>&b;</version></lumetra></p>",
      true);
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "Software Update XML could not be parsed.");
  // The first part is too long for a 64-bit integer, yet it must neither wrap round to an older
  // version nor fail.
  Check(Feed("99999999999999999999999.0.0"), true);
  EXPECT_EQ(Open<wndUpdateAvailable>().size(), 1);  // read as a newer version, nothing worse
}

TEST_F(LegacyUpdateEngineTest, ATransportFailureIsToldOnlyToTheUserWhoAskedInTheirWords) {
  CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck",
                                 QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC));
  for (bool silent : {true, false}) {
    platform->messageBox->Clear();
    // The code picks the words for the user; the message beside it is the transport's own and must
    // appear only in the log.
    network->Script({.errorCode = 3, .errorMessage = "Host service.tesmer.invalid not found"});
    CoreBasicUI::ShowCheckForUpdates(QString(), silent);
    clock->Advance(0);
    // The outcome is stored for a silent check too, so the pane can show it later although no box
    // appeared.
    EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "The update service could not be reached.");
    EXPECT_EQ(Boxes(), silent ? QStringList()
                              : QStringList{"Lumetra could not check for updates.\n\n"
                                            "Lumetra could not reach the update service: the "
                                            "server's name was not found. Check the network "
                                            "connection."});
    EXPECT_FALSE(CoreBasicUI::xUpdateChecker->LikelyBusy);
    EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(), "The update service could not be reached.");
    // The transport's own words stay in the log.
    EXPECT_TRUE(
        GlobalMethods::DebugLog().join('\n').contains("Host service.tesmer.invalid not found"));
  }
}

// A server that answered was reached: only a failure before any answer says
// it could not be.
TEST_F(LegacyUpdateEngineTest, AFailedAnswerIsNotToldAsAServerOutOfReach) {
  // Code 3 is a failure before any answer; 1100 and 399 come after the server was reached. The box
  // gives the particular reason, while the pane's line tells only the two kinds apart.
  const struct {
    int code;
    QString box;
    QString line;
  } rows[] = {
      {3,
       "Lumetra could not reach the update service: the server's name was not found. Check the "
       "network connection.",
       "The update service could not be reached."},
      {1100,
       "Lumetra reached the update service, but the server's answer was far larger than "
       "expected. Try again later.",
       "The update service's answer could not be used."},
      {399,
       "Lumetra reached the update service, but the server's answer could not be read. Try "
       "again later.",
       "The update service's answer could not be used."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    platform->messageBox->Clear();
    // Every row has the same transport message, so the different texts can come only from the
    // code.
    network->Script({.errorCode = row.code, .errorMessage = "transport words"});
    CoreBasicUI::ShowCheckForUpdates(QString(), false);
    clock->Advance(0);
    // The whole list is compared: exactly one box, with none of the transport's words in it.
    EXPECT_EQ(Boxes(), QStringList{"Lumetra could not check for updates.\n\n" + row.box});
    EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(), row.line);
  }
}

// Without its network module (missing, damaged, or of the version an
// upgrade put in place while the program runs) the service was never asked:
// the user reads that the installation is at fault and what to do, not that
// the service could not be reached.
TEST_F(LegacyUpdateEngineTest, ACheckWithoutTheNetworkModuleNamesTheInstallation) {
  // The loader given to the real service returns no module and says why. This service takes the
  // simulated network's place, so the fixture's network sees nothing of this check.
  Platform::SetConnectionService(std::make_unique<QtConnectionService>([](QString* why) {
    *why = QStringLiteral("/usr/lib/lumetra/lumetra_network.so has 20000 bytes");
    return nullptr;
  }));
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  clock->Advance(0);
  // The loader's reason, with its path and size, is not part of what the user reads.
  EXPECT_EQ(Boxes(), QStringList{"Lumetra could not check for updates.\n\n"
                                 "Lumetra did not ask the update service: Lumetra's installation "
                                 "is damaged, or Lumetra was upgraded while it was running, so "
                                 "its network module could not be used. If Lumetra was "
                                 "upgraded, quit it and start it again; otherwise reinstall "
                                 "Lumetra."});
  // A third line for the pane, apart from "could not be reached" and "could not be used", because
  // here the remedy is on the user's own machine.
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(),
            "Lumetra's installation changed: restart or reinstall it.");
  EXPECT_FALSE(CoreBasicUI::xUpdateChecker->LikelyBusy);
}

TEST_F(LegacyUpdateEngineTest, AFailedCheckIsDatedSoThePaneNeverSaysNeverUnderIt) {
  // Never checked before: the failure is the last check, at its own time.
  const QDateTime now = clock->CurrentDateTime();
  network->Script({.errorCode = 5, .errorMessage = "Operation canceled"});
  CoreBasicUI::ShowCheckForUpdates(QString(), true);
  clock->Advance(0);
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(), "The update service could not be reached.");
  // The small line is the date of the failed check, which shows that a failure is stored as the
  // last check.
  EXPECT_EQ(pane->lblSoftwareUpdateSmallStatus->text(),
            ExtensionDate::NiceDateTQR(now, false, true));
  EXPECT_FALSE(pane->lblSoftwareUpdateSmallStatus->isHidden());
}

TEST_F(LegacyUpdateEngineTest, ProgressIsReportedAsAShareOfTheExpectedSize) {
  // The engine's handler is called directly, with no check running, to give it exact numbers.
  LegacyUpdateEngine& engine = *CoreBasicUI::xUpdateChecker;
  // The count of bytes received holds the new data already.
  engine.OnReceivingProgressed(100, 300, QByteArray(100, 'x'));
  EXPECT_EQ(pane->progUpdates->value(), 33);
  EXPECT_EQ(pane->progUpdates->maximum(), 100);
  // A total of 0 and one of -1 both mean that the length is not known.
  for (const qint64 unknown : {0, -1}) {
    // A report with a known total comes first, so that the maximum of 0 checked below must come
    // from the second report and not be left over from the previous pass.
    engine.OnReceivingProgressed(200, 300, QByteArray(100, 'x'));
    engine.OnReceivingProgressed(100, unknown, QByteArray(100, 'x'));
    EXPECT_EQ(pane->progUpdates->maximum(), 0) << unknown;  // indeterminate
  }
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus->text(), "Checking...");
}

TEST_F(LegacyUpdateEngineTest, ProgressFollowsTheChunksOfAReplyAndIsBusyWithoutALength) {
  LegacyUpdateEngine& engine = *CoreBasicUI::xUpdateChecker;
  QStringList seen;
  // The engine's own handler is kept and called first, so each entry in seen is the pane's state
  // after that chunk was reported.
  const auto report = engine.Events.ReceivingProgressed;
  engine.Events.ReceivingProgressed = [&](qint64 received, qint64 total, const QByteArray& data) {
    report(received, total, data);
    seen << QString("%1/%2").arg(pane->progUpdates->value()).arg(pane->progUpdates->maximum());
  };
  QByteArray body = Feed("6.0.2");
  // Pads the length to a multiple of four: a remainder of 1 adds (4 - 1) % 4 = 3 spaces, and a
  // remainder of 0 adds (4 - 0) % 4 = 0. Spaces after the root element are allowed in XML, so the
  // feed still parses.
  body += QByteArray((4 - body.size() % 4) % 4, ' ');  // four equal chunks
  // With a known length four equal chunks give steps of 25. Without one the bar stays at maximum
  // 0, which Qt draws as a busy indicator.
  const struct {
    bool lengthUnknown;
    QStringList shown;
  } rows[] = {
      {false, {"25/100", "50/100", "75/100", "100/100"}},
      {true, {"0/0", "0/0", "0/0", "0/0"}},
  };
  for (const auto& row : rows) {
    seen.clear();
    network->Script({.body = body, .chunks = 4, .lengthUnknown = row.lengthUnknown});
    CoreBasicUI::ShowCheckForUpdates(QString(), true);
    clock->Advance(0);
    EXPECT_EQ(seen, row.shown);
    EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "No new software updates were available.");
  }
}

TEST_F(LegacyUpdateEngineTest, AFeedThatNeverEndsIsCutOffAtTheFeedLimit) {
  // The body is sent over and over, so this check ends only because the engine stops it.
  network->Script({.body = QByteArray(1024 * 1024, ' '), .endless = true});
  CoreBasicUI::ShowCheckForUpdates(QString(), true);
  clock->Advance(0);
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "The update service's answer could not be used.");
  // The engine aborts the request itself, and does so once, although more data would have
  // followed.
  EXPECT_EQ(network->Requests()[0].aborts, 1);
  EXPECT_FALSE(CoreBasicUI::xUpdateChecker->LikelyBusy);
  EXPECT_TRUE(pane->btnUpdateCheck->isEnabled());
  EXPECT_TRUE(pane->progUpdates->isHidden());
}

TEST_F(LegacyUpdateEngineTest, AnUnreadableReplyIsLoggedUpToItsBoundWithItsSize) {
  // 200 * 1024 is 204,800 bytes. The opening tag replaces six bytes with six, so the size stays
  // the same, and as the tag is never closed the reply cannot be parsed.
  QByteArray body(200 * 1024, 'x');
  body.replace(0, 6, "<feed>");
  Check(body, true);
  const QStringList lines = DebugLines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[lines.size() - 2], "Failed to parse update feed. Result returned was invalid.");
  // The log keeps the first 65,536 bytes and adds both sizes, so a reader can tell that the text
  // was cut.
  EXPECT_EQ(lines.last(), body.left(65536) + " [65536 of 204800 bytes logged]");
}

TEST_F(LegacyUpdateEngineTest, ABigFeedIsParsedOffTheMainThreadWhileTheLoopRuns) {
  LegacyUpdateEngine& engine = *CoreBasicUI::xUpdateChecker;
  // The history is put into the feed twice, in an element of its own and in the release notes,
  // which makes the feed larger than 4 MiB and the notes longer than the viewer will show.
  QByteArray history;
  while (history.size() < 2 * 1024 * 1024) history += "<p>Faster menus in 5.0.</p>";
  QByteArray body = Feed("6.1", "<history><![CDATA[" + history + "]]></history>");
  body.replace("<b>Faster menus</b>", "<b>Faster menus</b>" + history);
  // The parsing thread releases started when it reaches the hook and then waits for proceed, which
  // holds the parse at a known point while the main thread is examined.
  QSemaphore started;
  QSemaphore proceed;
  Qt::HANDLE parser = nullptr;
  // If the parse ran on the main thread, the acquire in this hook would block it for good, since
  // the release comes later on that same thread.
  LegacyUpdateEngine::parsingHook = [&] {
    parser = QThread::currentThreadId();
    started.release();
    proceed.acquire();
  };
  network->Script({.body = body});
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  clock->Advance(0);
  // Waits up to ten seconds for the parser to reach the hook; the main thread's event loop does
  // not run during this wait.
  ASSERT_TRUE(started.tryAcquire(1, 10'000));
  // The parse waits half-way; the main loop runs meanwhile.
  EXPECT_TRUE(engine.LikelyBusy);
  EXPECT_TRUE(Open<wndUpdateAvailable>().isEmpty());
  bool ran = false;
  // A timer of 0 ms fires only when the event loop runs, so it proves that the main thread is
  // free.
  QTimer::singleShot(0, [&] { ran = true; });
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
  // A check counts as active until its feed has been parsed, not just until the reply has arrived.
  CoreBasicUI::ShowCheckForUpdates(QString(), false);
  EXPECT_EQ(Boxes(), QStringList{"Cannot check for updates while another update checking "
                                 "process is still active."});
  proceed.release();
  // The result comes back to the main thread through its event loop, so the wait has to keep that
  // loop running.
  const bool done = QTest::qWaitFor([&] { return !engine.LikelyBusy; }, 60'000);
  // Cleared before the assertion: the hook is static and refers to this test's local variables, so
  // it must not outlast them when the test stops early.
  LegacyUpdateEngine::parsingHook = nullptr;
  ASSERT_TRUE(done);
  EXPECT_NE(parser, QThread::currentThreadId());
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "An update to version 6.1 is available.");
  const QList<wndUpdateAvailable*> shown = Open<wndUpdateAvailable>();
  ASSERT_EQ(shown.size(), 1);
  // The notes are shown up to the viewer's bound.
  ASSERT_TRUE(PageShows(shown[0]->htmlReleaseNotes()));
  const QString notes = shown[0]->htmlReleaseNotes()->toPlainText();
  EXPECT_TRUE(notes.startsWith("Faster menus")) << notes.left(80);
  EXPECT_TRUE(notes.contains("The rest of this page is too long to be shown here."));
}

TEST_F(LegacyUpdateEngineTest, ANewerVersionOpensOneFilledWindow) {
  Check(Feed("6.1"), false);
  EXPECT_TRUE(Boxes().isEmpty());
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "An update to version 6.1 is available.");
  // Everything below is read from the window that the feed filled; 6.0.2 is the installed version
  // and 6.1 the one found.
  QList<wndUpdateAvailable*> shown = Open<wndUpdateAvailable>();
  ASSERT_EQ(shown.size(), 1);
  wndUpdateAvailable* window = shown[0];
  EXPECT_EQ(window->windowTitle(), "Update Available");
  EXPECT_EQ(window->foundVersion, "6.1");
  EXPECT_EQ(window->DownloadURL, "https://downloads.example/lumetra.dmg");
  EXPECT_EQ(window->RequiredSystemVersionMac, "10.15");
  EXPECT_EQ(window->lblWhatsNew()->text(), "What's new in version 6.1:");
  EXPECT_EQ(window->lblMessage()->text(), "A new version of Lumetra is available!");
  EXPECT_EQ(window->lblInstalledVersion()->text(), "6.0.2");
  EXPECT_EQ(window->lblRequirements()->text(), "Needs a recent system");
  EXPECT_EQ(window->btnDownload()->text(), "Download in Browser…");
  // The button is placed from the window's right edge, 200 pixels in.
  EXPECT_EQ(window->btnDownload()->x(), window->width() - 200);
  // The box is ticked although nothing is stored yet, so ticked is what the window shows by
  // default.
  EXPECT_TRUE(window->chkUpdates()->Value());
  EXPECT_FALSE(window->chkDoNotRemind()->Value());
  ASSERT_TRUE(PageShows(window->htmlReleaseNotes()));
  EXPECT_TRUE(window->htmlReleaseNotes()->toPlainText().contains("Faster menus"));
  EXPECT_EQ(Stored("CheckUpdatesAtStartup"), nullptr);  // opening wrote nothing

  Check(Feed("6.1"), false);  // the same version: left alone
  // The lists hold pointers, so equality means that the very same window is still open, not a new
  // one with the same content.
  EXPECT_EQ(Open<wndUpdateAvailable>(), shown);
  Check(Feed("6.2"), true);  // another one replaces it
  // The old pointer must not be used from here on, as the window for 6.1 has been replaced.
  shown = Open<wndUpdateAvailable>();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->foundVersion, "6.2");
}

TEST_F(LegacyUpdateEngineTest, TheIgnoredVersionIsOfferedOnlyToTheUserWhoAsks) {
  // Stored before the first check, as if the user had asked earlier not to be reminded of this
  // version.
  CorePreferences::SetPrefsValue("SoftwareUpdateIgnoreVersion", QString("6.1.0"));
  Check(Feed("6.1.0"), true);
  EXPECT_TRUE(Open<wndUpdateAvailable>().isEmpty());
  // Ignoring a version holds back the window only; the outcome is stored as for any other newer
  // version.
  EXPECT_EQ(StoredText("SoftwareUpdateLastMsg"), "An update to version 6.1.0 is available.");
  Check(Feed("6.1.0"), false);
  ASSERT_EQ(Open<wndUpdateAvailable>().size(), 1);
  wndUpdateAvailable* window = Open<wndUpdateAvailable>()[0];
  EXPECT_TRUE(window->chkDoNotRemind()->Value());
  // The box opened ticked because this version is the ignored one, so the first click unticks it
  // and the second ticks it again.
  window->chkDoNotRemind()->click();
  EXPECT_EQ(Stored("SoftwareUpdateIgnoreVersion"), nullptr);  // removed, not emptied
  window->chkDoNotRemind()->click();
  EXPECT_EQ(StoredText("SoftwareUpdateIgnoreVersion"), "6.1.0");
}

TEST_F(LegacyUpdateEngineTest, TheLaunchCheckBoxWritesAndKeepsTheOpenPaneInStep) {
  Check(Feed("6.1"), false);
  wndUpdateAvailable* window = Open<wndUpdateAvailable>()[0];
  // The box opens ticked, so one click turns the check at launch off.
  window->chkUpdates()->click();
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup", {}, false));
}

TEST_F(LegacyUpdateEngineTest, DownloadHandsOnlyATrimmedHttpsAddressWithAHost) {
  struct Case {
    QString address;
    QString opened;  // empty: refused
  };
  // The scheme is matched without regard to case and the address is passed on as written, less the
  // spaces and line break around it. An address without a host is refused even with https. Spaces
  // alone are refused as well, unlike an address that is really empty, which opens the maker's
  // site.
  const Case cases[] = {
      {"  HTTPS://downloads.example/Lumetra.dmg \n", "HTTPS://downloads.example/Lumetra.dmg"},
      {"http://downloads.example/lumetra.dmg", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"https://", ""},
      {"https:///path-only", ""},
      {"   ", ""},
  };
  // The maker's website instead, to copy.
  const QString refused =
      "The update download address is unavailable. Download the latest version from our "
      "website: select its address, copy it (Ctrl+C) and paste it into a web browser:\n\n"
      "https://service.tesmer.invalid/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    platform->messageBox->Clear();
    browser->calls.clear();
    // Emptied for each case, so that the single line expected below belongs to this refusal.
    GlobalMethods::ClearDebugLog();
    wndUpdateAvailable window;
    window.DownloadURL = c.address;
    window.btnDownload_Pressed();
    if (c.opened.isEmpty()) {
      EXPECT_TRUE(browser->calls.isEmpty());
      EXPECT_EQ(Boxes(), QStringList{refused});
      EXPECT_EQ(DebugLines().size(), 1);
      // A refused address leaves the progress line hidden, as no download has begun.
      EXPECT_TRUE(window.lblDownloadProgress()->isHidden());
    } else {
      EXPECT_EQ(browser->calls, QStringList{"OpenURL " + c.opened});
      ASSERT_EQ(Boxes().size(), 1);
      EXPECT_TRUE(Boxes()[0].startsWith("Your web browser will download the update.\n\n"));
      EXPECT_EQ(window.lblDownloadProgress()->text(), "Complete the download in your browser.");
    }
    // No system requirement is set on this window, so no question comes before the download.
    EXPECT_TRUE(platform->dialogs->dialogs.isEmpty());
  }
}

TEST_F(LegacyUpdateEngineTest, ANewerSystemRequirementAsksFirst) {
  wndUpdateAvailable window;
  window.DownloadURL = "https://downloads.example/lumetra.dmg";
  // Higher than the simulated system's version, 12.4.0, so the user is asked before the browser is
  // opened.
  window.RequiredSystemVersionMac = "99.0";
  window.btnDownload_Pressed();  // no answer: cancelled
  ASSERT_EQ(platform->dialogs->dialogs.size(), 1);
  EXPECT_EQ(platform->dialogs->dialogs[0].message, "Download This Update?");
  EXPECT_TRUE(browser->calls.isEmpty());
  // The answer is scripted for the second press. The cancelled first press left the window as it
  // was, so the download can be tried again.
  platform->dialogs->dialogAnswers = {DialogButton::Action};
  window.btnDownload_Pressed();
  EXPECT_EQ(browser->calls.size(), 1);
}

// Without a browser, the box gives the download's address to copy, as the
// Help menu's box does, whether the opener fails at once or after it ended;
// the box about the download shows only once a browser took the address.
TEST_F(LegacyUpdateEngineTest, WithoutABrowserTheBoxGivesTheDownloadsAddressToCopy) {
  const QString address = "https://downloads.example/lumetra_6.2.0_amd64.deb";
  const QString noBrowser =
      "No web browser could be opened.\n\nLumetra could not open this address in a web browser. "
      "To open it yourself, select the address, copy it (Ctrl+C) and paste it into a browser:\n\n" +
      address;
  // A launcher whose opener tells how it went only once it has ended, as
  // xdg-open's exit status does.
  struct LateAnswer : SimulatedAppLauncher {
    void OpenWebPage(const QString& url, std::function<void(const QString&)> failed,
                     std::function<void()> opened) override {
      calls << "OpenWebPage " + url;
      // Keeps the callbacks by value, since they are called after this method has returned.
      // Whether it fails is read at that later time. The opened callback may be empty and is
      // tested first.
      later = [this, failed, opened] {
        if (fails)
          failed("xdg-open ended with status 3");
        else if (opened)
          opened();
      };
    }
    // Set by the row before the button is pressed.
    bool fails = true;
    // The test calls this to stand for the moment the opener ends.
    std::function<void()> later;
  };
  // The row that uses the fixture's browser has to come first: the later rows set a launcher of
  // their own in its place, and it is not put back.
  const struct {
    const char* what;
    bool late;
    bool fails;
    QStringList boxes;
    QStringList logged;
  } rows[] = {
      {"failed at once",
       false,
       true,
       {noBrowser},
       {"Could not open " + address + " in a web browser: xdg-open could not be started"}},
      {"failed after the opener ended",
       true,
       true,
       {noBrowser},
       {"Could not open " + address + " in a web browser: xdg-open ended with status 3"}},
      {"opened after the opener ended", true, false, {"Your web browser will download"}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    platform->messageBox->Clear();
    GlobalMethods::ClearDebugLog();
    // Stays null for the row that fails at once, in which nothing is left to be called later.
    LateAnswer* late = nullptr;
    if (row.late) {
      auto launcher = std::make_unique<LateAnswer>();
      late = launcher.get();
      late->fails = row.fails;
      Platform::SetAppLauncher(std::move(launcher));
    } else {
      // The failure is tied to this one address and is reported during the press itself.
      browser->failures[address] = "xdg-open could not be started";
    }
    wndUpdateAvailable window;
    window.DownloadURL = address;
    window.btnDownload_Pressed();
    if (late) {
      // Nothing is told before the opener has ended.
      EXPECT_TRUE(Boxes().isEmpty());
      // The window is still alive here, as the callbacks may report to it.
      late->later();
    }
    // The number of boxes is checked first, because the loop below indexes both lists together.
    ASSERT_EQ(Boxes().size(), row.boxes.size());
    for (qsizetype i = 0; i < row.boxes.size(); ++i)
      EXPECT_TRUE(Boxes()[i].startsWith(row.boxes[i])) << Boxes()[i].toStdString();
    // Compared whole: a failure logs one line with the opener's reason, and a success logs
    // nothing.
    EXPECT_EQ(DebugLines(), row.logged);
    // The line and the enabled button are the same in all three rows, so after a failure the user
    // can press again.
    EXPECT_EQ(window.lblDownloadProgress()->text(), "Complete the download in your browser.");
    EXPECT_TRUE(window.btnDownload()->isEnabled());
  }
}

// Handing the download over brings the window back to the height it opened
// at and shows where the download goes on; at a larger font than designed
// both must still show whole.
TEST_F(LegacyUpdateEngineTest, TheDownloadHandedOverKeepsTheWindowAndItsLineWhole) {
  AtEachApplicationFont({0, 14}, [&](const QFont&) {
    platform->messageBox->Clear();
    // Made with new because closing it queues its deletion; a window on the stack would then be
    // destroyed twice.
    auto* window = new wndUpdateAvailable();
    window->DownloadURL = "https://downloads.example/lumetra.deb";
    window->Show(QString(), false);
    QCoreApplication::processEvents();
    const int opened = window->height();
    // Makes the window 120 pixels taller than it opened, so that returning to the opening height
    // is a visible change.
    window->resize(window->width(), opened + 120);
    window->btnDownload_Pressed();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->height(), opened);
    const QWidget* page = window->btnDownload()->parentWidget();
    // None of these may reach below the page, or the window's lower edge would cut it off at the
    // larger font.
    for (const QWidget* control : {static_cast<const QWidget*>(window->chkDoNotRemind()),
                                   static_cast<const QWidget*>(window->btnDownload()),
                                   static_cast<const QWidget*>(window->lblDownloadProgress())})
      EXPECT_LE(control->geometry().bottom(), page->height())
          << control->objectName().toStdString();
    const QLabel* progress = window->lblDownloadProgress();
    // The label must be at least as wide as its text needs, or the line would be clipped.
    EXPECT_GE(progress->width(), Windowing::TextNeeds(progress).width());
    // QRect::right() is the last pixel inside, so 1 is added to get the edge, then a gap of 12. A
    // label at 100 that is 50 wide has right() 149, which puts the button at 162.
    EXPECT_EQ(progress->geometry().right() + 1 + 12, window->btnDownload()->x());
    EXPECT_FALSE(progress->geometry().intersects(window->chkDoNotRemind()->geometry()));
    window->close();
    // Carries out the deletion now, so that this window is gone before the next font is set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

TEST_F(LegacyUpdateEngineTest, AnEmptyAddressOpensTheMakersSiteAndCloses) {
  // DownloadURL is left empty, which leads to the maker's site and not to the refusal box.
  auto* window = new wndUpdateAvailable();
  window->Show(QString(), false);
  window->btnDownload_Pressed();
  ASSERT_EQ(browser->calls.size(), 1);
  EXPECT_TRUE(browser->calls[0].startsWith("OpenURL https://"));
  // The window closes itself here, so its pointer is not used after the press.
  EXPECT_TRUE(Open<wndUpdateAvailable>().isEmpty());
}

TEST_F(LegacyUpdateEngineTest, ReportsReachEveryLivePaneLastRegisteredFirstAndForgetTheGone) {
  auto second = std::make_unique<ccSoftwareUpdate>(nullptr);
  { ccSoftwareUpdate gone(nullptr); }
  // The pane from SetUp and the second one. The third registered when it was made and took itself
  // off the list at the end of its block; otherwise the report below would reach a destroyed pane.
  EXPECT_EQ(CoreWhiteLabel::xUpdateGUIs.size(), 2);
  CoreWhiteLabel::SoftwareUpdateProgress(40, 100, true, "Checking...");
  // One report reaches both panes, and both disable their button while it runs.
  for (ccSoftwareUpdate* each : {pane.get(), second.get()}) {
    EXPECT_EQ(each->progUpdates->value(), 40);
    EXPECT_FALSE(each->btnUpdateCheck->isEnabled());
  }
  second.reset();
  // Only the pane from SetUp is left.
  EXPECT_EQ(CoreWhiteLabel::xUpdateGUIs.size(), 1);
}

}  // namespace

namespace {

// The page is white in a dark palette too: its own text, and the viewer's
// line under a page it cut, stay black.
TEST(ReleaseNotesPageTest, TheNotesTextIsBlackOnTheirWhitePageInEveryPalette) {
  QTextDocument page;
  // The notes hold 20,000 letters against a bound of 10,000, so the viewer has to cut the page and
  // add its own line at the end.
  page.setHtml(HTMLViewerTQR::PageAsShown(CoreWhiteLabel::ReleaseNotesPage(
                                              "<div class='releasenotes'><p>Faster menus</p><p>" +
                                              QString(20'000, 'x') + "</p></div>"),
                                          10'000)
                   .html);
  // Makes sure the page was cut, so that the loop below also covers the viewer's line.
  ASSERT_TRUE(page.toPlainText().endsWith("The rest of this page is too long to be shown here."));
  for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
    // An empty block has no text fragment whose colour could be read.
    if (block.text().isEmpty()) continue;
    SCOPED_TRACE(block.text().toStdString());
    // The colour is taken from the block's first piece of text.
    const QBrush ink = block.begin().fragment().charFormat().foreground();
    EXPECT_EQ(ink.style(), Qt::SolidPattern) << "without a colour it is the palette's";
    EXPECT_EQ(ink.color(), QColor(Qt::black));
  }
}

// The viewer cannot pick a table's first row out: the heading's red, kept in
// a rule for the first row only, would colour every row.
TEST(ReleaseNotesPageTest, OnlyRulesTheViewerCanApplyColourTheRows) {
  // A QTextDocument applies only part of CSS, so the colours are read from the document it built
  // and not from the style sheet.
  QTextDocument page;
  page.setHtml(CoreWhiteLabel::ReleaseNotesPage(
      "<div class='releasenotes'><table><tr><td colspan='2'>Version 6.2.0</td></tr>"
      "<tr><td>New</td><td>Sharper previews</td></tr>"
      "<tr><td>Fixed</td><td>Menus</td></tr></table></div>"));
  QTextTable* table = nullptr;
  // Takes the first table among the page's top-level frames; a frame of another kind gives null
  // and is passed over.
  for (QTextFrame* frame : page.rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(frame))) break;
  ASSERT_TRUE(table);
  // The first column is enough, as it has a cell in every row; in the heading row that cell spans
  // both columns.
  for (int row = 0; row < table->rows(); ++row)
    EXPECT_NE(table->cellAt(row, 0).format().background().color(), QColor("#cc0000")) << row;
  // With empty notes the page still carries its style sheet, so the rules themselves can be
  // searched: the first-row rule must be absent and the class rule present.
  EXPECT_FALSE(CoreWhiteLabel::ReleaseNotesPage({}).contains(":first-of-type"));
  EXPECT_TRUE(CoreWhiteLabel::ReleaseNotesPage({}).contains(".releasenotes .requirements"));
}

}  // namespace
