// The Finder automation permission: the cached status with its 180-second
// freshness, the background requests and their hand-back to the main thread,
// consent requests queued behind a plain check, and the settings window's
// callbacks, on the simulated file manager.
#include <QThread>

#include "display/DesktopLayoutTestSupport.h"

namespace {

using DesktopLayoutManager::FinderPermissionStatus;
using DesktopLayoutManager::kUnknownStatus;

// A settings window as the requests see it.
class RecordingOwner : public FinderPermissionOwner {
 public:
  // Stands for a window that is closed while its object still exists; the destroyed window is a
  // separate case, tested by deleting the object.
  bool closed = false;
  QStringList calls;
  // Starts true and is combined with each call's thread in Note, so a single call from a worker
  // thread makes it false for good. A window that gets no call leaves it true.
  bool onMainThread = true;

  bool IsClosedForSure() const override { return closed; }
  void FinderPermissionChecked(qint64 status, const QString& error) override {
    // The trim drops the blank left by an empty error, so status -1 without a message is recorded
    // as "Checked -1".
    Note(QStringLiteral("Checked %1 %2").arg(status).arg(error).trimmed());
  }
  void FinderPermissionCompleted(const FinderPermissionRequestRef& request, qint64 status,
                                 const QString& error) override {
    // The first word tells whether a request object came along: "request" after one ran, "none"
    // when a queued consent request could not start and the window gets a null reference.
    Note(QStringLiteral("Completed %1 %2 %3")
             .arg(request ? "request" : "none")
             .arg(status)
             .arg(error)
             .trimmed());
  }

