/*
 * Drives the settings window on a test bed whose platform, clock, workspace and permission answers
 * are fakes, and checks what it shows against what it stores. Tests open the window through the
 * fixture, act on its controls or on the fakes, then compare the controls, the preferences and the
 * fakes' counters. Pane changes go through a replaced resize hook, which records them and finishes
 * at once. Finder permission is answered by a worker, so those tests hold, release and finish the
 * answers in a set order to see the state in between.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "app/AppTestBed.h"
#include "app/CoreWhiteLabel.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "app/Startup.h"
#include "app/SystemFonts.h"
#include "base/Dictionary.h"
#include "display/DesktopLayoutManager.h"
#include "display/FinderPermissionTestSupport.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/workspace/Workspace.h"
#include "statusmenu/StatusMenuItem.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/TextFit.h"
#include "ui/windows/LoginItemController.h"
#include "ui/windows/PrefsPanes.h"
#include "ui/windows/settings/ccDebugSettings.h"
#include "ui/windows/wndPreferences.h"

namespace {

// The content heights the window takes on the Updates and Debug pages. The test of the Updates
// pane also holds the two panes themselves to them, so a redesigned pane needs its number changed
// here.
constexpr int kUpdatesHeight = 215;
constexpr int kDebugHeight = 441;

class wndPreferencesTest : public AppTestBed {
 protected:
  void SetUp() override {
    AppTestBed::SetUp();
    Seed("ShowFirstLaunchv2", PlistValue::NewBoolean(true));
    app->Opening();
    FinishPermissionRequests();
    // Emptied after the start, so that a later look at the log finds what the test's own window
    // wrote.
    GlobalMethods::ClearDebugLog();
    // The hook is shared by all settings windows, so the real one is kept here and put back in
    // TearDown. Left in place, the lambda would go on using this fixture after its end.
    savedResize = wndPreferences::smoothResize();
    // The animation, recorded: the page shown meanwhile and the height asked.
    wndPreferences::smoothResize() = [this](wndPreferences& window, int width, int height,
                                            std::function<void()> done) {
      resizes << QStringLiteral("page %1 to %2x%3")
                     .arg(window.panMain->currentIndex())
                     .arg(width)
                     .arg(height);
      // The height is set and done() is called before returning, so the pane change is complete
      // when the click that caused it returns and tests can check it on the next line.
      window.SetContentHeight(height);
      done();
    };
  }
  void TearDown() override {
    wndPreferences::smoothResize() = savedResize;
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }

  // Shows the window and lets permission requests finish before handing it over, so a test starts
  // from a settled state. A test that holds the answers back has to show the window itself
  // instead.
  wndPreferences* Open() {
    CoreWhiteLabel::ShowPreferencesWindow();
    FinishPermissionRequests();
    return Windowing::FirstOpenWindow<wndPreferences>();
  }
  // Replaces the whole stored window state with these two entries, so it must run before Open for
  // the new window to read it. Toolbar size and visibility are left out.
  void SaveState(int lastPanel, int viewMode = 1) {
    const DictionaryRef state = NewDictionary();
    state->SetValue(QStringLiteral("LastPanel"), lastPanel);
    state->SetValue(QStringLiteral("ToolbarViewMode"), viewMode);
    CorePreferences::SetPrefsDictionaryValue("WindowPreferences", state);
  }
  DictionaryRef SavedState() {
    return CorePreferences::GetPrefsDictionaryValue("WindowPreferences");
  }
  // A preference that was never written reads as false, so a false here does not prove that a
  // value was stored.
  bool Bool(const char* key) { return CorePreferences::GetPrefsBoolValue(key, {}, false); }
  // The toolbar's items in the order shown, spaces included.
  static QStringList Items(const wndPreferences& w) {
    return w.xToolbar->xMacToolbar ? w.xToolbar->xMacToolbar->toolbarDefaultItemIdentifiers()
                                   : QStringList();
  }
  // Adds the flexible space at either end that centres the buttons: two panes give a list of four
  // identifiers.
  static QStringList Panes(QStringList buttons) {
    buttons.prepend(NSToolbarFlexibleSpaceItemIdentifier);
    buttons.append(NSToolbarFlexibleSpaceItemIdentifier);
    return buttons;
  }
  static QString Selected(const wndPreferences& w) {
    return w.xToolbar->xMacToolbar ? w.xToolbar->xMacToolbar->SelectedItemIdentifier() : "none";
  }
  // The toolbar the window shows, not only its flag.
  static bool ToolbarShown(const wndPreferences& w) {
    const QToolBar* bar = w.xToolbar->xMacToolbar ? w.xToolbar->xMacToolbar->Widget() : nullptr;
    return bar && !bar->isHidden() && w.xToolbar->Visible();
  }
  // The places the layout gives the rows, from the separator down, and the
  // pane's height.
  static QList<int> Rows(const wndPreferences& w) {
    return {w.sepStartup->y(),           w.chkRememberDesktopIconPositions->y(),
            w.lblIconPositionsHelp->y(), w.btnFinderPermission->y(),
            w.chkDisplayUnsafe->y(),     w.lblUnsafeHelp->y(),
            w.GeneralPaneHeight()};
  }

  wndPreferences::SmoothResize savedResize;
  QStringList resizes;
};

TEST_F(wndPreferencesTest, TheFirstOpeningShowsGeneralWithTwoButtonsAndThePanesHeight) {
  wndPreferences* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "General");
  EXPECT_EQ(window->panMain->currentIndex(), 0);
  EXPECT_EQ(Items(*window), Panes({"btnGeneral", "btnSoftwareUpdate"}));
  // The selectable items are the buttons alone, without the spaces that the default items include.
  EXPECT_EQ(window->xToolbar->xMacToolbar->toolbarSelectableItemIdentifiers(),
            (QStringList{"btnGeneral", "btnSoftwareUpdate"}));
  EXPECT_EQ(Selected(*window), "btnGeneral");
  EXPECT_TRUE(ToolbarShown(*window));
  EXPECT_EQ(window->xToolbar->ViewMode(), 1);
  EXPECT_EQ(window->xToolbar->ViewSize(), 1);
  EXPECT_EQ(window->ContentHeight(), window->GeneralPaneHeight());
  EXPECT_EQ(window->width(), 481);
  EXPECT_FALSE(window->IncludeInWindowMenu);
  // Hand-placed labels fit their text: the window's own check logs nothing.
  for (const QString& line : GlobalMethods::DebugLog())
    EXPECT_FALSE(line.startsWith("Invalid Control Height")) << line.toStdString();

  // Showing it a second time must bring back the same window, not add one.
  CoreWhiteLabel::ShowPreferencesWindow();
  EXPECT_EQ(OpenWindows<wndPreferences>(), 1);
}

TEST_F(wndPreferencesTest, TheLayoutMovesTheRowsBelowTheOptionalRows) {
  wndPreferences* window = Open();
  // The help lines in the small system font, as large as designed: their
  // text fits at the default font.
  for (const QLabel* help :
       {window->lblHasInstalledLoginItem, window->lblIconPositionsHelp, window->lblUnsafeHelp})
    EXPECT_EQ(help->font(), SystemFonts::Small()) << help->objectName().toStdString();
  EXPECT_EQ(window->lblIconPositionsHelp->size(), QSize(421, 14));
  EXPECT_EQ(window->lblUnsafeHelp->size(), QSize(421, 42));
  // The approval row moves everything from the separator down by 52: 56 becomes 108 and the pane's
  // height 214 becomes 266. The Finder button leaves its own place alone and moves what follows by
  // 30: 128 becomes 158 and 214 becomes 244. With both, the unsafe box lands at 128 + 52 + 30 =
  // 210 and the height is 296.
  struct Row {
    bool approval;
    bool finder;
    QList<int> rows;
  } rows[] = {
      {false, false, {56, 72, 96, 118, 128, 152, 214}},
      {false, true, {56, 72, 96, 118, 158, 182, 244}},
      {true, false, {108, 124, 148, 170, 180, 204, 266}},
      {true, true, {108, 124, 148, 170, 210, 234, 296}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.approval << row.finder);
    // Just the two buttons are switched here, so the layout has to go by their hidden flags. The
    // label beside the approval button is not touched.
    window->btnLoginApproval->setHidden(!row.approval);
    window->btnFinderPermission->setHidden(!row.finder);
    window->LayoutGeneral();
    EXPECT_EQ(Rows(*window), row.rows);
    // The login mark sits above the optional rows and keeps its place in all four cases.
    EXPECT_EQ(window->cvsLoginInstalled->pos(), QPoint(274, 22));
  }
}

// A help line laid out again takes the height its text needs now: a new
// text, a larger font or a narrower line, and back to its design.
TEST_F(wndPreferencesTest, AHelpLineLaidOutAgainFollowsItsTextFontAndWidth) {
  wndPreferences* window = Open();
  QLabel* help = window->lblIconPositionsHelp;
  const QString designedText = help->text();
  const QFont designedFont = help->font();
  QFont larger = designedFont;
  larger.setPointSizeF(designedFont.pointSizeF() * 2);
  const QString longer = designedText + " " + designedText + " " + designedText;
  // Each change is followed by a return to the design, so a line that grows but never shrinks
  // again fails on the next row.
  struct Change {
    const char* what;
    QString text;
    QFont font;
    int width;
    bool grows;
  } changes[] = {
      {"longer text", longer, designedFont, 421, true},
      {"designed", designedText, designedFont, 421, false},
      {"larger font", designedText, larger, 421, true},
      {"designed", designedText, designedFont, 421, false},
      {"narrower", designedText, designedFont, 120, true},
      {"designed", designedText, designedFont, 421, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    help->setText(change.text);
    help->setFont(change.font);
    // The width is changed but the height is left as the last round made it, so the layout has to
    // work out the new one itself.
    help->resize(change.width, help->height());
    window->LayoutGeneral();
    // 14 is the designed height and acts as the lower limit: text needing less keeps 14, text
    // needing more gets what it needs.
    EXPECT_EQ(help->height(), std::max(14, Windowing::TextNeeds(help).height()));
    EXPECT_EQ(help->height() > 14, change.grows);
  }
}

TEST_F(wndPreferencesTest, TheSavedPaneOpensWithinRangeAndOnlyWithItsButton) {
  // Saved 7 with debugging comes down to 2, the last pane, and -3 comes up to 0. Without debugging
  // the Debug pane has no button, so both 2 and 7 end on General.
  struct Row {
    int saved;
    bool debugging;
    int shown;
    const char* title;
    int height;  // 0: the General pane's
  } rows[] = {
      {0, false, 0, "General", 0}, {1, false, 1, "Updates", kUpdatesHeight},
      {2, false, 0, "General", 0}, {7, true, 2, "Debug", kDebugHeight},
      {7, false, 0, "General", 0}, {-3, true, 0, "General", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.saved);
    // Set before opening, because the toolbar's buttons and the pane to show are settled while the
    // window opens.
    Startup::CachedDebugMode = row.debugging;
    SaveState(row.saved);
    wndPreferences* window = Open();
    EXPECT_EQ(window->panMain->currentIndex(), row.shown);
    EXPECT_EQ(window->windowTitle(), row.title);
    EXPECT_EQ(Items(*window).contains("btnDebug"), row.debugging);
    EXPECT_EQ(window->ContentHeight(), row.height ? row.height : window->GeneralPaneHeight());
    window->close();
    // Closing on General leaves the pane out.
    const QVariant stored = SavedState()->Lookup(QStringLiteral("LastPanel"), QVariant());
    // A missing entry counts as 0, which is General. The value stored is the pane shown, not the
    // one asked for: after a saved 7 with debugging it is 2.
    EXPECT_EQ(stored.isValid() ? stored.toInt() : 0, row.shown);
  }
  // Opening straight on a pane, whatever its height, goes past the animation.
  EXPECT_TRUE(resizes.isEmpty());
}

TEST_F(wndPreferencesTest, ToolbarClicksSwitchPanesAnimatingOnlyWhenTheHeightChanges) {
  Startup::CachedDebugMode = true;
  wndPreferences* window = Open();
  // A click on the shown button, borderless as the application sets it.
  const NSToolbarItemRef updates =
      window->xToolbar->xMacToolbar->itemForItemIdentifier("btnSoftwareUpdate", false);
  ASSERT_TRUE(updates && updates->ShownAction());
  EXPECT_FALSE(updates->Bordered());
  updates->ShownAction()->trigger();
  // While the height changes the stack stands on page 3, which is none of the three panes; the
  // chosen page 1 follows it, as the check below shows.
  EXPECT_EQ(resizes, QStringList{"page 3 to 481x215"});
  EXPECT_EQ(window->windowTitle(), "Updates");
  EXPECT_EQ(Selected(*window), "btnSoftwareUpdate");
  EXPECT_EQ(window->panMain->currentIndex(), 1);

  resizes.clear();
  // Neither the pane already showing nor an unknown identifier resizes or switches anything, and
  // the two calls together give one beep.
  window->xToolbar_Action("btnSoftwareUpdate");
  window->xToolbar_Action("btnUnknown");
  EXPECT_TRUE(resizes.isEmpty());
  EXPECT_EQ(window->panMain->currentIndex(), 1);
  EXPECT_EQ(workspace->beeps, 1);

  // The appearance changes while Debug shows: the toolbar is rebuilt with
  // all three buttons, Debug stays chosen, the height stays, unanimated.
  window->xToolbar_Action("btnDebug");
  // Going from Updates at 215 to Debug at 441 was animated, so that entry is dropped before the
  // rebuild is watched.
  resizes.clear();
  // At an opening this flag being off leaves the Debug button out. The rebuild has to keep it all
  // the same, or the pane showing would have no button.
  Startup::CachedDebugMode = false;
  window->RefreshAppearance();
  EXPECT_EQ(Items(*window), Panes({"btnGeneral", "btnSoftwareUpdate", "btnDebug"}));
  EXPECT_EQ(Selected(*window), "btnDebug");
  EXPECT_EQ(window->ContentHeight(), kDebugHeight);
  EXPECT_TRUE(resizes.isEmpty());
}

TEST_F(wndPreferencesTest, TheToolbarsViewIsKeptAndAHiddenToolbarShowsAgain) {
  wndPreferences* window = Open();
  // Mode and size both start at 1, so the 2s found after closing come from these two commands.
  EXPECT_TRUE(window->HandleMenuItem("ToolbarViewIcons"));
  EXPECT_TRUE(window->HandleMenuItem("ToolbarViewSmall"));
  EXPECT_TRUE(window->HandleMenuItem("ViewHideShowToolbar"));
  EXPECT_FALSE(ToolbarShown(*window));
  window->close();
  const DictionaryRef saved = SavedState();
  EXPECT_EQ(saved->Lookup(QStringLiteral("ToolbarViewMode"), QVariant()).toInt(), 2);
  EXPECT_EQ(saved->Lookup(QStringLiteral("ToolbarViewSize"), QVariant()).toInt(), 2);
  // The hidden state is stored, yet the next window shows its toolbar: mode and size are restored
  // and visibility is not.
  EXPECT_FALSE(saved->Lookup(QStringLiteral("ToolbarVisible"), QVariant()).toBool());

  window = Open();
  EXPECT_EQ(window->xToolbar->ViewMode(), 2);
  EXPECT_EQ(window->xToolbar->ViewSize(), 2);
  EXPECT_TRUE(ToolbarShown(*window));
  // The View menu shows the restored toolbar.
  app->MenuBar().Prepare();
  // The menu is prepared first and then the window is told that it was selected, so that the texts
  // and ticks read below are those of this window.
  window->Event_MenuBarSelected();
  EXPECT_EQ(ViewHideShowToolbar()->Text(), "Hide Toolbar");
  EXPECT_TRUE(ToolbarViewIcons()->isChecked());
  EXPECT_FALSE(ToolbarViewIconsText()->isChecked());
  EXPECT_TRUE(ToolbarViewSmall()->isChecked());
  EXPECT_FALSE(ViewCustomizeToolbar()->Enabled());
}

TEST_F(wndPreferencesTest, TheLoginRowShowsTheSystemsStateAndCorrectsTheWish) {
  // A readable status overrules the stored wish: 1 and 2 set it, 0 and 3 clear it. An unreadable
  // one leaves the wish alone and the box shows the wish. The yes mark needs status 1, so an item
  // awaiting approval is ticked but not marked, and gets the approval row instead.
  struct Row {
    const char* what;
    int status;  // -1: unreadable
    bool wish;
    bool ticked;
    bool yesMark;
    bool approvalRow;
    bool wishAfter;
  } rows[] = {
      {"enabled", 1, false, true, true, false, true},
      {"awaiting approval", 2, false, true, false, true, true},
      {"removed by the user", 0, true, false, false, false, false},
      {"not found", 3, true, false, false, false, false},
      {"unreadable, wished", -1, true, true, false, false, true},
      {"unreadable, not wished", -1, false, false, false, false, false},
  };
  wndPreferences* window = Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // For an unreadable status the fake throws, and its status field is held at 0 because -1 is
    // not a status it could report.
    platform->loginItem->statusThrows = row.status < 0;
    platform->loginItem->status = std::max(row.status, 0);
    CorePreferences::SetPrefsValue("StartOnLogin", row.wish, false, {});
    // The fake's counter runs on through the rows, so each row compares with its own starting
    // count.
    const int registers = platform->loginItem->registerCalls;
    window->ConfigureControls();
    EXPECT_EQ(window->chkStartAtLogin->Value(), row.ticked);
    EXPECT_EQ(window->LoginIconShowsYes(), row.yesMark);
    EXPECT_EQ(!window->btnLoginApproval->isHidden(), row.approvalRow);
    EXPECT_EQ(!window->lblHasInstalledLoginItem->isHidden(), row.approvalRow);
    EXPECT_EQ(window->cvsLoginInstalled->toolTip(),
              LoginItemController::StatusText(std::max(row.status, -1)));
    EXPECT_EQ(Bool("StartOnLogin"), row.wishAfter);
    EXPECT_EQ(window->ContentHeight(), window->GeneralPaneHeight());
    // Filling the page never changes the login item.
    EXPECT_EQ(platform->loginItem->registerCalls, registers);
  }
}

TEST_F(wndPreferencesTest, TickingOpenAtLoginChangesTheItemOrSaysWhyNot) {
  wndPreferences* window = Open();
  // With registration refused, the click must leave neither a tick nor a stored wish, and must
  // tell the user once.
  platform->loginItem->registerFails = true;
  window->chkStartAtLogin->click();
  EXPECT_EQ(platform->messageBox->Shown(),
            QStringList{"Lumetra could not update its login item.\n\nTry again from an installed "
                        "copy of the app, and check that your autostart folder can be written."});
  EXPECT_FALSE(window->chkStartAtLogin->Value());
  EXPECT_FALSE(Bool("StartOnLogin"));

  platform->loginItem->registerFails = false;
  // The item registers but still needs the user's approval. That counts as success: the wish is
  // stored, the box stays ticked and the approval button appears.
  platform->loginItem->statusAfterRegister = LoginItemStatus::kRequiresApproval;
  window->chkStartAtLogin->click();
  EXPECT_TRUE(Bool("StartOnLogin"));
  EXPECT_TRUE(window->chkStartAtLogin->Value());
  EXPECT_FALSE(window->btnLoginApproval->isHidden());
  window->btnLoginApproval->click();
  EXPECT_EQ(platform->loginItem->openSettingsCalls, 1);

  // Unticking takes the item out of the system as well as clearing the wish, and the approval row
  // goes with it.
  window->chkStartAtLogin->click();
  EXPECT_FALSE(Bool("StartOnLogin"));
  EXPECT_EQ(platform->loginItem->status, LoginItemStatus::kNotRegistered);
  EXPECT_TRUE(window->btnLoginApproval->isHidden());
}

TEST_F(wndPreferencesTest, ThePollFollowsTheItemOnlyWhileGeneralShows) {
  wndPreferences* window = Open();
  platform->loginItem->status = LoginItemStatus::kEnabled;
  window->ConfigureControls();
  ASSERT_TRUE(window->chkStartAtLogin->Value());

  // Removed by the user while Updates shows: nothing until General shows.
  window->ChangeTitle(1, false);
  platform->loginItem->status = LoginItemStatus::kNotRegistered;
  clock->Advance(2500);
  EXPECT_TRUE(window->chkStartAtLogin->Value());
  EXPECT_TRUE(Bool("StartOnLogin"));

  window->ChangeTitle(0, false);
  // Returning to General does not read the status by itself: the old tick stands until the clock
  // has moved on and the poll has run.
  EXPECT_TRUE(window->chkStartAtLogin->Value());
  clock->Advance(2500);
  EXPECT_FALSE(window->chkStartAtLogin->Value());
  EXPECT_FALSE(Bool("StartOnLogin"));

  // Closing stops it.
  window->close();
  // An enabled item would set the wish to true if it were still polled, so a wish that stays false
  // shows that the poll has ended. The window pointer is not used after the close.
  platform->loginItem->status = LoginItemStatus::kEnabled;
  clock->Advance(5000);
  EXPECT_FALSE(Bool("StartOnLogin"));
}

TEST_F(wndPreferencesTest, UnsafeModesAreWrittenAndTheMenuRebuiltOnlyOnTheUsersChange) {
  CorePreferences::SetPrefsValue("ShowUnsafe", true, false, {});
  // Once the menu has opened, changes rebuild it.
  statusBar->Click();
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  wndPreferences* window = Open();
  // The build counter is static and already counts the menu opened above, so the test compares
  // with this value rather than with a fixed number.
  const int builds = StatusMenuItem::iMenuBuilds;
  // Filling the page sets the box from the preference. Were that taken for a user's click, the
  // menu would be rebuilt here and the count below would be off.
  window->ConfigureControls();
  EXPECT_TRUE(window->chkDisplayUnsafe->Value());
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, builds);

  window->chkDisplayUnsafe->click();
  EXPECT_FALSE(Bool("ShowUnsafe"));
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, builds + 1);
}

// ---- Desktop-icon positions

TEST_F(wndPreferencesTest, SwitchingTheOptionOnWaitsForTheConsentRequestsAnswer) {
  // The silent question comes first; the user is asked only when it says so.
  struct Row {
    const char* what;
    qint64 silent;
    qint64 asked;
    bool on;
    const char* line;
    bool button;
  } rows[] = {
      {"permitted", 0, 0, true,
       "Works with file manager desktop sorting set to None or Snap to Grid.", false},
      {"granted", -1744, 0, true,
       "Works with file manager desktop sorting set to None or Snap to Grid.", false},
      {"denied", -1744, -1743, false,
       "Allow Lumetra to control the file manager in the desktop's settings.", true},
      {"Finder not running", -600, 0, false,
       "Open the file manager, then enable this option again.", false},
      {"failed", -10004, 0, false,
       "File manager access could not be verified. Try enabling this option again.", false},
  };
  wndPreferences* window = Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    platform->automation->SetPermissionAnswer(false, row.silent);
    platform->automation->SetPermissionAnswer(true, row.asked);
    // Held back so that the waiting state can be seen: box ticked but disabled, and the preference
    // not yet written. Without this the worker could answer before the checks below run.
    platform->automation->HoldPermissionAnswers();
    window->chkRememberDesktopIconPositions->click();
    EXPECT_TRUE(window->chkRememberDesktopIconPositions->Value());
    EXPECT_FALSE(window->chkRememberDesktopIconPositions->isEnabled());
    EXPECT_EQ(window->lblIconPositionsHelp->text(),
              "Waiting for permission to control the file manager\u2026");
    EXPECT_FALSE(Bool("RememberDesktopIconPositions"));

    platform->automation->ReleasePermissionAnswers();
    // Has to follow the release, as the worker cannot finish while its answer is held.
    FinishPermissionRequests();
    EXPECT_EQ(Bool("RememberDesktopIconPositions"), row.on);
    EXPECT_EQ(window->chkRememberDesktopIconPositions->Value(), row.on);
    EXPECT_TRUE(window->chkRememberDesktopIconPositions->isEnabled());
    EXPECT_EQ(window->lblIconPositionsHelp->text(), row.line);
    EXPECT_EQ(!window->btnFinderPermission->isHidden(), row.button);
    EXPECT_EQ(window->ContentHeight(), window->GeneralPaneHeight());
    // Switched off again after a success, so that the next row's click is once more a switching
    // on.
    if (row.on) window->chkRememberDesktopIconPositions->click();
  }
}

TEST_F(wndPreferencesTest, SwitchingOffAfterADenialHidesTheButtonAndTheButtonOpensAutomation) {
  wndPreferences* window = Open();
  platform->automation->SetPermissionAnswer(false, -1744);
  platform->automation->SetPermissionAnswer(true, -1743);
  window->chkRememberDesktopIconPositions->click();
  FinishPermissionRequests();
  ASSERT_FALSE(window->btnFinderPermission->isHidden());
  window->btnFinderPermission->click();
  EXPECT_EQ(tools->calls, QStringList{"OpenURL x-apple.systempreferences:"
                                      "com.apple.preference.security?Privacy_Automation"});

  // The option on, then the permission taken back: the box stays on and the
  // line asks to allow Finder.
  platform->automation->SetPermissionAnswer(false, 0);
  // The answer to asking the user is still a denial from above, so the option coming on shows that
  // a silent 0 is enough.
  window->chkRememberDesktopIconPositions->click();
  FinishPermissionRequests();
  ASSERT_TRUE(Bool("RememberDesktopIconPositions"));
  platform->automation->SetPermissionAnswer(false, -1743);
  // A plain check updates the status, the line and the button but does not touch the stored
  // option. A denied consent request, by contrast, leaves the option off.
  window->RefreshFinderAuthorization();
  FinishPermissionRequests();
  EXPECT_TRUE(window->chkRememberDesktopIconPositions->Value());
  EXPECT_FALSE(window->btnFinderPermission->isHidden());

  // Switching it off asks nothing and forgets the denial.
  const int questions = platform->automation->PermissionQuestions().size();
  window->chkRememberDesktopIconPositions->click();
  EXPECT_EQ(platform->automation->PermissionQuestions().size(), questions);
  EXPECT_FALSE(Bool("RememberDesktopIconPositions"));
  EXPECT_TRUE(window->btnFinderPermission->isHidden());
  EXPECT_EQ(window->lblIconPositionsHelp->text(),
            "Works with file manager desktop sorting set to None or Snap to Grid.");
}

TEST_F(wndPreferencesTest, AConsentRequestThatCannotStartEndsWaitingAndIsLogged) {
  wndPreferences* window = Open();
  // The request fails before a worker has anything to answer, so the window is back to normal as
  // soon as the click returns, with no requests to finish first.
  platform->automation->targetFailure = "no address for Finder";
  window->chkRememberDesktopIconPositions->click();
  EXPECT_FALSE(window->chkRememberDesktopIconPositions->Value());
  EXPECT_TRUE(window->chkRememberDesktopIconPositions->isEnabled());
  EXPECT_EQ(window->lblIconPositionsHelp->text(),
            "File manager access could not be verified. Try enabling this option again.");
  EXPECT_TRUE(
      GlobalMethods::DebugLog().contains("Lumetra Finder permission: no address for Finder"));

  // A plain check that cannot start changes nothing but the log.
  window->RefreshFinderAuthorization();
  // The refresh logs under its own wording, which tells it apart from the failed consent request
  // above.
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra Finder permission refresh: no address for Finder"));
  EXPECT_EQ(window->lblIconPositionsHelp->text(),
            "File manager access could not be verified. Try enabling this option again.");
}

TEST_F(wndPreferencesTest, WithoutAFileManagerToScriptTheOptionIsOffAndAsksNothing) {
  platform->automation->available = false;
  // Even a wish stored on another desktop shows unticked here.
  CorePreferences::SetPrefsValue(QStringLiteral("RememberDesktopIconPositions"), true, false, {});
  // Taken before the window opens, so that a question asked by the opening itself would be counted
  // too.
  const qsizetype before = platform->automation->PermissionQuestions().size();
  wndPreferences* window = Open();
  ASSERT_NE(window, nullptr);
  // The first round checks the window as it opened, the second after it was shown again at the end
  // of the first. The stored wish stays true throughout, so it is the missing file manager that
  // keeps the box unticked.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    EXPECT_FALSE(window->chkRememberDesktopIconPositions->Value());
    EXPECT_FALSE(window->chkRememberDesktopIconPositions->isEnabled());
    EXPECT_EQ(window->lblIconPositionsHelp->text(),
              "Desktop icon positions cannot be kept on this desktop");
    EXPECT_TRUE(window->btnFinderPermission->isHidden());
    EXPECT_EQ(platform->automation->PermissionQuestions().size(), before);
    EXPECT_FALSE(FinderAutomationPermissionThread::CurrentRequest());
    EXPECT_TRUE(platform->messageBox->Shown().isEmpty());
    EXPECT_EQ(window->ContentHeight(), window->GeneralPaneHeight());
    // Shown again, it fills its page again.
    CoreWhiteLabel::ShowPreferencesWindow();
    FinishPermissionRequests();
  }
}

TEST_F(wndPreferencesTest, AConsentRequestQueuesBehindAPlainCheckAndOnlyItsAnswerIsShown) {
  wndPreferences* window = Open();
  // Both the plain check and the request's own silent question get -1744, but the user's answer is
  // 0. The status of 0 checked at the end can therefore come from the consent request alone.
  platform->automation->SetPermissionAnswer(false, -1744);
  platform->automation->SetPermissionAnswer(true, 0);
  platform->automation->HoldPermissionAnswers();
  window->RefreshFinderAuthorization();  // a plain check runs
  // The reference keeps the check's object alive until its end has been delivered below.
  const FinderPermissionRequestRef check = FinderAutomationPermissionThread::CurrentRequest();
  ASSERT_TRUE(check);
  // Queued behind the held check, yet the window shows waiting at once.
  window->chkRememberDesktopIconPositions->click();
  EXPECT_EQ(window->lblIconPositionsHelp->text(),
            "Waiting for permission to control the file manager\u2026");

  // The plain check ends: the window is not told and keeps waiting.
  platform->automation->ReleasePermissionAnswers();
  // First the worker is waited for, then the calls it queued are delivered to this one object.
  // Events for the consent request stay queued, so the window can be seen still waiting after the
  // plain check has ended.
  check->wait();
  QCoreApplication::sendPostedEvents(check.get(), QEvent::MetaCall);
  EXPECT_EQ(window->lblIconPositionsHelp->text(),
            "Waiting for permission to control the file manager\u2026");
  EXPECT_FALSE(window->chkRememberDesktopIconPositions->isEnabled());

  FinishPermissionRequests();
  // The last question put is the one allowed to ask the user, so the request did run after the
  // check.
  EXPECT_TRUE(platform->automation->PermissionQuestions().last().askUserIfNeeded);
  EXPECT_TRUE(Bool("RememberDesktopIconPositions"));
  EXPECT_TRUE(window->chkRememberDesktopIconPositions->Value());
  EXPECT_EQ(window->mFinderPermissionStatus, 0);
  EXPECT_EQ(window->lblIconPositionsHelp->text(),
            "Works with file manager desktop sorting set to None or Snap to Grid.");
}

TEST_F(wndPreferencesTest, AWindowOpenedAgainWhileWaitingShowsWaitingAndGetsTheAnswer) {
  wndPreferences* window = Open();
  platform->automation->SetPermissionAnswer(true, 0);
  platform->automation->HoldPermissionAnswers();
  const qsizetype before = platform->automation->PermissionQuestions().size();
  window->chkRememberDesktopIconPositions->click();
  // The request's worker has asked and waits for the held answer.
  ASSERT_TRUE(platform->automation->WaitForPermissionQuestions(before + 1));
  window->close();
  // Removes the closed window now, so that the search below finds the new one.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Not done through Open, which finishes permission requests and so cannot be used while the
  // answer is held back.
  CoreWhiteLabel::ShowPreferencesWindow();
  window = Windowing::FirstOpenWindow<wndPreferences>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->chkRememberDesktopIconPositions->Value());
  EXPECT_FALSE(window->chkRememberDesktopIconPositions->isEnabled());
  EXPECT_EQ(window->lblIconPositionsHelp->text(),
            "Waiting for permission to control the file manager\u2026");
  platform->automation->ReleasePermissionAnswers();
  FinishPermissionRequests();
  // No plain check was started while it waited.
  EXPECT_EQ(platform->automation->PermissionQuestions().size(), before + 1);
  // The window that asked is gone, so the answer has been stored and shown through the one opened
  // after it.
  EXPECT_TRUE(Bool("RememberDesktopIconPositions"));
  EXPECT_TRUE(window->chkRememberDesktopIconPositions->Value());
  EXPECT_TRUE(window->chkRememberDesktopIconPositions->isEnabled());
}

}  // namespace

namespace {
TEST_F(wndPreferencesTest, TheUpdatesPaneLoadsQuietlyAndWritesItsOptionAtOnce) {
  wndPreferences* window = Open();
  CheckboxTQR* box = window->ccSoftwareUpdate1->chkSUCheckAtStartup;
  window->ccSoftwareUpdate1->Opening();
  EXPECT_TRUE(box->Value());  // the registered default
  // Saved first, so that a value written by mistake while the pane was filled would be found in
  // the store.
  CorePreferences::Save();
  EXPECT_EQ(Stored("CheckUpdatesAtStartup"), nullptr);  // filling wrote nothing
  box->click();
  // The fallback passed is true, so false can come only from the value the click wrote.
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup", {}, true));
  EXPECT_EQ(window->ccSoftwareUpdate1->height(), kUpdatesHeight);
  EXPECT_EQ(window->ccDebugSettings1->height(), kDebugHeight);
}
}  // namespace

namespace {
TEST_F(wndPreferencesTest, TheLaunchCheckRefreshReachesTheOpenUpdatesPane) {
  wndPreferences* window = Open();
  CheckboxTQR* box = window->ccSoftwareUpdate1->chkSUCheckAtStartup;
  ASSERT_TRUE(box->Value());
  // Passes the new value to the open pane, whose box must follow without the window being filled
  // again.
  CoreWhiteLabel::SoftwareUpdateRefreshAutoCheckGUI(false);
  EXPECT_FALSE(box->Value());
  // The pane's own handler writes the same value once more.
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup", {}, true));
}
}  // namespace
