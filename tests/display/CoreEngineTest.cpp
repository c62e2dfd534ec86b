/*
 * Checks how CoreEngine keeps its display list, session numbers, menu and open windows in step
 * with a simulated machine whose displays come, go and fail. A test changes sim, then either calls
 * UpdateInternalDisplayDB directly or lets a request or a display notice schedule a refresh.
 * Scheduled work runs when the manual clock is advanced past the delay. A rebuild reads the online
 * displays, carries session numbers over from the previous list and updates the windows; a direct
 * call builds the menu if its argument is true. The engine's state is static, so successive calls
 * in a test build on each other.
 */
#include "base/RuntimeException.h"
#include "display/DisplayTestSupport.h"
#include "foundation/HeapTrim.h"
#include "foundation/ObjectMemo.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndResolutionDetails.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace {

// Three monitors with serial numbers of their own.
constexpr const char* kThreeDisplays = R"({"displays": [
  {"id": 11, "vendor": 610, "model": 1, "serial": 101, "modes": [{"width": 1920, "height": 1080}]},
  {"id": 12, "vendor": 610, "model": 2, "serial": 102, "modes": [{"width": 2560, "height": 1440}]},
  {"id": 13, "vendor": 610, "model": 3, "serial": 103, "modes": [{"width": 1280, "height": 1024}]}]})";

class CoreEngineTest : public SimulatedMachineTest {};

TEST_F(CoreEngineTest, SessionNumbersSurviveRebuildsAndAreNeverReused) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{1, 2, 3}));

  // The numbers belong to the displays, not to their positions: after the reorder 13 still has 3.
  sim->SetOrder({13, 11, 12});
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(Handles(), (QList<qint64>{13, 11, 12}));
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{3, 1, 2}));

  sim->Unplug(11);
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{3, 2}));
  // Display 11 was absent from the previous list, so it comes back with the next free number, 4,
  // and its old number 1 stays retired.
  sim->Plug(11);
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{3, 4, 2}));
  // Counts the numbers handed out so far, not the displays connected, of which there are three.
  EXPECT_EQ(CoreEngine::iTotalDisplays, 4);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 0);
  EXPECT_TRUE(Log().isEmpty());
}

// Values remembered per display object would otherwise outlive the displays
// a rebuild replaces, until their memo filled; and glibc would keep the freed
// heap.
TEST_F(CoreEngineTest, ARebuildForgetsWhatWasRememberedForThePreviousDisplaysAndTrimsTheHeap) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  // This reference keeps the old display object alive after the rebuild, so the memo can be asked
  // about it again below.
  const CGDisplayRef previous = CoreEngine::xConnectedDisplays.first();
  ObjectMemo<CGDisplayTQR, qint64, qint64> memo;
  int made = 0;
  // Counts its own runs, which tells a remembered value from one computed again. The two Get calls
  // below run it once.
  const auto make = [&made](const CGDisplayTQR& display) { return ++made, display.Handle; };
  memo.Get(*previous, previous->Handle, make);
  memo.Get(*previous, previous->Handle, make);
  ASSERT_EQ(made, 1);

  int trims = 0;
  // Replaces the real trim with a counter. It must be in place before the rebuild that schedules
  // the trim.
  HeapTrim::Trimmer() = [&trims] { ++trims; };
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(memo.Get(*previous, previous->Handle, make), 11);
  // The value is still 11, but it had to be computed a second time because the rebuild cleared the
  // memo.
  EXPECT_EQ(made, 2);
  // What the previous list held goes back to the system once all is quiet.
  EXPECT_EQ(trims, 0);
  clock->Advance(1000);
  EXPECT_EQ(trims, 1);
}

TEST_F(CoreEngineTest, UnreadableDisplayIsLeftOutAndLogged) {
  InstallJson(kThreeDisplays);
  // The serial number is a required value, so display 12 drops out while the others are kept.
  sim->FailRead(12, "Serial", {1001, "display went to sleep"});
  CoreEngine::UpdateInternalDisplayDB(true);
  EXPECT_EQ(Handles(), (QList<qint64>{11, 13}));
  // A display that can't be read uses up no number: 13 gets 2.
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{1, 2}));
  EXPECT_EQ(Log(), QStringList{"Lumetra: unable to read display 12: display went to sleep"});
  EXPECT_FALSE(CoreEngine::mUpdatingDisplays);
}