 private:
  void Note(const QString& call) {
    onMainThread =
        onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    calls << call;
  }
};

// Tests drive the permission requests through the simulated automation: hold its answers, change
// something while a request is running, release them, then let FinishPermissionRequests deliver
// the results. The table tests call SetUp and TearDown themselves for each row.
class FinderPermissionTest : public DesktopLayoutTest {
 protected:
  // The stored setting: "on", "off" or "unset".
  QString StoredSetting() {
    // A missing entry and a stored false are kept apart, because a refused consent writes false
    // while a cancelled change must write nothing.
    const PlistRef stored = Stored("RememberDesktopIconPositions");
    return !stored                  ? QStringLiteral("unset")
           : stored->BooleanValue() ? QStringLiteral("on")
                                    : QStringLiteral("off");
  }
  // Counts the silent questions and those that may prompt together. A consent request can
  // therefore account for two.
  int Questions() const { return int(automation->PermissionQuestions().size()); }
  void SetUp() override {
    DesktopLayoutTest::SetUp();
    // Rows share the preferences folder: each starts without the setting.
    CorePreferences::SetPrefsValue(QStringLiteral("RememberDesktopIconPositions"), false, true,
                                   QString());
  }
};

// Availability goes through the layout module without a window and respects the age of the cached
// status. The two window kinds call the request thread directly, with the consent flag false or
// true.
enum class Kind { Availability, WindowCheck, WindowConsent };

// (status, pending, age, request kind) → (query started?, log, setting).
TEST_F(FinderPermissionTest, TheStateMachineAsATable) {
  // Each row describes the state before the trigger, the trigger itself and what must be seen
  // afterwards.
  struct Row {
    const char* what;
    qint64 status;  // kUnknownStatus: none set since launch
    bool pending;   // a check this module started is still running
    // Time between setting the status and the trigger. At 179'999 ms the status still counts as
    // fresh, at 180'000 ms it is stale and a new check starts.
    qint64 ageMs;
    Kind kind;
    // Answer to the question that must not prompt. Rows with a fresh status use a value different
    // from the cached one, so an unwanted check would show up as an extra log line.
    qint64 silentAnswer;
    // True when the trigger itself created a new request; joining or queueing behind a running one
    // counts as false.
    bool started;
    QStringList log;
    const char* setting;
  } rows[] = {
      {"first availability test",
       kUnknownStatus,
       false,
       0,
       Kind::Availability,
       0,
       true,
       {"Lumetra: Finder automation is available for desktop icon layouts."},
       "unset"},
      {"fresh allowed status", 0, false, 179'999, Kind::Availability, -1743, false, {}, "unset"},
      {"stale allowed status",
       0,
       false,
       180'000,
       Kind::Availability,
       -1743,
       true,
       {"Lumetra: desktop icon layouts skipped; Finder automation status -1743"},
       "unset"},
      {"fresh refusal", -1743, false, 1'000, Kind::Availability, 0, false, {}, "unset"},
      {"a check of the module is pending",
       kUnknownStatus,
       true,
       0,
       Kind::Availability,
       0,
       false,
       {"Lumetra: Finder automation is available for desktop icon layouts."},
       "unset"},
      {"a window's check ignores freshness",
       0,
       false,
       1'000,
       Kind::WindowCheck,
       -1744,
       true,
       {"Lumetra: desktop icon layouts skipped; Finder automation status -1744"},
       "unset"},
      {"a window's check joins a pending one",
       kUnknownStatus,
       true,
       0,
       Kind::WindowCheck,
       0,
       false,
       {"Lumetra: Finder automation is available for desktop icon layouts."},
       "unset"},
      {"consent allowed",
       -1743,
       false,
       1'000,
       Kind::WindowConsent,
       0,
       true,
       {"Lumetra: Finder automation is available for desktop icon layouts.",
        "Lumetra Finder permission finished with status 0."},
       "on"},
      {"consent refused",
       0,
       false,
       1'000,
       Kind::WindowConsent,
       -1743,
       true,
       {"Lumetra: desktop icon layouts skipped; Finder automation status -1743",
        "Lumetra Finder permission finished with status -1743."},
       "off"},
      {"consent queued behind a pending check",
       kUnknownStatus,
       true,
       0,
       Kind::WindowConsent,
       0,
       false,
       {"Lumetra: Finder automation is available for desktop icon layouts.",
        "Lumetra Finder permission finished with status 0."},
       "on"},
  };
  // The framework has already run SetUp once before the body, and every row runs its own SetUp and
  // TearDown pair on top of that.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    automation->SetPermissionAnswer(false, row.silentAnswer);
    // The unknown status is left alone rather than set, so the row begins as after a launch and no
    // status change is recorded.
    if (row.status != kUnknownStatus) DesktopLayoutManager::SetFinderPermissionStatus(row.status);
    // The clock moves after the status is set, since the age is measured from that moment.
    clock->Advance(row.ageMs);
    // Holding must come before the pending check starts; otherwise its worker could finish before
    // the trigger and there would be nothing to join.
    automation->HoldPermissionAnswers();
    if (row.pending) DesktopLayoutManager::RequestFinderPermissionCheck(true);
    const FinderPermissionRequestRef before = FinderAutomationPermissionThread::CurrentRequest();
    // Drops the line logged when the row's starting status was set, so the expected log holds what
    // the trigger caused.
    GlobalMethods::ClearDebugLog();

    RecordingOwner window;
    switch (row.kind) {
      case Kind::Availability:
        DesktopLayoutManager::FinderAutomationAvailable();
        break;
      case Kind::WindowCheck:
        FinderAutomationPermissionThread::Request(&window, false);
        break;
      case Kind::WindowConsent:
        FinderAutomationPermissionThread::Request(&window, true);
        break;
    }
    const FinderPermissionRequestRef after = FinderAutomationPermissionThread::CurrentRequest();
    // A new request is one that exists and differs from the earlier one. With a fresh status both
    // are null, and with a pending check both are the same object, so both cases give false; a
    // stale status goes from null to an object and gives true.
    EXPECT_EQ(after && after != before, row.started);
    // The release has to come first, because FinishPermissionRequests waits for the worker without
    // a timeout.
    automation->ReleasePermissionAnswers();
    FinishPermissionRequests();
    // In the queued consent row two requests end with status 0, yet the availability line appears
    // once, as the second result does not change the cached status.
    EXPECT_EQ(Log(), row.log);
    EXPECT_EQ(StoredSetting(), row.setting);
    EXPECT_TRUE(window.onMainThread);
    TearDown();
  }
  // Balances the TearDown of the last row, so that the framework's own TearDown finds a fixture
  // that is set up.
  SetUp();
}

TEST_F(FinderPermissionTest, TheFirstTestAnswersFalseAndStartsOneCheckThatNeverAsks) {
  automation->HoldPermissionAnswers();
  EXPECT_FALSE(DesktopLayoutManager::FinderAutomationAvailable());
  // The second call finds the first check still running and joins it, which is why a single
  // question is counted below.
  EXPECT_FALSE(DesktopLayoutManager::FinderAutomationAvailable());
  const FinderPermissionRequestRef check = DesktopLayoutManager::mPermissionRequest;
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(FinderAutomationPermissionThread::CurrentRequest(), check);
  // The answer is chosen while the question is still held, after the request has started.
  automation->SetPermissionAnswer(false, -1744);
  automation->ReleasePermissionAnswers();
  FinishPermissionRequests();
  // Stops the test if the count is wrong, since the next statement reads the first element.
  ASSERT_EQ(Questions(), 1);
  const SimulatedFileManagerAutomation::PermissionQuestion question =
      automation->PermissionQuestions()[0];
  EXPECT_EQ(question.bundleIdentifier, "com.apple.finder");
  EXPECT_EQ(question.eventClass, "****");
  EXPECT_EQ(question.eventID, "****");
  EXPECT_FALSE(question.askUserIfNeeded);
  EXPECT_EQ(FinderPermissionStatus(), -1744);
  // The module lets go of its check once the result is in; a reference left behind would look like
  // a check that is still pending.
  EXPECT_EQ(DesktopLayoutManager::mPermissionRequest, nullptr);
}

// A consent request first asks silently. Status -1744 leads to a second question that may prompt,
// while -1743 is final and ends the request after one question. If the prompt itself fails, the
// window gets the silent status -1744 together with the failure text.
TEST_F(FinderPermissionTest, AConsentRequestAsksTheUserOnlyWhenTheSilentAnswerSaysSo) {
  struct Row {
    qint64 silent;
    QString askFailure;
    int questions;
    QString completed;
  } rows[] = {
      {-1744, {}, 2, "Completed request 0"},
      {-1743, {}, 1, "Completed request -1743"},
      {-1744, "the prompt could not be shown", 2,
       "Completed request -1744 the prompt could not be shown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.completed.toStdString());
    SetUp();
    automation->SetPermissionAnswer(false, row.silent);
    // Allowed in every row, so the row with -1743 would complete with 0 if the user were asked
    // despite the silent refusal.
    automation->SetPermissionAnswer(true, 0);
    automation->SetPermissionFailure(true, row.askFailure);
    RecordingOwner window;
    FinderAutomationPermissionThread::Request(&window, true);
    FinishPermissionRequests();
    EXPECT_EQ(Questions(), row.questions);
    // The second question exists only in rows that expect two, so the index is guarded by the
    // expected count.
    if (row.questions == 2) EXPECT_TRUE(automation->PermissionQuestions()[1].askUserIfNeeded);
    EXPECT_EQ(window.calls, QStringList{row.completed});
    TearDown();
  }
  SetUp();
}

TEST_F(FinderPermissionTest, AConsentRequestWaitsBehindAPlainCheckAndOnlyTheLaterWindowIsQueued) {
  RecordingOwner checking, first, second;
  automation->SetPermissionAnswer(false, -1744);
  automation->SetPermissionAnswer(true, 0);
  automation->HoldPermissionAnswers();
  const FinderPermissionRequestRef check =
      FinderAutomationPermissionThread::Request(&checking, false);
  // Both consent wishes return the running check instead of a new request. One place is kept for
  // the wish that waits, so the second window replaces the first.
  EXPECT_EQ(FinderAutomationPermissionThread::Request(&first, true), check);
  EXPECT_EQ(FinderAutomationPermissionThread::Request(&second, true), check);
  // The check began as a plain one; with a consent wish queued behind it, it already reports
  // itself as a consent request.
  EXPECT_TRUE(check->IsConsentRequest());
  automation->ReleasePermissionAnswers();
  FinishPermissionRequests();

  // The plain check set the cache but told no window; then the consent
  // request of the later window ran and asked the user.
  EXPECT_TRUE(checking.calls.isEmpty());
  EXPECT_TRUE(first.calls.isEmpty());
  EXPECT_EQ(second.calls, QStringList{"Completed request 0"});
  // One silent question from the plain check, then a silent one and a prompting one from the
  // consent request: 1 + 2 = 3.
  EXPECT_EQ(Questions(), 3);
  EXPECT_EQ(FinderPermissionStatus(), 0);
  EXPECT_EQ(StoredSetting(), "on");
  EXPECT_EQ(Log(),
            (QStringList{"Lumetra: desktop icon layouts skipped; Finder automation status -1744",
                         "Lumetra: Finder automation is available for desktop icon layouts.",
                         "Lumetra Finder permission finished with status 0."}));
}

TEST_F(FinderPermissionTest, ARunningConsentRequestIsHandedToTheNewestWindow) {
  RecordingOwner first, second, checker;
  automation->HoldPermissionAnswers();
  const FinderPermissionRequestRef consent =
      FinderAutomationPermissionThread::Request(&first, true);
  // Cancelling takes away the right to write the setting but leaves the request running, so later
  // callers can still take it over.
  FinderAutomationPermissionThread::CancelPreferenceChange();
  EXPECT_FALSE(consent->IsConsentRequest());
  // A plain check may adopt a consent request that no longer writes.
  EXPECT_EQ(FinderAutomationPermissionThread::Request(&checker, false), consent);
  EXPECT_EQ(consent->CurrentOwner(), &checker);
  // A new consent wish takes it over and makes it write again.
  EXPECT_EQ(FinderAutomationPermissionThread::Request(&second, true), consent);
  EXPECT_TRUE(consent->IsConsentRequest());
  // Now that the request writes again, a plain check gets the same object back but does not
  // displace the window waiting for the consent result.
  EXPECT_EQ(FinderAutomationPermissionThread::Request(&checker, false), consent);
  EXPECT_EQ(consent->CurrentOwner(), &second);
  // Attaching directly replaces the owner without conditions, and the result goes to whoever is
  // attached when it arrives.
  consent->AttachOwner(&first);
  EXPECT_EQ(consent->CurrentOwner(), &first);
  automation->ReleasePermissionAnswers();
  FinishPermissionRequests();
  EXPECT_EQ(first.calls, QStringList{"Completed request 0"});
  EXPECT_TRUE(second.calls.isEmpty());
  EXPECT_EQ(StoredSetting(), "on");
}

// Late answers, closed windows and cancelled changes: the cache is always
// updated, the setting and the window only while they still count.
TEST_F(FinderPermissionTest, AnswersThatArriveLateReachOnlyWhatStillCounts) {
  struct Row {
    const char* what;
    // Runs between the start of the request and its answer. It takes the pointer by reference so
    // that a row can delete the window and clear the pointer for the checks that follow.
    std::function<void(RecordingOwner*&)> meanwhile;
    bool windowTold;
    const char* setting;
  } rows[] = {
      {"nothing happened", [](RecordingOwner*&) {}, true, "off"},
      {"the window closed", [](RecordingOwner*& w) { w->closed = true; }, false, "off"},
      {"the window was destroyed",
       [](RecordingOwner*& w) {
         delete w;
         w = nullptr;
       },
       false, "off"},
      {"the change was cancelled",
       [](RecordingOwner*&) { FinderAutomationPermissionThread::CancelPreferenceChange(); }, true,
       "unset"},
      {"the application quit",
       [](RecordingOwner*& w) {
         // Quitting combines three steps: the window counts as closed, the pending change is
         // cancelled and the module shuts down. The running worker still delivers its answer to
         // the cache.
         w->closed = true;
         FinderAutomationPermissionThread::CancelPreferenceChange();
         DesktopLayoutManager::Shutdown();
       },
       false, "unset"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    // A refusal would write "off", so "unset" in the last two rows shows that the cancelled change
    // wrote nothing.
    automation->SetPermissionAnswer(false, -1743);
    automation->HoldPermissionAnswers();
    // Allocated on the heap because one row destroys it while the request is still running.
    auto* window = new RecordingOwner();
    FinderAutomationPermissionThread::Request(window, true);
    row.meanwhile(window);
    automation->ReleasePermissionAnswers();
    FinishPermissionRequests();
    EXPECT_EQ(FinderPermissionStatus(), -1743);
    EXPECT_EQ(StoredSetting(), row.setting);
    // Skipped for the destroyed window, whose pointer is null by now; deleting that null pointer
    // afterwards has no effect.
    if (window) EXPECT_EQ(window->calls.size(), row.windowTold ? 1 : 0);
    delete window;
    TearDown();
  }
  SetUp();
}

TEST_F(FinderPermissionTest, AfterShutdownNoCheckStartsWhateverTheAge) {
  DesktopLayoutManager::SetFinderPermissionStatus(0);
  DesktopLayoutManager::Shutdown();
  // One hour is twenty times the 180-second freshness, so without the shutdown the next call would
  // start a check. The cached status 0 still answers true.
  clock->Advance(3'600'000);
  EXPECT_TRUE(DesktopLayoutManager::FinderAutomationAvailable());
  DesktopLayoutManager::RequestFinderPermissionCheck(true);
  EXPECT_EQ(FinderAutomationPermissionThread::CurrentRequest(), nullptr);
}

TEST_F(FinderPermissionTest, RequestsThatCannotStartAreReportedWithTheirMessage) {
  automation->targetFailure = "no address for the file manager";
  // The failure is handled within this call: status and log are checked right away, without
  // waiting for a request.
  EXPECT_FALSE(DesktopLayoutManager::FinderAutomationAvailable());
  EXPECT_EQ(FinderPermissionStatus(), -1);
  EXPECT_EQ(Log(),
            (QStringList{
                "Lumetra: desktop icon layouts skipped; Finder automation status -1",
                "Lumetra: Finder permission check unavailable: no address for the file manager"}));

  // A queued consent request that cannot start tells its window.
  automation->targetFailure.clear();
  automation->HoldPermissionAnswers();
  RecordingOwner window;
  // This check starts while the target can still be found and is held, so that the consent request
  // has something to queue behind. The target failure set afterwards hits the consent request when
  // its turn comes.
  FinderAutomationPermissionThread::Request(nullptr, false);
  FinderAutomationPermissionThread::Request(&window, true);
  automation->targetFailure = "no address for the file manager";
  automation->ReleasePermissionAnswers();
  FinishPermissionRequests();
  EXPECT_EQ(window.calls, QStringList{"Completed none -1 no address for the file manager"});

  // Without an address the answer is -1 without a message.
  automation->targetFailure.clear();
  // Unlike a target failure, this lets the request run to its end and report -1 through the
  // ordinary callback.
  automation->noTarget = true;
  FinderAutomationPermissionThread::Request(&window, false);
  FinishPermissionRequests();
  EXPECT_EQ(window.calls.last(), "Checked -1");
  // The one question belongs to the plain check without a window; neither the failed starts nor
  // the request without an address got as far as asking.
  EXPECT_EQ(Questions(), 1);
}

TEST_F(FinderPermissionTest, EachStatusIsLoggedOnceWhenItChanges) {
  DesktopLayoutManager::SetFinderPermissionStatus(-1743);
  DesktopLayoutManager::SetFinderPermissionStatus(-1743);
  DesktopLayoutManager::SetFinderPermissionStatus(0);
  EXPECT_EQ(Log(),
            (QStringList{"Lumetra: desktop icon layouts skipped; Finder automation status -1743",
                         "Lumetra: Finder automation is available for desktop icon layouts."}));
}

// A script refused with a privilege error keeps the layouts off until a
// check allows them again, and the module checks no sooner than 180 s later.
TEST_F(FinderPermissionTest, ARefusedScriptStopsScriptsUntilALaterCheckAllowsThem) {
  Remember(true);
  DesktopLayoutManager::SetFinderPermissionStatus(0);
  // The -10004 in this queued result becomes the cached permission status when the capture runs
  // the script.
  automation->QueueScriptRun({0, -10004, ""});
  EXPECT_FALSE(DesktopLayoutManager::CaptureDesktopLayoutForCurrentResolution());
  EXPECT_EQ(FinderPermissionStatus(), -10004);
  clock->Advance(179'999);
  EXPECT_FALSE(DesktopLayoutManager::FinderAutomationAvailable());
  EXPECT_EQ(FinderAutomationPermissionThread::CurrentRequest(), nullptr);
  // This millisecond completes the 180 s. The call still answers false from the cached refusal and
  // starts the check in the background; the true answer comes after that check has finished.
  clock->Advance(1);
  EXPECT_FALSE(DesktopLayoutManager::FinderAutomationAvailable());
  FinishPermissionRequests();
  EXPECT_TRUE(DesktopLayoutManager::FinderAutomationAvailable());
}

// The real Linux backend: no scripting, so a consent request switches the
// setting off and the window hears why.
TEST_F(FinderPermissionTest, OnLinuxEveryQuestionFailsAndConsentSwitchesTheSettingOff) {
  Platform::SetFileManagerAutomation(std::make_unique<LinuxFileManagerAutomation>());
  Remember(true);
  RecordingOwner window;
  // The request does start here and fails in its worker, so the window gets a request object along
  // with the message, unlike a request that cannot start.
  FinderAutomationPermissionThread::Request(&window, true);
  FinishPermissionRequests();
  EXPECT_EQ(window.calls,
            QStringList{"Completed request -1 Finder automation is not available on this system"});
  EXPECT_EQ(StoredSetting(), "off");
  EXPECT_EQ(Log(),
            (QStringList{"Lumetra: desktop icon layouts skipped; Finder automation status -1",
                         "Lumetra Finder permission finished with status -1."}));
  EXPECT_FALSE(DesktopLayoutManager::CaptureDesktopLayoutForCurrentResolution());
  FreshAutomation();
}

}  // namespace
