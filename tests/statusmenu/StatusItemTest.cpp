/*
 * Follows the tray item and its menu from creation through opening, choosing an action and
 * removal, and then through display changes around an opening. The services are simulated and the
 * clock is moved by hand: a click or a key release only leaves a request, and the menu opens when
 * the clock advances. The whileOpen hook runs inside that advance, so its code acts while the menu
 * is up. The item, the current menu and the build count live in StatusMenuItem and the display
 * list in CoreEngine, both shared by the whole program. The tests therefore describe the machine
 * first and create the item after it.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "platform/activation/ApplicationActivation.h"
#include "platform/hotkey/HotKeyMBS.h"
#include "statusmenu/StatusMenuTestSupport.h"
#include "statusmenu/TesmerHotKeyTQR.h"

namespace {

// A single display with a single mode gives the menu one predictable title, made of the name and
// the size.
constexpr const char* kOneDisplay = R"({"displays": [
  {"id": 11, "serial": 101, "screenName": "Office Monitor",
   "modes": [{"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1}]}]})";

class StatusItemTest : public StatusMenuTest {
 protected:
  // The item is found by the titles on the way to it, so these have to follow the name and size in
  // kOneDisplay.
  CocoaAppMenuItemRef CopyItem(const NativeMenuRef& menu) {
    return Find(menu, {"Office Monitor · 1920 × 1080", "Copy Display Information"});
  }
  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(StatusItemTest, CreationConfiguresTheItemOnceAndLeavesTheMenuToItsFirstOpening) {
  Machine(kOneDisplay);
  // An empty text means success; on failure the same call returns the message for the user.
  ASSERT_EQ(StatusMenuItem::CreateStatusItem(), QString());
  EXPECT_TRUE(StatusMenuItem::IsReady());
  EXPECT_EQ(statusBar->toolTip, "Lumetra");
  ASSERT_TRUE(statusBar->image);
  EXPECT_EQ(statusBar->image->symbolName, "display");
  EXPECT_EQ(statusBar->image->size, QSizeF(18, 18));
  EXPECT_TRUE(statusBar->image->isTemplate);
  EXPECT_TRUE(statusBar->shownMenus.isEmpty());

  EXPECT_FALSE(StatusMenuItem::mCurrentMenu);

  const MyCocoaStatusItemRef item = StatusMenuItem::eStatusItem;
  // The second call reports success but keeps the item. The list of calls below covers both and
  // holds one creation and one configuration.
  EXPECT_EQ(StatusMenuItem::CreateStatusItem(), QString());
  EXPECT_EQ(StatusMenuItem::eStatusItem, item);
  EXPECT_EQ(statusBar->calls, (QStringList{"CreateItem", "Configure"}));
}

// The failures come at successive stages: no tray at all, an item refused, and an item made but
// not configured. The first two are told by the returned message alone; the third is an error and
// is logged as well.
TEST_F(StatusItemTest, CreationFailuresGiveTheMessageAndLeaveNothing) {
  Machine(kOneDisplay);
  statusBar->available = false;
  EXPECT_EQ(StatusMenuItem::CreateStatusItem(), StatusMenuItem::kNoTrayMessage);
  EXPECT_FALSE(StatusMenuItem::eStatusItem);

  statusBar->available = true;
  statusBar->refuseItem = true;
  EXPECT_EQ(StatusMenuItem::CreateStatusItem(),
            "Lumetra could not create its system tray icon. Please restart the app.");
  EXPECT_FALSE(StatusMenuItem::eStatusItem);
  EXPECT_TRUE(Log().isEmpty());

  // An error on the way is logged, and the item made is taken away again.
  statusBar->refuseItem = false;
  statusBar->failConfigure = "tray busy";
  EXPECT_EQ(StatusMenuItem::CreateStatusItem(),
            "Lumetra could not create its system tray icon. Please restart the app.");
  EXPECT_EQ(Log(), QStringList{"Lumetra menu creation failed: tray busy"});
  EXPECT_FALSE(StatusMenuItem::eStatusItem);
  // Configuring fails after the item has been made, so this would still be true if creation did
  // not undo its earlier step.
  EXPECT_FALSE(statusBar->hasItem);
  EXPECT_FALSE(StatusMenuItem::DefaultIcon);
}

TEST_F(StatusItemTest, ItemWithoutAnIconIsMadeAgain) {
  Machine(kOneDisplay);
  // An item object without an icon is present but not usable, so a check for null alone would take
  // it for a finished one.
  StatusMenuItem::eStatusItem = std::make_shared<MyCocoaStatusItemMBS>();
  // Holding the old object keeps its address in use, so the new item cannot land there and look
  // the same.
  const MyCocoaStatusItemRef stale = StatusMenuItem::eStatusItem;
  EXPECT_EQ(StatusMenuItem::CreateStatusItem(), QString());
  EXPECT_NE(StatusMenuItem::eStatusItem, stale);
  EXPECT_TRUE(StatusMenuItem::IsReady());
}

TEST_F(StatusItemTest, ClickAndHotKeyInOneMillisecondOpenOneMenu) {
  Machine(kOneDisplay);
  CreateStatusItem();
  // The hot key is ignored until start-up counts as handled, and its request is needed below.
  Startup::ApplicationStartupHandled = true;
  TesmerHotKeyTQR hotKey(HotKeyMBS::KeyCodeForText("K"), 0xB00, false);
  auto& keys = static_cast<SimulatedHotKeyService&>(Platform::hotKeys());
  // The simulated service is given its own key code and modifiers, which must name the combination
  // registered above, or the presses would not reach the hot key.
  const int ctrlAltShift = HotKeyService::Control | HotKeyService::Alt | HotKeyService::Shift;

  // Two clicks and a key release arrive while the clock stands still, and together they may lead
  // to one opening only.
  statusBar->Click();
  keys.Press(0x6b, ctrlAltShift);
  keys.Release(0x6b, ctrlAltShift);
  statusBar->Click();
  EXPECT_TRUE(StatusMenuItem::eStatusItem->mPopupRequested);
  EXPECT_TRUE(statusBar->shownMenus.isEmpty());
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  // Built afresh for the opening.
  EXPECT_EQ(statusBar->shownMenus[0], StatusMenuItem::mCurrentMenu);
  EXPECT_FALSE(StatusMenuItem::eStatusItem->mPopupRequested);
  EXPECT_FALSE(StatusMenuItem::eStatusItem->IsTracking);
  // The extra time would bring out a second opening that was merely waiting behind the first.
  clock->Advance(100);
  EXPECT_EQ(statusBar->shownMenus.size(), 1);

  // While open, requests are ignored; after it, the next click opens again.
  statusBar->whileOpen = [&](const NativeMenuRef&) {
    EXPECT_TRUE(StatusMenuItem::eStatusItem->IsTracking);
    statusBar->Click();
    EXPECT_FALSE(StatusMenuItem::eStatusItem->mPopupRequested);
  };
  statusBar->Click();
  clock->Advance(1);
  statusBar->whileOpen = nullptr;
  // The click made while the menu was open must not be caught up on now, so the count stays at
  // two.
  clock->Advance(10);
  EXPECT_EQ(statusBar->shownMenus.size(), 2);
}

TEST_F(StatusItemTest, CancelledRequestOpensNothingAndALaterOneOpens) {
  Machine(kOneDisplay);
  CreateStatusItem();
  statusBar->Click();
  // Withdraws the request before the clock has moved. The click further down shows that cancelling
  // does not block later requests.
  StatusMenuItem::eStatusItem->CancelMenuRequests();
  clock->Advance(10);
  EXPECT_TRUE(statusBar->shownMenus.isEmpty());
  statusBar->Click();
  clock->Advance(1);
  EXPECT_EQ(statusBar->shownMenus.size(), 1);
}

TEST_F(StatusItemTest, HotKeyOpensTheMenuOnReleaseOnceStartUpIsHandled) {
  Machine(kOneDisplay);
  CreateStatusItem();
  auto activation = std::make_unique<SimulatedApplicationActivation>();
  // Ownership passes to the platform in the next line, so this plain pointer is kept for reading
  // the calls. It is valid until the service is replaced at the end of the test.
  SimulatedApplicationActivation* activations = activation.get();
  Platform::SetActivation(std::move(activation));
  TesmerHotKeyTQR hotKey(HotKeyMBS::KeyCodeForText("K"), 0xB00, false);
  auto& keys = static_cast<SimulatedHotKeyService&>(Platform::hotKeys());
  const int ctrlAltShift = HotKeyService::Control | HotKeyService::Alt | HotKeyService::Shift;

  // Before start-up has finished: nothing, not even activation.
  keys.Press(0x6b, ctrlAltShift);
  keys.Release(0x6b, ctrlAltShift);
  clock->Advance(10);
  EXPECT_TRUE(statusBar->shownMenus.isEmpty());
  EXPECT_TRUE(activations->calls.isEmpty());

  Startup::ApplicationStartupHandled = true;
  keys.Press(0x6b, ctrlAltShift);
  // Holding the key opens nothing however long it lasts; the opening belongs to the release.
  clock->Advance(10);
  EXPECT_TRUE(statusBar->shownMenus.isEmpty());
  keys.Release(0x6b, ctrlAltShift);
  // The application is activated during the release itself, while the menu waits for the clock to
  // move.
  EXPECT_EQ(activations->calls, QStringList{"ActivateIgnoringOtherApps"});
  clock->Advance(1);
  EXPECT_EQ(statusBar->shownMenus.size(), 1);

  // Without a status item the key does nothing.
  StatusMenuItem::RemoveMenu();
  keys.Release(0x6b, ctrlAltShift);
  clock->Advance(10);
  EXPECT_EQ(statusBar->shownMenus.size(), 1);
  Platform::SetActivation(std::make_unique<SimulatedApplicationActivation>());
}

TEST_F(StatusItemTest, ChosenActionWaitsForTheMenuToClose) {
  Machine(kOneDisplay);
  CreateStatusItem();
  // The clipboard belongs to the whole process, so text left by another test has to go before an
  // empty one can prove anything.
  QGuiApplication::clipboard()->clear();
  statusBar->whileOpen = [&](const NativeMenuRef& menu) {
    statusBar->Choose(CopyItem(menu));
    // The clock moves while the menu is still up. An action held back only by a delay would have
    // run by now, and the clipboard would no longer be empty.
    clock->Advance(50);
    EXPECT_EQ(Clipboard(), "");
  };
  statusBar->Click();
  clock->Advance(1);
  statusBar->whileOpen = nullptr;
  clock->Advance(20);
  EXPECT_EQ(Clipboard(), "Office Monitor\n1920 × 1080 · Millions (24 bit) · 60 Hz\nMain display");
}

TEST_F(StatusItemTest, ItemsWithoutActionOrDisplayQueueNothing) {
  Machine(kOneDisplay);
  CreateStatusItem();
  // A group entry and a display action that lost its session number.
  Find(StatusMenuItem::mCurrentMenu, {"Office Monitor · 1920 × 1080"})->Action();
  CocoaAppMenuItemTQ stale;
  stale.tag = 3;
  stale.Action();
  // Neither item may leave a call waiting. The one log line belongs to the second: an entry that
  // merely opens a group is ordinary, while a display action that cannot be tied to its display is
  // reported.
  EXPECT_FALSE(Scheduler::IsCallPending(StatusMenuItem::DispatchActionKey()));
  EXPECT_EQ(Log(), QStringList{"Ignored a stale Lumetra menu action."});
}

TEST_F(StatusItemTest, RemovingWhileOpenClosesTheMenuAndDropsTheChosenAction) {
  Machine(kOneDisplay);
  CreateStatusItem();
  QGuiApplication::clipboard()->clear();
  statusBar->whileOpen = [&](const NativeMenuRef& menu) {
    statusBar->Choose(CopyItem(menu));
    // Removal comes from inside the opening, with an action already chosen, so the opening has to
    // finish after its item and menu are gone.
    StatusMenuItem::RemoveMenu();
  };
  statusBar->Click();
  clock->Advance(1);
  // Leaves the chosen action ample time to run, so an empty clipboard means it was dropped and not
  // just late.
  clock->Advance(100);
  EXPECT_EQ(Clipboard(), "");
  EXPECT_TRUE(statusBar->calls.contains("CancelTracking"));
  EXPECT_FALSE(statusBar->hasItem);
  EXPECT_FALSE(StatusMenuItem::eStatusItem);
  EXPECT_FALSE(StatusMenuItem::mCurrentMenu);
  EXPECT_TRUE(StatusMenuItem::sSpecificResMenuTags.isEmpty());
  EXPECT_TRUE(StatusMenuItem::mSavedMenuRefs.isEmpty());
  EXPECT_FALSE(StatusMenuItem::DefaultIcon);
  // Twice is harmless.
  StatusMenuItem::RemoveMenu();
}

TEST_F(StatusItemTest, CleanupFailuresAreLoggedAndTheModuleStillEmptied) {
  Machine(kOneDisplay);
  CreateStatusItem();
  // Both steps of the removal are made to fail. The second log line shows that a menu that cannot
  // be dismissed does not keep the tray item from being closed.
  statusBar->failCancel = "menu stuck";
  statusBar->failClose = "tray gone";
  statusBar->whileOpen = [&](const NativeMenuRef&) { StatusMenuItem::RemoveMenu(); };
  statusBar->Click();
  clock->Advance(1);
  EXPECT_EQ(Log(), (QStringList{"Lumetra could not dismiss its menu during cleanup: menu stuck",
                                "Lumetra menu bar cleanup failed: tray gone"}));
  EXPECT_FALSE(StatusMenuItem::eStatusItem);
}

TEST_F(StatusItemTest, MenuThatCannotBeShownIsLoggedAndTheNextClickTriesAgain) {
  Machine(kOneDisplay);
  CreateStatusItem();
  statusBar->failPopUp = "no pointer grab";
  statusBar->Click();
  clock->Advance(1);
  EXPECT_EQ(Log(), QStringList{"Lumetra could not open its menu: no pointer grab"});
  // Requests are ignored while this is set, so a failed opening that left it on would block the
  // next click.
  EXPECT_FALSE(StatusMenuItem::eStatusItem->IsTracking);
  // The failure is not taken back here, yet this click succeeds: it is used up by one attempt.
  statusBar->Click();
  clock->Advance(1);
  EXPECT_EQ(statusBar->shownMenus.size(), 1);
}

TEST_F(StatusItemTest, TrayThatGoesAwayGivesNoMenuUntilItIsBack) {
  Machine(kOneDisplay);
  CreateStatusItem();
  const NativeMenuRef before = StatusMenuItem::mCurrentMenu;
  statusBar->available = false;
  EXPECT_FALSE(StatusMenuItem::CreateCocoaVersion());
  statusBar->Click();
  clock->Advance(1);
  EXPECT_TRUE(statusBar->shownMenus.isEmpty());
  // A build refused for want of a tray keeps the earlier menu and does not put null in its place.
  EXPECT_EQ(StatusMenuItem::mCurrentMenu, before);

  statusBar->available = true;
  statusBar->Click();
  clock->Advance(1);
  // One menu, not two: the click made without a tray is lost and does not open anything later.
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  EXPECT_NE(statusBar->shownMenus[0], before);
}

}  // namespace

namespace {

// The two modes differ in size, so the display's title tells which one is current: mode 0 gives
// 1920 × 1080 and mode 1 gives 1680 × 1050.
constexpr const char* kTwoModes = R"({"displays": [
  {"id": 11, "serial": 101, "screenName": "Office Monitor", "currentMode": 0, "modes": [
    {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1},
    {"width": 1680, "height": 1050, "refreshRate": 60, "ioFlags": "0x3", "modeId": 2}]}]})";

class StatusMenuStormTest : public StatusItemTest {
 protected:
  // These tests need changes of the simulated display to reach the display list, so the listener
  // and the source of its events are added once the machine and the item exist.
  void SetUp() override {
    StatusItemTest::SetUp();
    Machine(kTwoModes);
    CreateStatusItem();
    StatusMenuItem::ListenToDisplayEngine();
    CoreEngine::xSystemEvents = std::make_unique<MyCGDisplayReconfigurationEventMBS>();
  }
  // A mode change every 20 ms for 3 s, ending on the second mode.
  void Storm() {
    // 150 rounds of 20 ms make 3000 ms. The last i is 149, and 149 % 2 is 1, so the count has to
    // stay even for the storm to end on the second mode.
    for (int i = 0; i < 150; ++i) {
      sim->SetCurrentMode(11, i % 2);
      clock->Advance(20);
    }
  }
  static QString DisplayTitle(const NativeMenuRef& menu) {
    // A missing or empty menu gives an empty text, so a test fails on the comparison and does not
    // crash.
    return menu && !menu->items.isEmpty() ? menu->items[0]->title : QString();
  }
};

}  // namespace

// The open menu is not rebuilt under the user, while the display list
// follows the storm; the next opening shows the last state.
TEST_F(StatusMenuStormTest, AMenuOpenDuringAStormStaysAsShownAndTheNextOpeningShowsTheLastState) {
  // Keeps the old display object alive, so that a rebuilt one cannot reuse its address and pass
  // for the same.
  const CGDisplayRef listed = CoreEngine::xConnectedDisplays.first();
  statusBar->whileOpen = [&](const NativeMenuRef& open) {
    const int builds = StatusMenuItem::iMenuBuilds;
    // This advances the clock from within the opening, so all three seconds pass before the outer
    // advance of 1 ms returns.
    Storm();
    EXPECT_EQ(StatusMenuItem::iMenuBuilds, builds);
    EXPECT_EQ(StatusMenuItem::mCurrentMenu, open);
    EXPECT_EQ(DisplayTitle(open), "Office Monitor · 1920 × 1080");
    // The list itself was rebuilt meanwhile.
    EXPECT_NE(CoreEngine::xConnectedDisplays.first(), listed);
  };
  statusBar->Click();
  clock->Advance(1);
  statusBar->whileOpen = nullptr;
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  // Gives a refresh still waiting after the storm's last change time to reach the list, from which
  // the next menu is built.
  clock->Advance(CoreEngine::kRefreshLongestMs);
  statusBar->Click();
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 2);
  EXPECT_EQ(DisplayTitle(statusBar->shownMenus[1]), "Office Monitor · 1680 × 1050");
}

// A rebuild of the list between a click and its opening leaves the menu to
// the opening: it is built once, from the new list.
TEST_F(StatusMenuStormTest, ARebuildWhileTheMenuIsBeingOpenedLeavesTheBuildToTheOpening) {
  // Changing the mode before the click gives the rebuild below something new to pick up, which the
  // title at the end then shows.
  sim->SetCurrentMode(11, 1);
  statusBar->Click();
  // Taken after the click, so that the comparisons below count only what the rebuild and the
  // opening do.
  const int builds = StatusMenuItem::iMenuBuilds;
  // A menu built here would be thrown away a millisecond later, as the opening builds its own; the
  // count may therefore rise by one in all.
  CoreEngine::UpdateInternalDisplayDB(true);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, builds);
  clock->Advance(1);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, builds + 1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  EXPECT_EQ(DisplayTitle(statusBar->shownMenus[0]), "Office Monitor · 1680 × 1050");
}