TEST_F(CoreEngineTest, DisplayVanishingBetweenTheListAndItsReadsIsLeftOut) {
  InstallJson(kThreeDisplays);
  // Gone right after its online flag was read.
  sim->SetBeforeRead([this](DisplayID id, const QString& read) {
    // The display goes offline in the middle of its own reading. The information is optional, so
    // its failure is logged and reading goes on; the next failure is fatal for the display and
    // gives the second log line.
    if (id == 13 && read == "InformationDictionary") sim->Display(13).online = false;
  });
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(Handles(), (QList<qint64>{11, 12}));
  // Its modes were never asked for.
  EXPECT_EQ(
      Log(),
      (QStringList{"Lumetra: unable to read optional display metadata: display 13 is not connected",
                   "Lumetra: unable to read display 13: display 13 is not connected"}));
}

// The list is read before the icon shows: the modes wait until something
// looks at them, or until ReadNextModes comes to them, and are read once.
TEST_F(CoreEngineTest, TheListLeavesTheModesUntilTheyAreAskedFor) {
  InstallJson(kThreeDisplays);
  QStringList modeReads;
  // Records which display is asked for its mode list and in what order, so both a missing and a
  // repeated read would show.
  sim->SetBeforeRead([&modeReads](DisplayID id, const QString& read) {
    if (read == "AllModes") modeReads.append(QString::number(id));
  });
  CoreEngine::UpdateInternalDisplayDB(false);
  ASSERT_EQ(Handles(), (QList<qint64>{11, 12, 13}));
  EXPECT_TRUE(modeReads.isEmpty());

  // Looking at one display's AvailableModes reads the modes of that display alone.
  const CGDisplayRef second = CoreEngine::xConnectedDisplays[1];
  ASSERT_EQ(second->AvailableModes.size(), 1);
  EXPECT_EQ(second->AvailableModes[0]->Width, 2560);
  EXPECT_EQ(modeReads, QStringList{"12"});

  // Takes the first display in the list whose modes are still unread: 11, then 13, passing over
  // 12. It returns false once there is nothing left to read.
  EXPECT_TRUE(CoreEngine::ReadNextModes());
  EXPECT_EQ(modeReads, (QStringList{"12", "11"}));
  EXPECT_TRUE(CoreEngine::ReadNextModes());
  EXPECT_EQ(modeReads, (QStringList{"12", "11", "13"}));
  EXPECT_EQ(CoreEngine::xConnectedDisplays[2]->AvailableModes.first()->Width, 1280);
  EXPECT_FALSE(CoreEngine::ReadNextModes());
  // Looking at the modes of display 13 above used what ReadNextModes had already fetched.
  EXPECT_EQ(modeReads.size(), 3);
}

// A display gone before its modes were read has none but its current one,
// as when it had listed none, and the failure is logged then.
TEST_F(CoreEngineTest, ModesOfADisplayGoneBeforeTheyAreReadAreEmptyAndLogged) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  sim->Unplug(13);
  EXPECT_TRUE(CoreEngine::xConnectedDisplays[2]->AvailableModes.isEmpty());
  EXPECT_EQ(Log(), QStringList{"Lumetra: display mode enumeration unavailable: display 13 is not "
                               "connected"});
}

TEST_F(CoreEngineTest, NoOnlineListEmptiesTheListAndStillRebuildsTheMenu) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  // An absent list is an answer, meaning no displays, so the old list is emptied. A call that
  // fails, as in the next test, leaves the old list in place.
  sim->SetOnlineListAbsent(true);
  CoreEngine::UpdateInternalDisplayDB(true);
  EXPECT_TRUE(CoreEngine::xConnectedDisplays.isEmpty());
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
}

TEST_F(CoreEngineTest, FailureOutsideTheDisplayStepKeepsTheListAndReachesTheCaller) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  sim->FailServiceCall("OnlineDisplays", {1001, "display services restarting", true, 1});
  EXPECT_THROW(CoreEngine::UpdateInternalDisplayDB(true), PlatformException);
  // The flag that marks a running rebuild has to be cleared on the throwing path too.
  EXPECT_FALSE(CoreEngine::mUpdatingDisplays);
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{1, 2, 3}));

  // From the deferred refresh, the same failure is logged instead.
  sim->FailServiceCall("OnlineDisplays", {1001, "display services restarting", true, 1});
  // The scheduled refresh has no caller to catch the exception, so it ends as a log line and the
  // list is again left as it was.
  CoreEngine::RequestDisplayRefresh();
  clock->Advance(CoreEngine::kRefreshDelayMs);
  EXPECT_EQ(Log(), QStringList{"Lumetra: display refresh failed: display services restarting"});
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{1, 2, 3}));
}

TEST_F(CoreEngineTest, MenuFailuresAreLoggedAndWindowsStillRefreshed) {
  InstallJson(kThreeDisplays);
  // Built from a separate snapshot, not from the engine's list. The rebuild still recognises it as
  // display 12, and the 2 in the expected calls is that display's session number.
  wndDetailedInformation window(Snapshot(12));
  // A builder can fail by returning null or by throwing. Both are logged, the second with the
  // exception's text, and neither may keep the windows from being refreshed.
  StatusMenuItem::MenuBuilder = [] { return NativeMenuRef(); };
  CoreEngine::UpdateInternalDisplayDB(true);
  StatusMenuItem::MenuBuilder = []() -> NativeMenuRef { throw RuntimeException("no status item"); };
  CoreEngine::UpdateInternalDisplayDB(true);
  EXPECT_EQ(Log(), (QStringList{"Lumetra: unable to update the menu bar menu.",
                                "Lumetra: unable to update the menu bar menu: no status item"}));
  EXPECT_EQ(window.mCalls, (QStringList{"RefreshDisplay 2", "RefreshDisplay 2"}));
}

TEST_F(CoreEngineTest, RebuildDuringARebuildBecomesOneDeferredRebuild) {
  InstallJson(kThreeDisplays);
  int nested = 0;
  StatusMenuItem::MenuBuilder = [&nested]() {
    // The menu is built while the rebuild is still running, so this call is nested. It is made on
    // the first build alone; otherwise each deferred rebuild would ask for another.
    if (nested++ == 0) CoreEngine::UpdateInternalDisplayDB(false);
    return std::make_shared<NativeMenu>();
  };
  CoreEngine::UpdateInternalDisplayDB(true);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
  EXPECT_TRUE(CoreEngine::IsRefreshPending());
  // One millisecond short of the delay nothing has run yet, which pins the delay exactly.
  clock->Advance(CoreEngine::kRefreshDelayMs - 1);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
  clock->Advance(1);
  // The nested call passed false, but the deferred rebuild builds the menu all the same.
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 2);
  EXPECT_FALSE(CoreEngine::IsRefreshPending());
}

TEST_F(CoreEngineTest, BurstOfRequestsEndsInOneRebuildAfterTheLast) {
  InstallJson(kThreeDisplays);
  // Each request restarts the delay. The requests are 50 ms apart, so this relies on a refresh
  // delay longer than 50 ms and on a longest wait that the burst doesn't reach.
  for (int i = 0; i < 10; ++i) {
    CoreEngine::RequestDisplayRefresh();
    clock->Advance(50);
  }
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 0);
  // The loop already advanced 50 ms after the last request, so that much of the delay is used up.
  // This stops 1 ms before the end.
  clock->Advance(CoreEngine::kRefreshDelayMs - 50 - 1);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 0);
  clock->Advance(1);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{1, 2, 3}));
  // The ten requests left no further rebuilds behind.
  clock->Advance(10000);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
}

// A cable that flaps for 3 s: the list is rebuilt while the storm lasts,
// never twice within the refresh delay, and ends on the last state; a change
// after it rebuilds again.
TEST_F(CoreEngineTest, AStormOfChangesRebuildsAtMostOnceADelayAndEndsOnTheLastState) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  // This object passes the machine's display notices on to the engine. Without it, plugging and
  // unplugging would not schedule anything.
  CoreEngine::xSystemEvents = std::make_unique<MyCGDisplayReconfigurationEventMBS>();
  // Notes the time of each rebuild, so the gaps between them can be checked afterwards.
  struct Rebuilds : DisplayEngineListener {
    void DisplayListRebuilt(bool) override { at.append(clock->NowMs()); }
    Scheduler::ManualClock* clock = nullptr;
    QList<qint64> at;
  } rebuilds;
  rebuilds.clock = clock;
  CoreEngine::AddListener(&rebuilds, DisplayEngineListener::Rank::Window);
  // 150 steps of 20 ms make 3000 ms. Even steps unplug display 12 and odd ones plug it in, so the
  // last step, 149, leaves it connected.
  for (int i = 0; i < 150; ++i) {
    if (i % 2)
      sim->Plug(12);
    else
      sim->Unplug(12);
    clock->Advance(20);
  }
  ASSERT_FALSE(rebuilds.at.isEmpty());
  // Changes 20 ms apart keep restarting the delay, so the upper limit on waiting is what makes a
  // rebuild happen during the storm. The gaps are then held between the delay and that limit.
  EXPECT_LE(rebuilds.at.first(), CoreEngine::kRefreshLongestMs);
  for (qsizetype i = 1; i < rebuilds.at.size(); ++i)
    EXPECT_GE(rebuilds.at[i] - rebuilds.at[i - 1], CoreEngine::kRefreshDelayMs) << i;
  for (qsizetype i = 1; i < rebuilds.at.size(); ++i)
    EXPECT_LE(rebuilds.at[i] - rebuilds.at[i - 1], CoreEngine::kRefreshLongestMs) << i;
  // One quiet delay lets the last pending rebuild run, and that one must see display 12 connected.
  clock->Advance(CoreEngine::kRefreshDelayMs);
  EXPECT_FALSE(CoreEngine::IsRefreshPending());
  EXPECT_EQ(Handles(), (QList<qint64>{11, 12, 13}));

  const qsizetype afterStorm = rebuilds.at.size();
  sim->Unplug(12);
  // After the storm a single change is back to the plain delay and gives exactly one rebuild.
  clock->Advance(CoreEngine::kRefreshDelayMs);
  EXPECT_EQ(rebuilds.at.size(), afterStorm + 1);
  EXPECT_EQ(Handles(), (QList<qint64>{11, 13}));
}

TEST_F(CoreEngineTest, NoticesBeforeAChangeAreIgnored) {
  InstallJson(kThreeDisplays);
  CoreEngine::xSystemEvents = std::make_unique<MyCGDisplayReconfigurationEventMBS>();
  // All three values have bit 0x1 set, which Core Graphics uses for the notice sent before a
  // change. The other bits don't matter: 0x3 is 0x1 with 0x2 and is ignored as well.
  for (qint64 flags : {0x1, 0x3, 0x11}) {
    sim->Notify(12, flags);
    EXPECT_FALSE(CoreEngine::IsRefreshPending()) << flags;
  }
  // None of these has bit 0x1, so each one schedules a refresh, even 0x0.
  for (qint64 flags : {0x2, 0x8, 0x20, 0x0}) {
    sim->Notify(12, flags);
    EXPECT_TRUE(CoreEngine::IsRefreshPending()) << flags;
    // Lets the refresh run, so that the next flag starts with nothing pending. That makes four
    // menu builds for four notices.
    clock->Advance(CoreEngine::kRefreshDelayMs);
  }
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 4);
}

TEST_F(CoreEngineTest, UnpluggingAMonitorRebuildsAfterItsNotices) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  CoreEngine::xSystemEvents = std::make_unique<MyCGDisplayReconfigurationEventMBS>();
  // No refresh is requested here; the notices that unplugging sends are enough.
  sim->Unplug(12);
  clock->Advance(CoreEngine::kRefreshDelayMs);
  EXPECT_EQ(Handles(), (QList<qint64>{11, 13}));
  // Released at shutdown: no more notices reach the engine.
  CoreEngine::Shutdown();
  EXPECT_EQ(sim->ListenerCount(), 0);
}

TEST_F(CoreEngineTest, ShutdownMakesTheEngineInert) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  // Leaves a refresh pending, to show that Shutdown cancels it.
  CoreEngine::RequestDisplayRefresh();
  CoreEngine::Shutdown();
  EXPECT_FALSE(CoreEngine::IsRefreshPending());
  sim->Unplug(11);
  // Each way into a rebuild is tried after shutdown. None may touch the list, so it still holds
  // three displays although 11 is unplugged, and no menu is built.
  CoreEngine::RequestDisplayRefresh();
  CoreEngine::UpdateInternalDisplayDB(true);
  CoreEngine::RefreshAfterDisplayChange();
  clock->Advance(1000);
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 0);
}

TEST_F(CoreEngineTest, SameDisplayRules) {
  struct Side {
    qint64 handle = 5;
    bool builtin = false;
    qint64 vendor = 0, model = 0, serial = 0;
    QString prefsKey;
  };
  struct Case {
    const char* name;
    Side first, second;
    bool same;
  };
  // If either side has a unique ID, the IDs alone decide, ignoring letter case, and the handle and
  // built-in flag are not looked at. If neither has one, the handles must be equal and nonzero and
  // the built-in flags equal. Vendor and model then count where both sides have a usable number:
  // 610 against 4294967295 is no mismatch, 610 against 611 is.
  const Case cases[] = {
      {"same unique ID, other handles",
       {1, false, 610, 412, 9, ""},
       {2, true, 610, 412, 9, ""},
       true},
      {"unique ID on one side only",
       {5, false, 610, 412, 9, ""},
       {5, false, 610, 412, 0, ""},
       false},
      {"preferences keys differing in case",
       {5, false, 0, 0, 0, "IOService:/A"},
       {6, false, 0, 0, 0, "ioservice:/a"},
       true},
      {"different preferences keys",
       {5, false, 0, 0, 0, "IOService:/A"},
       {5, false, 0, 0, 0, "IOService:/B"},
       false},
      {"no IDs, same fields", {5, false, 610, 412, 0, ""}, {5, false, 610, 412, 0, ""}, true},
      {"no IDs, invalid vendor not compared",
       {5, false, 610, 412, 0, ""},
       {5, false, 4294967295, 412, 0, ""},
       true},
      {"no IDs, zero model not compared",
       {5, false, 610, 0, 0, ""},
       {5, false, 610, 413, 0, ""},
       true},
      {"no IDs, vendors differ", {5, false, 610, 412, 0, ""}, {5, false, 611, 412, 0, ""}, false},
      {"no IDs, models differ", {5, false, 610, 412, 0, ""}, {5, false, 610, 413, 0, ""}, false},
      {"no IDs, handles differ", {5, false, 610, 412, 0, ""}, {6, false, 610, 412, 0, ""}, false},
      {"no IDs, built-in differs", {5, true, 610, 412, 0, ""}, {5, false, 610, 412, 0, ""}, false},
      {"no IDs, both handles 0", {0, false, 0, 0, 0, ""}, {0, false, 0, 0, 0, ""}, false},
  };
  const auto make = [](const Side& side) {
    auto display = std::make_shared<CGDisplayTQR>();
    display->Handle = side.handle;
    display->IsBuiltin = side.builtin;
    display->VendorNumber = side.vendor;
    display->ModelNumber = side.model;
    display->SerialNumber = side.serial;
    display->IODisplayPrefsKey = side.prefsKey;
    return display;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoreEngine::SameDisplay(make(c.first), make(c.second)), c.same);
    // The comparison must give the same answer with the sides swapped.
    EXPECT_EQ(CoreEngine::SameDisplay(make(c.second), make(c.first)), c.same);
  }
  // The default Side has handle 5, which would be enough to match another like it, so the null on
  // the other side is what makes this false.
  EXPECT_FALSE(CoreEngine::SameDisplay(nullptr, make({})));
  EXPECT_FALSE(CoreEngine::SameDisplay(make({}), nullptr));
}

TEST_F(CoreEngineTest, PositionBySessionNumber) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  // 0 stands for a display without a session number, so it must not find an entry.
  EXPECT_EQ(CoreEngine::ReturnArrayPosForDisplayUID(0), -1);
  // Numbers start at 1 and positions at 0, so in a fresh list number 3 is at position 2.
  EXPECT_EQ(CoreEngine::ReturnArrayPosForDisplayUID(3), 2);
  EXPECT_EQ(CoreEngine::ReturnArrayPosForDisplayUID(4), -1);
}

TEST_F(CoreEngineTest, ResolveReadsTheDisplayAfresh) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  const CGDisplayRef listed = CoreEngine::xConnectedDisplays[1];
  sim->SetCurrentMode(12, 0);
  // The result is a new object read from the machine, carrying the session number of the listed
  // one. The list itself keeps its old object.
  const CGDisplayRef resolved = CoreEngine::ResolveDisplay(listed);
  ASSERT_TRUE(resolved);
  EXPECT_NE(resolved, listed);
  EXPECT_EQ(resolved->UniqueUD, 2);
  EXPECT_EQ(resolved->Handle, 12);
  EXPECT_EQ(CoreEngine::xConnectedDisplays[1], listed);

  // A missing display is an ordinary outcome here: the result is null and nothing is logged.
  sim->Unplug(12);
  EXPECT_FALSE(CoreEngine::ResolveDisplay(listed));
  EXPECT_FALSE(CoreEngine::ResolveDisplay(nullptr));
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(CoreEngineTest, ResolveLogsFailuresAndGoesOn) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  // The failure is on display 11, while display 13 is the one looked for. A candidate that can't
  // be read is logged and passed over, and the target is still found.
  sim->FailRead(11, "Vendor", {1001, "flaky cable", true, 1});
  EXPECT_TRUE(CoreEngine::ResolveDisplay(CoreEngine::xConnectedDisplays[2]));
  EXPECT_EQ(Log(),
            QStringList{"Lumetra: unable to verify a display during confirmation: flaky cable"});

  GlobalMethods::ClearDebugLog();
  // A failed online check, unlike a failed display read, ends the whole search: the result is null
  // even though display 13 itself has no fault.
  sim->FailRead(11, "Online", {1001, "no answer", true, 1});
  EXPECT_FALSE(CoreEngine::ResolveDisplay(CoreEngine::xConnectedDisplays[2]));
  EXPECT_EQ(Log(), QStringList{"Lumetra: display confirmation target is unavailable: no answer"});
}

TEST_F(CoreEngineTest, WindowsFollowTheirDisplayAwayAndBack) {
  InstallJson(kThreeDisplays);
  CoreEngine::UpdateInternalDisplayDB(false);
  wndDetailedInformation information(CoreEngine::xConnectedDisplays[1]);
  wndResolutionDetails details(CoreEngine::xConnectedDisplays[1],
                               CoreEngine::xConnectedDisplays[1]->AvailableModes[0]);
  // A window without a display must be left alone by the rebuilds; its call list is checked at the
  // end.
  wndDetailedInformation empty;

  sim->Unplug(12);
  CoreEngine::UpdateInternalDisplayDB(false);
  EXPECT_EQ(information.mCalls, QStringList{"DisplayDisconnected"});
  EXPECT_TRUE(details.IsDisplayDisconnected());
  // The window drops its mode along with the display, and gets one again when the display returns.
  EXPECT_FALSE(details.Mode());

  sim->Plug(12);
  CoreEngine::UpdateInternalDisplayDB(false);
  // The returning monitor has the new session number 4, so the old number can't have linked it to
  // the window. Its vendor, model and serial still give the same unique ID.
  EXPECT_EQ(information.mCalls.last(), "RefreshDisplay 4");
  // The window takes over the very object in the engine's list, not a copy.
  EXPECT_EQ(information.myDisplay, CoreEngine::xConnectedDisplays[1]);
  EXPECT_FALSE(details.IsDisplayDisconnected());
  EXPECT_EQ(details.myDisplay, CoreEngine::xConnectedDisplays[1]);
  EXPECT_TRUE(details.Mode());
  EXPECT_TRUE(empty.mCalls.isEmpty());
}

TEST_F(CoreEngineTest, TwinMonitorsKeepNumbersOfTheirOwn) {
  Install("twin-monitors.json");
  CoreEngine::UpdateInternalDisplayDB(false);
  ASSERT_EQ(Handles(), (QList<qint64>{3, 4}));
  // The precondition of this test: the unique ID can't tell these two monitors apart, so their
  // handles have to.
  ASSERT_EQ(CoreEngine::xConnectedDisplays[0]->GetUniqueID(),
            CoreEngine::xConnectedDisplays[1]->GetUniqueID());
  EXPECT_EQ(SessionNumbers(), (QList<qint64>{1, 2}));
  wndDetailedInformation second(CoreEngine::xConnectedDisplays[1]);

  for (int round = 0; round < 3; ++round) {
    // The order becomes 4, 3, then 3, 4, then 4, 3. Matching by unique ID alone would take the
    // first twin it met and swap the numbers.
    sim->SetOrder(round % 2 ? QList<DisplayID>{3, 4} : QList<DisplayID>{4, 3});
    CoreEngine::UpdateInternalDisplayDB(false);
    const CGDisplayRef three =
        CoreEngine::xConnectedDisplays[CoreEngine::ReturnArrayPosForDisplayUID(1)];
    const CGDisplayRef four =
        CoreEngine::xConnectedDisplays[CoreEngine::ReturnArrayPosForDisplayUID(2)];
    EXPECT_EQ(three->Handle, 3);
    EXPECT_EQ(four->Handle, 4);
    // The menu action and the window reach the monitor they name.
    EXPECT_EQ(CoreEngine::ResolveDisplay(four)->Handle, 4);
    EXPECT_EQ(second.myDisplay->Handle, 4);
  }
  // Still 2 after three rebuilds, so neither twin was ever taken for a new display.
  EXPECT_EQ(CoreEngine::iTotalDisplays, 2);
}

TEST_F(CoreEngineTest, ShutdownRevertsConfirmationsFromTheLastWindowToTheFirst) {
  Install("laptop-4k-monitor.json");
  CoreEngine::UpdateInternalDisplayDB(false);
  const CGDisplayRef laptop = CoreEngine::xConnectedDisplays[0];
  const CGDisplayRef monitor = CoreEngine::xConnectedDisplays[1];
  // Taken before the new modes are applied, since these are what the confirmation windows go back
  // to.
  const CGDisplayModeRef laptopBefore = laptop->CurrentMode();
  const CGDisplayModeRef monitorBefore = monitor->CurrentMode();
  // ApplyDisplayMode returns 0 on success. Both changes must really be in force, or the reverts
  // below would prove nothing.
  ASSERT_EQ(CoreEngine::ApplyDisplayMode(laptop->xSourceDisplay, laptop->AvailableModes[1], false),
            0);
  ASSERT_EQ(
      CoreEngine::ApplyDisplayMode(monitor->xSourceDisplay, monitor->AvailableModes[9], false), 0);
  wndUnsafeResolution first(laptop, laptopBefore, laptop->AvailableModes[1]);
  // Opened between the two confirmations, to show that other windows are passed over and do not
  // disturb the order.
  wndDetailedInformation unrelated(laptop);
  wndUnsafeResolution second(monitor, monitorBefore, monitor->AvailableModes[9]);
  // Drops the steps recorded while applying the modes, so that what follows contains the reverts
  // alone.
  sim->ClearSteps();

  CoreEngine::Shutdown();
  EXPECT_TRUE(first.DecisionMade());
  EXPECT_TRUE(second.DecisionMade());
  // The laptop is back at mode 0 after having been set to 1, and the monitor at 2 after 9.
  EXPECT_TRUE(sim->CurrentMode(1) == sim->AllModes(1, {})->at(0));
  EXPECT_EQ(sim->CurrentModeIndex(2), 2);
  QList<DisplayID> configured;
  for (const SimulatedStep& step : sim->Steps()) {
    if (step.step == "Configure") configured.append(step.display);
    if (step.step == "Complete") {
      // The old modes are restored with the permanent option.
      EXPECT_EQ(step.option, DisplayTransaction::kPermanently);
    }
  }
  // The monitor's window was opened last, so display 2 is configured before display 1.
  EXPECT_EQ(configured, (QList<DisplayID>{2, 1}));
  // Changing modes during shutdown must not leave a refresh scheduled.
  EXPECT_FALSE(CoreEngine::IsRefreshPending());
}

}  // namespace
