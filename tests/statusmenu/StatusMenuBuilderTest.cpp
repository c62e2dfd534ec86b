/*
 * Builds the status menu from simulated displays and compares the result with written-out outlines
 * of titles, tags, symbols and check marks. A typical test loads a JSON machine, creates the
 * status item, then walks StatusMenuItem::mCurrentMenu with Outline or Find; walking it also makes
 * the submenus that are filled on first read. The module's menu, its table of tags and its list of
 * kept item references are static state, and the tests compare all three across rebuilds, failures
 * and openings. Later tests count lookups, table sizes and weak references to pin down when
 * submenus are made and when a replaced menu is freed.
 */
#include "platform/launcher/AppLauncher.h"
#include "statusmenu/ResolutionPlan.h"
#include "statusmenu/StatusMenuTestSupport.h"

namespace {

// "Office Monitor", a lasting identity, five modes listed out of order with
// two variants of 1920 × 1080 (the 50 Hz one current) and an unsafe 640 × 480.
constexpr const char* kOffice = R"({"displays": [
  {"id": 11, "vendor": 610, "model": 1, "serial": 101, "screenName": "Office Monitor", "currentMode": 2,
   "modes": [
    {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1},
    {"width": 1280, "height": 800, "refreshRate": 60, "ioFlags": "0x3", "modeId": 2},
    {"width": 1920, "height": 1080, "refreshRate": 50, "ioFlags": "0x3", "modeId": 3},
    {"width": 1280, "height": 800, "pixelWidth": 2560, "pixelHeight": 1600, "refreshRate": 60,
     "ioFlags": "0x3", "modeId": 4},
    {"width": 640, "height": 480, "refreshRate": 60, "ioFlags": "0x1", "modeId": 5}]}]})";

// Two monitors of the same name, one mode each.
constexpr const char* kTwins = R"({"displays": [
  {"id": 11, "vendor": 610, "model": 1, "serial": 101, "screenName": "Office Monitor",
   "modes": [{"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1}]},
  {"id": 12, "vendor": 610, "model": 1, "serial": 102, "screenName": "Office Monitor",
   "modes": [{"width": 2560, "height": 1440, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1}]}]})";

// The entries after the display list, in the form Outline gives at full depth: two spaces per
// level, then title, tag, symbol. Their negative tags are fixed and take no place in
// sSpecificResMenuTags. Positions matter, because the test without displays rewrites entries 5 and
// 6 to their disabled form; an entry added above them shifts both.
const QStringList kGlobalEntries = {"Display Tools {slider.horizontal.3}",
                                    "  Display Settings… #-14 {display}",
                                    "  Color Settings… #-15 {paintpalette}",
                                    "  System Information… #-16 {info.circle}",
                                    "  ---",
                                    "  Copy All Display Information #-17 {doc.on.doc}",
                                    "  Export All Display Information… #-18 {square.and.arrow.up}",
                                    "  ---",
                                    "  Rescan Displays #-8 {arrow.clockwise}",
                                    "  Restore Color Settings #-9 {paintpalette}",
                                    "Settings… #-7 {gearshape} ^,",
                                    "---",
                                    "Help and Support {questionmark.circle}",
                                    "  Lumetra Help… #-3 {book}",
                                    "  Contact Support… #-11 {envelope}",
                                    "  Release Notes… #-13 {doc.text}",
                                    "  Check for Updates… #-2 {arrow.down.circle}",
                                    "  ---",
                                    "  Debug Log… #-12 {terminal}",
                                    "About Lumetra… #-1 {info.circle}",
                                    "---",
                                    "Quit Lumetra #-4 {power}"};

// Adds short access to the simulated displays and modes. Both helpers look the object up anew on
// each call, so they follow a test that replaces a mode in the list between two builds.
class StatusMenuBuilderTest : public StatusMenuTest {
 protected:
  // Position counts from zero in the list of connected displays, so it is one less than the number
  // shown in a title: Display(1) is "Office Monitor (2)" in kTwins.
  CGDisplayRef Display(int position = 0) { return CoreEngine::xConnectedDisplays.at(position); }
  // Index is the zero-based place in the JSON mode list, neither the modeId nor the row in the
  // menu. In kOffice, Mode(0) is 1920 × 1080 at 60 Hz, Mode(2) the current 50 Hz one and Mode(4)
  // 640 × 480, which the menu lists first.
  CGDisplayModeRef Mode(int index, int position = 0) {
    return Display(position)->AvailableModes.at(index);
  }
};

// Pins the complete menu of one display: its outline, the table behind the positive tags, the data
// on single items and the list of kept references. The outline is read first, and that walk fills
// the lazily made submenus which the count further down relies on.
TEST_F(StatusMenuBuilderTest, OneDisplayWithItsGroupsActionsAndTags) {
  Machine(kOffice);
  CreateStatusItem();
  // Groups come sorted by size rather than in JSON order, and a resolution with a single variant
  // holds its actions directly, without a level in between. Inside 1920 × 1080 the current 50 Hz
  // variant precedes the 60 Hz one although it comes later in the JSON. The numbers run on through
  // the whole tree.
  const QStringList expected = QStringList{"Office Monitor · 1920 × 1080 {display}",
                                           "  Detailed Information… #1 {info.circle}",
                                           "  Copy Display Information #2 {doc.on.doc}",
                                           "  ---",
                                           "  640 × 480 · 4:3 {exclamationmark.triangle}",
                                           "    Apply #3 {checkmark}",
                                           "    Details… #4 {info.circle}",
                                           "    Add Favorite #5 {star}",
                                           "  1280 × 800 · 16:10",
                                           "    Apply #6 {checkmark}",
                                           "    Details… #7 {info.circle}",
                                           "    Add Favorite #8 {star}",
                                           "  1280 × 800 · HiDPI · 16:10",
                                           "    Apply #9 {checkmark}",
                                           "    Details… #10 {info.circle}",
                                           "    Add Favorite #11 {star}",
                                           "  1920 × 1080 · 16:9 ✓",
                                           "    1920 × 1080 · Millions (24 bit) · 50 Hz ✓",
                                           "      Apply #12 {checkmark}",
                                           "      Details… #13 {info.circle}",
                                           "      Add Favorite #14 {star}",
                                           "    1920 × 1080 · Millions (24 bit) · 60 Hz",
                                           "      Apply #15 {checkmark}",
                                           "      Details… #16 {info.circle}",
                                           "      Add Favorite #17 {star}",
                                           "---"} +
                               kGlobalEntries;
  EXPECT_EQ(Outline(StatusMenuItem::mCurrentMenu), expected);

  const qint64 uid = Display()->UniqueUD;
  QStringList tags;
  // A positive tag is a place in this table, counted from one. Two display-wide codes come first,
  // then three for each of the five modes, which makes 17. So the 60 Hz Apply, tag 15, is entry
  // 14: two plus four whole triples, hence the first code of the fifth triple, -7.
  for (int code : {-2, -3, -7, -6, -4, -7, -6, -4, -7, -6, -4, -7, -6, -4, -7, -6, -4})
    tags.append(QString::number(uid) + "/" + QString::number(code));
  EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags, tags);

  // Each item carries its display, action and mode itself.
  CocoaAppMenuItemRef apply =
      Find(StatusMenuItem::mCurrentMenu, {"Office Monitor · 1920 × 1080", "1920 × 1080 · 16:9",
                                          "1920 × 1080 · Millions (24 bit) · 60 Hz", "Apply"});
  ASSERT_TRUE(apply);
  EXPECT_EQ(apply->TargetDisplayUID, uid);
  EXPECT_EQ(apply->TargetAction, -7);
  // Compared with EqualTo, by what the mode is, so the test doesn't demand that the item hold the
  // very same object as the display's list.
  EXPECT_TRUE(apply->ChosenDisplayMode->EqualTo(Mode(0)));
  CocoaAppMenuItemRef copy = Find(StatusMenuItem::mCurrentMenu,
                                  {"Office Monitor · 1920 × 1080", "Copy Display Information"});
  EXPECT_EQ(copy->TargetDisplayUID, uid);
  EXPECT_EQ(copy->TargetAction, -3);

  // Every item of the tree is kept alive by the module.
  qsizetype count = 0;
  // A std::function rather than auto, because the lambda has to call itself by name. Separators
  // are items too and are counted with the rest.
  std::function<void(const NativeMenuRef&)> countItems = [&](const NativeMenuRef& menu) {
    for (const NativeMenuItemRef& item : menu->items) {
      ++count;
      EXPECT_TRUE(StatusMenuItem::mSavedMenuRefs.contains(item)) << item->title.toStdString();
      if (item->submenu) countItems(item->submenu);
    }
  };
  countItems(StatusMenuItem::mCurrentMenu);
  // The loop has shown that each item in the tree is kept; equal sizes then show that nothing
  // beyond the tree is kept, such as items left from another build or added twice.
  EXPECT_EQ(StatusMenuItem::mSavedMenuRefs.size(), count);

  // A rebuild with nothing changed gives the same tags again.
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags, tags);
  EXPECT_TRUE(Log().isEmpty());
}

// Plain titles can't show weight or badges, so the runs of the attributed titles are checked here.
// Find still takes the plain title, in which a badge appears as text such as "16:9".
TEST_F(StatusMenuBuilderTest, CurrentGroupIsBoldAndModesCarryBadges) {
  Machine(kOffice);
  CreateStatusItem();
  // Writes styled runs as text: an attachment becomes its accessibility description in brackets,
  // and a bold run gets an asterisk at each end. The item must have an attributed title, since the
  // pointer is used unchecked; a display without a current mode has none.
  auto styled = [](const CocoaAppMenuItemRef& item) {
    QStringList runs;
    for (const StyledText::Run& run : item->attributedTitle->runs) {
      QString text = run.attributes.attachment
                         ? "[" + run.attributes.attachment->accessibilityDescription + "]"
                         : run.text;
      if (run.attributes.font && run.attributes.font->bold()) text = "*" + text + "*";
      runs.append(text);
    }
    return runs.join("");
  };
  const NativeMenuRef root = StatusMenuItem::mCurrentMenu;
  const QString display = "Office Monitor · 1920 × 1080";
  EXPECT_EQ(styled(Find(root, {display})), "Office Monitor · 1920 × 1080");
  // Three runs: the bold size, the bold gap of two spaces, then the badge, which isn't bold. Each
  // bold run gets its own pair of asterisks, so two of them meet after 1080.
  EXPECT_EQ(styled(Find(root, {display, "1920 × 1080 · 16:9"})), "*1920 × 1080**  *[16:9]");
  EXPECT_EQ(styled(Find(root, {display, "1280 × 800 · HiDPI · 16:10"})),
            "1280 × 800  [HiDPI]  [16:10]");
  EXPECT_EQ(styled(Find(
                root, {display, "1920 × 1080 · 16:9", "1920 × 1080 · Millions (24 bit) · 50 Hz"})),
            "*1920 × 1080 · Millions (24 bit) · 50 Hz*");
}

// Each twin has a single mode and so takes five tags: two for the display and three for the mode.
// The table must hold the first display's five before the second's, as a tag is only a position in
// it.
TEST_F(StatusMenuBuilderTest, SeveralDisplaysAreNumberedAndTaggedInMenuOrder) {
  Machine(kTwins);
  CreateStatusItem();
  EXPECT_EQ(Outline(StatusMenuItem::mCurrentMenu, 0).mid(0, 3),
            (QStringList{"Office Monitor (1) · 1920 × 1080 {display}",
                         "Office Monitor (2) · 2560 × 1440 {display}", "---"}));
  const QString first = QString::number(Display(0)->UniqueUD);
  const QString second = QString::number(Display(1)->UniqueUD);
  EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags,
            (QStringList{first + "/-2", first + "/-3", first + "/-7", first + "/-6", first + "/-4",
                         second + "/-2", second + "/-3", second + "/-7", second + "/-6",
                         second + "/-4"}));
  // The first display holds tags 1 to 5, so the second one's first item has 6, which is entry 5 in
  // the table, the second display's -2.
  EXPECT_EQ(Find(StatusMenuItem::mCurrentMenu,
                 {"Office Monitor (2) · 2560 × 1440", "Detailed Information…"})
                ->tag,
            6);
}

// With no display there is neither a display row nor a separator ahead of Display Tools, and the
// tag table stays empty. The copy and export entries stay in place but are disabled, so the
// outline keeps its length.
TEST_F(StatusMenuBuilderTest, NoDisplayStartsWithTheToolsAndDisablesTheReports) {
  Machine(R"({"displays": []})");
  CreateStatusItem();
  QStringList expected = kGlobalEntries;
  expected[5] = "  Copy All Display Information #-17 {doc.on.doc} (off)";
  expected[6] = "  Export All Display Information… #-18 {square.and.arrow.up} (off)";
  EXPECT_EQ(Outline(StatusMenuItem::mCurrentMenu), expected);
  EXPECT_TRUE(StatusMenuItem::sSpecificResMenuTags.isEmpty());
}

// Simulates a desktop on which two of the three settings programs are absent. A missing program
// must leave its entry visible but disabled, with a tooltip listing what to install, while a found
// one is named in the tooltip.
TEST_F(StatusMenuBuilderTest, ToolsWithoutAProgramAreOffAndSayWhatWouldProvideOne) {
  auto owned = std::make_unique<SimulatedAppLauncher>();
  SimulatedAppLauncher* launcher = owned.get();
  // Ownership passes to the platform here; the raw pointer taken before the move is how the test
  // goes on changing the launcher. It must not be used once another launcher is set at the end.
  Platform::SetAppLauncher(std::move(owned));
  launcher->missing = {"x-apple.systempreferences:com.apple.Displays-Settings.extension",
                       "com.apple.ColorSyncUtility"};
  launcher->toolNames.insert("com.apple.SystemProfiler", "KDE Info Center");
  Machine(kOffice);
  CreateStatusItem();
  const NativeMenuRef tools = Find(StatusMenuItem::mCurrentMenu, {"Display Tools"})->submenu;
  ASSERT_TRUE(tools);
  const struct {
    const char* caption;
    bool enabled;
    const char* toolTip;
  } expected[] = {
      {"Display Settings…", false,
       "No display settings program is installed. Install GNOME Settings, KDE System Settings, "
       "the display settings of Xfce, MATE, Cinnamon or LXQt, or ARandR."},
      {"Color Settings…", false,
       "No color settings program is installed. Install GNOME Settings, KDE's color management "
       "(colord-kde), Xfce's or Cinnamon's color settings, or DisplayCAL."},
      {"System Information…", true, "Opens KDE Info Center"},
  };
  // The first three entries of the submenu are the tools, in the order of the table above, so the
  // index serves both. The trace names the caption if a comparison fails.
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].caption);
    const NativeMenuItemRef& item = tools->items[qsizetype(i)];
    EXPECT_EQ(item->title, expected[i].caption);
    EXPECT_EQ(item->enabled, expected[i].enabled);
    EXPECT_EQ(item->toolTip, expected[i].toolTip);
  }

  // Installing one shows at the next opening.
  launcher->missing.remove("com.apple.ColorSyncUtility");
  // Availability is looked up afresh for the new menu: removing the one identifier from the
  // missing set enables Color Settings, while Display Settings, still missing, stays off.
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  const NativeMenuRef again = Find(StatusMenuItem::mCurrentMenu, {"Display Tools"})->submenu;
  EXPECT_TRUE(again->items[1]->enabled);
  EXPECT_FALSE(again->items[0]->enabled);
  // Replaces the launcher set up above, so that its missing programs and tool names don't carry
  // over to whatever uses the platform's launcher next.
  Platform::SetAppLauncher(std::make_unique<SimulatedAppLauncher>());
}

// Looking for the desktop's tools reads the installed programs' entries:
// openings that never show Display Tools do not pay for it.
TEST_F(StatusMenuBuilderTest, DisplayToolsAreLookedForOnlyWhenTheirSubmenuIsShown) {
  auto owned = std::make_unique<SimulatedAppLauncher>();
  SimulatedAppLauncher* launcher = owned.get();
  Platform::SetAppLauncher(std::move(owned));
  Machine(kOffice);
  CreateStatusItem();
  statusBar->Click();
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  // The menu has been opened and shown by now, and still no tool has been looked up. Building
  // Display Tools eagerly would fill this list.
  EXPECT_EQ(launcher->toolLookups, QStringList());

  const NativeMenuRef tools = Find(statusBar->shownMenus[0], {"Display Tools"})->submenu;
  ASSERT_TRUE(tools);
  // Asking for the size is what fills the submenu. Nine counts three tools, a separator, the two
  // report entries, another separator, then rescan and restore.
  EXPECT_EQ(tools->items.size(), 9);
  EXPECT_EQ(launcher->toolLookups,
            (QStringList{"x-apple.systempreferences:com.apple.Displays-Settings.extension",
                         "com.apple.ColorSyncUtility", "com.apple.SystemProfiler"}));
  // Read again, the submenu is not made again.
  EXPECT_EQ(tools->items.size(), 9);
  EXPECT_EQ(launcher->toolLookups.size(), 3);
  Platform::SetAppLauncher(std::make_unique<SimulatedAppLauncher>());
}

// Four modes cover the cases: a safe one, an unsafe variant of the same resolution, an unsafe
// resolution of its own, and one of zero width. With ShowUnsafe off just the safe one is left, as
// a single row.
TEST_F(StatusMenuBuilderTest, WithShowUnsafeOffNoUnsafeModeIsListed) {
  Machine(R"({"displays": [
    {"id": 11, "serial": 101, "screenName": "Office Monitor", "currentMode": 0, "modes": [
      {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1},
      {"width": 1920, "height": 1080, "refreshRate": 75, "ioFlags": "0x1", "modeId": 2},
      {"width": 640, "height": 480, "refreshRate": 60, "ioFlags": "0x1", "modeId": 3},
      {"width": 0, "height": 480, "refreshRate": 60, "ioFlags": "0x3", "modeId": 4}]}]})");
  CorePreferences::SetPrefsValue("ShowUnsafe", false, false, {});
  CreateStatusItem();
  EXPECT_EQ(
      Outline(StatusMenuItem::mCurrentMenu->items[0]->submenu, 0),
      (QStringList{"Detailed Information… #1 {info.circle}",
                   "Copy Display Information #2 {doc.on.doc}", "---", "1920 × 1080 · 16:9 ✓"}));

  CorePreferences::SetPrefsValue("ShowUnsafe", true, false, {});
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  // The first three rows, two actions and a separator, are skipped. Both unsafe modes are back,
  // while the mode of zero width stays out even now. The 1920 × 1080 group itself has no warning,
  // because its 60 Hz variant is safe; the mark sits on the 75 Hz row.
  EXPECT_EQ(Outline(StatusMenuItem::mCurrentMenu->items[0]->submenu, 1).mid(3),
            (QStringList{"640 × 480 · 4:3 {exclamationmark.triangle}", "  Apply #3 {checkmark}",
                         "  Details… #4 {info.circle}", "  Add Favorite #5 {star}",
                         "1920 × 1080 · 16:9 ✓", "  1920 × 1080 · Millions (24 bit) · 60 Hz ✓",
                         "  1920 × 1080 · Millions (24 bit) · 75 Hz · Additional mode "
                         "{exclamationmark.triangle}"}));
}

TEST_F(StatusMenuBuilderTest, AGroupWhoseVariantsAllNeedConfirmationIsMarked) {
  // Two displays with the same modes: 1920 × 1080 has only unsafe variants,
  // 2560 × 1440 one of each. The second runs 1920 × 1080, so its group is
  // worked out anew rather than taken from the plan.
  const char* modes = R"("modes": [
      {"width": 1280, "height": 800, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1},
      {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x1", "modeId": 2},
      {"width": 1920, "height": 1080, "refreshRate": 50, "ioFlags": "0x1", "modeId": 3},
      {"width": 2560, "height": 1440, "refreshRate": 60, "ioFlags": "0x3", "modeId": 4},
      {"width": 2560, "height": 1440, "refreshRate": 30, "ioFlags": "0x1", "modeId": 5}])";
  // Both displays share one mode list: arg replaces each occurrence of %1, so the text lands in
  // both places. They differ only in identity, name and current mode.
  Machine(QString(R"({"displays": [
    {"id": 11, "serial": 101, "screenName": "Left", "currentMode": 0, %1},
    {"id": 12, "serial": 102, "screenName": "Right", "currentMode": 1, %1}]})")
              .arg(modes)
              .toUtf8()
              .constData());
  CorePreferences::SetPrefsValue("ShowUnsafe", true, false, {});
  CreateStatusItem();
  // Expected rows per display, indexed by position. Only the check mark moves between them; the
  // warning on 1920 × 1080 must be there whether or not the group is the current one, since its 60
  // Hz and 50 Hz variants are both unsafe.
  const QStringList groups[] = {
      {"1280 × 800 · 16:10 ✓", "1920 × 1080 · 16:9 {exclamationmark.triangle}",
       "2560 × 1440 · 16:9"},
      {"1280 × 800 · 16:10", "1920 × 1080 · 16:9 {exclamationmark.triangle} ✓",
       "2560 × 1440 · 16:9"},
  };
  for (int display = 0; display < 2; ++display) {
    SCOPED_TRACE(display);
    const NativeMenuRef menu = StatusMenuItem::mCurrentMenu->items[display]->submenu;
    EXPECT_EQ(Outline(menu, 0).mid(3), groups[display]);
    // The variants keep their own marks.
    EXPECT_EQ(Outline(Find(menu, {"2560 × 1440 · 16:9"})->submenu, 0),
              (QStringList{"2560 × 1440 · Millions (24 bit) · 60 Hz",
                           "2560 × 1440 · Millions (24 bit) · 30 Hz · Additional mode "
                           "{exclamationmark.triangle}"}));
  }
}

// Favourites are added in the order 1280 × 800, 640 × 480 but listed by size. Each takes three
// tags of its own, so two of them use 1 to 6, the clear item gets 7 and the display's usual items
// start at 8. The same modes appear again below under further tags, there offering removal instead
// of adding.
TEST_F(StatusMenuBuilderTest, FavouritesComeFirstWithTheirOwnTags) {
  Machine(kOffice);
  DisplayFavorites::SetFavorite(Display(), Mode(1), true);
  DisplayFavorites::SetFavorite(Display(), Mode(4), true);
  CreateStatusItem();
  const QString display = "Office Monitor · 1920 × 1080";
  EXPECT_EQ(Outline(Find(StatusMenuItem::mCurrentMenu, {display})->submenu, 1).mid(0, 14),
            (QStringList{"Favorite Resolutions {star}",
                         "  640 × 480 · Millions (24 bit) · 60 Hz · Additional mode · 4:3 "
                         "{exclamationmark.triangle}",
                         "  1280 × 800 · Millions (24 bit) · 60 Hz · 16:10 {star}", "  ---",
                         "  Clear Favorite Resolutions #7 {trash}", "---",
                         "Detailed Information… #8 {info.circle}",
                         "Copy Display Information #9 {doc.on.doc}", "---",
                         "640 × 480 · 4:3 {exclamationmark.triangle}", "  Apply #10 {checkmark}",
                         "  Details… #11 {info.circle}", "  Remove Favorite #12 {star.slash}",
                         "1280 × 800 · 16:10"}));
  CocoaAppMenuItemRef clear = Find(StatusMenuItem::mCurrentMenu,
                                   {display, "Favorite Resolutions", "Clear Favorite Resolutions"});
  EXPECT_EQ(clear->TargetAction, -5);
  // Clearing concerns the display's favourites as a whole, so the item carries no mode. Code that
  // handles this action has to do without one.
  EXPECT_FALSE(clear->ChosenDisplayMode);
}

// The one favourite is the unsafe 640 × 480, which the preference hides. The submenu must still
// appear so that the hidden favourite can be cleared; its clear item then gets tag 1, as no
// favourite row takes tags, and the separator above it is dropped.
TEST_F(StatusMenuBuilderTest, HiddenFavouritesLeaveOnlyTheClearItem) {
  Machine(kOffice);
  DisplayFavorites::SetFavorite(Display(), Mode(4), true);
  CorePreferences::SetPrefsValue("ShowUnsafe", false, false, {});
  CreateStatusItem();
  EXPECT_EQ(Outline(StatusMenuItem::mCurrentMenu->items[0]->submenu, 1).mid(0, 3),
            (QStringList{"Favorite Resolutions {star}", "  Clear Favorite Resolutions #1 {trash}",
                         "---"}));
}

// Mode(0) and Mode(2) are the two variants of 1920 × 1080. Names are compared exactly, so "Work"
// and "work" leave the group without a name; once both read "Work", the group and its variants
// carry it as a prefix. The display's own title stays unnamed throughout.
TEST_F(StatusMenuBuilderTest, GroupShowsANameOnlyWhenEveryVariantHasIt) {
  Machine(kOffice);
  DisplayFavorites::SetModeName(Display(), Mode(0), "Work");
  DisplayFavorites::SetModeName(Display(), Mode(2), "work");
  CreateStatusItem();
  EXPECT_TRUE(
      Find(StatusMenuItem::mCurrentMenu, {"Office Monitor · 1920 × 1080", "1920 × 1080 · 16:9"}));

  DisplayFavorites::SetModeName(Display(), Mode(2), "Work");
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  const NativeMenuRef root = StatusMenuItem::mCurrentMenu;
  EXPECT_TRUE(Find(root, {"Office Monitor · 1920 × 1080", "Work · 1920 × 1080 · 16:9",
                          "Work · 1920 × 1080 · Millions (24 bit) · 60 Hz"}));
}

TEST_F(StatusMenuBuilderTest, FailedRebuildKeepsThePreviousMenuAndBothTables) {
  Machine(kTwins);
  CreateStatusItem();
  const NativeMenuRef previous = StatusMenuItem::mCurrentMenu;
  const QStringList tags = StatusMenuItem::sSpecificResMenuTags;
  const QList<NativeMenuItemRef> refs = StatusMenuItem::mSavedMenuRefs;

  // Refusing the second display's title makes the build fail after the first display already has
  // its row. State written straight into the live tables would thus be left half replaced.
  menuServices->FailCall("SetItemTitle Office Monitor (2)", "title refused");
  EXPECT_EQ(StatusMenuItem::CreateCocoaVersion(), previous);
  EXPECT_EQ(StatusMenuItem::mCurrentMenu, previous);
  EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags, tags);
  // The strongest of the checks: the references compare by identity, so a rebuilt item that looks
  // the same would not pass. The tags alone could match by chance, because the displays haven't
  // changed.
  EXPECT_EQ(StatusMenuItem::mSavedMenuRefs, refs);
  EXPECT_EQ(Log(),
            QStringList{"Lumetra kept its previous menu after a rebuild failed: title refused"});
}

// The icon stays for the next click; AppTest shows the message that click
// brings.
TEST_F(StatusMenuBuilderTest, FirstBuildThatFailsLeavesNoMenuButTheIcon) {
  Machine(kTwins);
  // Calls the module's function directly instead of the fixture's helper, after which the other
  // tests find a menu already built. Here the first build has to be still to come, so that the
  // failure set next strikes it.
  ASSERT_EQ(StatusMenuItem::CreateStatusItem(), QString());
  menuServices->FailCall("SetItemTitle Office Monitor (1)", "title refused");
  EXPECT_FALSE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_TRUE(StatusMenuItem::IsReady());
  EXPECT_FALSE(StatusMenuItem::mCurrentMenu);
  EXPECT_EQ(Log(),
            QStringList{"Lumetra kept its previous menu after a rebuild failed: title refused"});
}

// Unplugs a display and asks for a build from within the open menu. The call must hand back the
// open menu and leave the table alone, because the items on screen refer to its positions.
TEST_F(StatusMenuBuilderTest, NothingIsBuiltWhileTheMenuIsOpen) {
  Machine(kTwins);
  CreateStatusItem();
  statusBar->whileOpen = [&](const NativeMenuRef& open) {
    // A copy taken before the display goes away, so that the later comparison is not made against
    // the live table.
    const QStringList tags = StatusMenuItem::sSpecificResMenuTags;
    sim->Unplug(12);
    CoreEngine::UpdateInternalDisplayDB(true);
    EXPECT_EQ(StatusMenuItem::CreateCocoaVersion(), open);
    EXPECT_EQ(StatusMenuItem::mCurrentMenu, open);
    EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags, tags);
  };
  statusBar->Click();
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  // The next opening shows the change.
  statusBar->whileOpen = nullptr;
  statusBar->Click();
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 2);
  // One display is left, so its title loses the number as well: "(1)" is added only while there
  // are several.
  EXPECT_EQ(Outline(statusBar->shownMenus[1], 0)[0], "Office Monitor · 1920 × 1080 {display}");
}

// A null current mode means none at all, so that title has no resolution; leaving the key out, as
// for the second display, makes the first mode current. The names differ, yet both displays are
// numbered. Two identical modes give a single row.
TEST_F(StatusMenuBuilderTest, UnusualDisplaysStillGiveACorrectMenu) {
  // No modes and no current mode; duplicate modes; a name with markup and
  // ampersands, kept as plain text.
  Machine(R"({"displays": [
    {"id": 11, "serial": 101, "screenName": "<b>A&amp;B</b> & Co", "currentMode": null, "modes": []},
    {"id": 12, "serial": 102, "screenName": "Twin", "modes": [
      {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1},
      {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1}]}]})");
  CreateStatusItem();
  EXPECT_EQ(Outline(StatusMenuItem::mCurrentMenu, 1).mid(0, 9),
            (QStringList{
                "<b>A&amp;B</b> & Co (1) {display}", "  Detailed Information… #1 {info.circle}",
                "  Copy Display Information #2 {doc.on.doc}", "  ---",
                "Twin (2) · 1920 × 1080 {display}", "  Detailed Information… #3 {info.circle}",
                "  Copy Display Information #4 {doc.on.doc}", "  ---", "  1920 × 1080 · 16:9 ✓"}));
  EXPECT_FALSE(StatusMenuItem::mCurrentMenu->items[0]->attributedTitle);
}

// The modes are written largest first, so the menu has to turn them round. The last one, for i =
// 299, is 4000 - 2990 by 3000 - 1495, that is 1010 × 1505, and must come first.
TEST_F(StatusMenuBuilderTest, HundredsOfModesAreAllListedInOrder) {
  QString modes;
  for (int i = 0; i < 300; ++i)
    modes +=
        QString(
            R"(%1{"width": %2, "height": %3, "refreshRate": 60, "ioFlags": "0x3", "modeId": %4})")
            .arg(i ? "," : "")
            .arg(4000 - i * 10)
            .arg(3000 - i * 5)
            .arg(i + 1);
  const QByteArray json =
      QString(R"({"displays": [{"id": 11, "serial": 101, "modes": [%1]}]})").arg(modes).toUtf8();
  Machine(json.constData());
  CreateStatusItem();
  const NativeMenuRef submenu = StatusMenuItem::mCurrentMenu->items[0]->submenu;
  // Two actions and a separator precede the modes, hence the 3. It is an assertion because the
  // next line reads the item at index 3.
  ASSERT_EQ(submenu->items.size(), 3 + 300);
  EXPECT_TRUE(submenu->items[3]->title.startsWith("1010 × 1505"));
  EXPECT_TRUE(submenu->items.last()->title.startsWith("4000 × 3000"));
}

// Compared as plain text, "1024" would sort before "800"; padding the width prevents that. Height
// then decides between the two 1024 modes, and the text between the three at 1440 × 900. Modes 2
// and 5 differ only in one flag bit, which gives the former its "(Stretched)".
TEST_F(StatusMenuBuilderTest, GroupsSortByPaddedWidthThenHeightThenText) {
  Machine(R"({"displays": [{"id": 11, "serial": 101, "modes": [
    {"width": 1024, "height": 768, "ioFlags": "0x3", "modeId": 1},
    {"width": 1440, "height": 900, "ioFlags": "0x803", "modeId": 2},
    {"width": 800, "height": 600, "ioFlags": "0x3", "modeId": 3},
    {"width": 1440, "height": 900, "pixelWidth": 2880, "pixelHeight": 1800, "ioFlags": "0x3", "modeId": 4},
    {"width": 1440, "height": 900, "ioFlags": "0x3", "modeId": 5},
    {"width": 1024, "height": 640, "ioFlags": "0x3", "modeId": 6}]}]})");
  CreateStatusItem();
  QStringList titles;
  for (const NativeMenuItemRef& item :
       StatusMenuItem::mCurrentMenu->items[0]->submenu->items.mid(3))
    titles.append(item->title);
  EXPECT_EQ(titles, (QStringList{"800 × 600 · 4:3", "1024 × 640 · 16:10", "1024 × 768 · 4:3",
                                 "1440 × 900 · 16:10", "1440 × 900 · HiDPI · 16:10",
                                 "1440 × 900 (Stretched) · 16:10"}));
}

}  // namespace

namespace {

// A mode's Apply / Details… / favourite submenu is made only when it is
// read, under the tags the build reserved for it; reading it later keeps
// its items with the menu's own.
TEST_F(StatusMenuBuilderTest, ModeActionsAreMadeWhenTheirSubmenuIsFirstRead) {
  Machine(kOffice);
  CreateStatusItem();
  const NativeMenuRef root = StatusMenuItem::mCurrentMenu;
  const CocoaAppMenuItemRef mode =
      Find(root, {"Office Monitor · 1920 × 1080", "1280 × 800 · 16:10"});
  ASSERT_TRUE(mode);
  // IsFilled asks without filling. Find has read the display's submenu to reach this row, but not
  // the row's own submenu.
  EXPECT_FALSE(mode->submenu->items.IsFilled());
  EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags.size(), 17) << "every tag is reserved at once";
  // Taken before the first read below, which must add exactly the three new items to the kept
  // references and nothing to the tags.
  const qsizetype kept = StatusMenuItem::mSavedMenuRefs.size();

  ASSERT_EQ(mode->submenu->items.size(), 3);
  EXPECT_EQ(
      Outline(mode->submenu),
      (QStringList{"Apply #6 {checkmark}", "Details… #7 {info.circle}", "Add Favorite #8 {star}"}));
  EXPECT_EQ(StatusMenuItem::mSavedMenuRefs.size(), kept + 3);
  EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags.size(), 17);

  // A submenu of a replaced menu is still made whole, apart from the
  // current menu's items.
  const CocoaAppMenuItemRef old =
      Find(root, {"Office Monitor · 1920 × 1080", "1280 × 800 · HiDPI · 16:10"});
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  const qsizetype rebuilt = StatusMenuItem::mSavedMenuRefs.size();
  EXPECT_EQ(Outline(old->submenu).first(), "Apply #9 {checkmark}");
  EXPECT_EQ(StatusMenuItem::mSavedMenuRefs.size(), rebuilt);
}

// A display's submenu is made when first read, from the display as the
// opening found it and under the tags the build reserved for it; one read
// after a later build keeps none of its items with the newer menu's.
TEST_F(StatusMenuBuilderTest, DisplaySubmenusAreMadeLateFromWhatTheOpeningFound) {
  Machine(kOffice);
  DisplayFavorites::SetFavorite(Display(), Mode(1), true);
  CreateStatusItem();
  const NativeMenuRef opened = StatusMenuItem::mCurrentMenu->items[0]->submenu;
  EXPECT_FALSE(opened->items.IsFilled());
  const QStringList tags = StatusMenuItem::sSpecificResMenuTags;
  // One favourite adds four to the usual 17: three for its actions and one for the clear item.
  EXPECT_EQ(tags.size(), 21);

  // Both changes come after the opening but before its submenu is read. The late read must still
  // show the favourite and the unnamed mode, while the rebuilt menu has no favourites and says
  // "Desk".
  DisplayFavorites::Clear(Display());
  DisplayFavorites::SetModeName(Display(), Mode(1), "Desk");
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_EQ(Outline(opened, 1).mid(0, 8),
            (QStringList{"Favorite Resolutions {star}",
                         "  1280 × 800 · Millions (24 bit) · 60 Hz · 16:10 {star}", "  ---",
                         "  Clear Favorite Resolutions #4 {trash}", "---",
                         "Detailed Information… #5 {info.circle}",
                         "Copy Display Information #6 {doc.on.doc}", "---"}));
  EXPECT_EQ(Find(StatusMenuItem::mCurrentMenu, {"Office Monitor · 1920 × 1080"})
                ->submenu->items[0]
                ->title,
            "Detailed Information…");
  EXPECT_TRUE(Find(StatusMenuItem::mCurrentMenu,
                   {"Office Monitor · 1920 × 1080", "Desk · 1280 × 800 · 16:10"}));
  for (const NativeMenuItemRef& item : opened->items)
    EXPECT_FALSE(StatusMenuItem::mSavedMenuRefs.contains(item)) << item->title.toStdString();
}

// The replaced menu is freed once the event loop runs again (the new menu
// is showing by then), not inside the build.
TEST_F(StatusMenuBuilderTest, ThePreviousMenuIsFreedAfterTheBuild) {
  Machine(kOffice);
  CreateStatusItem();
  // Lets the event loop work off what the first build may have queued, so that only the coming
  // rebuild bears on the references taken next.
  clock->Advance(1);
  // Weak references observe the menu and one of its items without keeping them alive; a strong one
  // held by the test would make the expiry checks fail.
  std::weak_ptr<NativeMenu> previous = StatusMenuItem::mCurrentMenu;
  std::weak_ptr<NativeMenuItem> previousItem = StatusMenuItem::mSavedMenuRefs.first();

  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_FALSE(previous.expired());
  EXPECT_FALSE(previousItem.expired());
  // Advancing by zero runs what is due without letting time pass, so the release may not depend on
  // a delay.
  clock->Advance(0);
  EXPECT_TRUE(previous.expired());
  EXPECT_TRUE(previousItem.expired());
}

// A menu opened by a click: the replaced one stays while the new one is
// open, however often its event loop runs, and goes once it closes.
TEST_F(StatusMenuBuilderTest, AClickedMenuFreesThePreviousOneWhenItCloses) {
  Machine(kOffice);
  CreateStatusItem();
  clock->Advance(1);
  std::weak_ptr<NativeMenu> previous = StatusMenuItem::mCurrentMenu;
  // Starts as false and is set only inside the callback, so the final check also fails if the menu
  // was not opened.
  bool aliveWhileOpen = false;
  statusBar->whileOpen = [&](const NativeMenuRef& open) {
    // The click itself builds a new menu before showing it, so the earlier one is already replaced
    // while this callback runs.
    EXPECT_NE(open, previous.lock());
    clock->Advance(0);
    clock->Advance(50);
    aliveWhileOpen = !previous.expired();
  };
  statusBar->Click();
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  EXPECT_TRUE(aliveWhileOpen);
  EXPECT_TRUE(previous.expired());
}

}  // namespace

// The groups are worked out once per mode list and kept across openings: a
// mode changed in place, a mode replaced and a favourite added between two
// openings all show in the next menu.
TEST_F(StatusMenuBuilderTest, ModesChangedBetweenOpeningsShowInTheNextMenu) {
  Machine(R"({"displays": [
    {"id": 11, "vendor": 610, "model": 1, "serial": 101, "screenName": "Office Monitor",
     "currentMode": 0, "modes": [
      {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1},
      {"width": 1680, "height": 1050, "refreshRate": 60, "ioFlags": "0x3", "modeId": 2},
      {"width": 1680, "height": 1050, "refreshRate": 75, "ioFlags": "0x3", "modeId": 3}]}]})");
  CreateStatusItem();
  const QString display = "Office Monitor · 1920 × 1080";
  const QString group = "1680 × 1050 · 16:10";
  // The titles of the group's variants; none when it is not a group.
  auto variants = [&] {
    QStringList titles;
    const CocoaAppMenuItemRef item = Find(StatusMenuItem::mCurrentMenu, {display, group});
    // A group's rows are variants, which only open a submenu and have no tag. A single mode's
    // first row is Apply, with a positive tag. The distinction is needed because both kinds can
    // bear the same title, "1680 × 1050 · 16:10".
    if (item && item->submenu->items.size() && !item->submenu->items[0]->tag)
      for (const NativeMenuItemRef& variant : item->submenu->items) titles.append(variant->title);
    return titles;
  };
  ASSERT_EQ(variants(), (QStringList{"1680 × 1050 · Millions (24 bit) · 60 Hz",
                                     "1680 × 1050 · Millions (24 bit) · 75 Hz"}));

  // Changes the mode inside the same object, so neither the list's length nor its pointers give
  // the change away; remembered groups and texts must notice the new rate.
  Mode(2)->RefreshRate = 50;
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_EQ(variants(), (QStringList{"1680 × 1050 · Millions (24 bit) · 60 Hz",
                                     "1680 × 1050 · Millions (24 bit) · 50 Hz"}));

  // A copy under a new pointer, put in the place of the old one. Width, height and pixel size
  // change together, so the result stays an ordinary mode and isn't titled as HiDPI.
  auto replaced = std::make_shared<CGDisplayModeTQR>(*Mode(1));
  replaced->Width = 1600;
  replaced->Height = 1000;
  replaced->WidthPixels = 1600;
  replaced->HeightPixels = 1000;
  Display()->AvailableModes[1] = replaced;
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  // The single variant left is listed by its resolution, not as a group.
  EXPECT_TRUE(variants().isEmpty());
  EXPECT_TRUE(Find(StatusMenuItem::mCurrentMenu, {display, "1600 × 1000 · 16:10"}));
  // What was a group is now one row with the same title, and its actions sit directly below it.
  EXPECT_TRUE(Find(StatusMenuItem::mCurrentMenu, {display, "1680 × 1050 · 16:10"}));

  DisplayFavorites::SetFavorite(Display(), Mode(2), true);
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_TRUE(
      Find(StatusMenuItem::mCurrentMenu,
           {display, "Favorite Resolutions", "1680 × 1050 · Millions (24 bit) · 50 Hz · 16:10"}));
}

// The groups are let go while the menu is closed: the next opening reserves
// the tags its display submenus take, which are made from groups worked out
// anew, also after the modes changed in between.
TEST_F(StatusMenuBuilderTest, SubmenusOfALaterOpeningMatchTheirTagsAfterTheModesChanged) {
  Machine(kOffice);
  CreateStatusItem();
  clock->Advance(1);
  statusBar->Click();
  clock->Advance(1);
  ASSERT_EQ(statusBar->shownMenus.size(), 1);
  // Read after the menu has closed, so the submenus are made from groups worked out again. They
  // must land on the very tags reserved at the build.
  const QStringList first = Outline(StatusMenuItem::mCurrentMenu);
  const QStringList firstTags = StatusMenuItem::sSpecificResMenuTags;
  statusBar->Click();
  clock->Advance(1);
  EXPECT_EQ(Outline(StatusMenuItem::mCurrentMenu), first);
  EXPECT_EQ(StatusMenuItem::sSpecificResMenuTags, firstTags);

  // 1920 × 1080 at 60 Hz becomes a twin of the current 50 Hz mode: one
  // variant fewer.
  Mode(0)->RefreshRate = 50;
  statusBar->Click();
  clock->Advance(1);
  const QStringList changed = Outline(StatusMenuItem::mCurrentMenu);
  const QStringList changedTags = StatusMenuItem::sSpecificResMenuTags;
  EXPECT_NE(changed, first);
  // Drops what was worked out so far, so that the next build starts from nothing. Its outline and
  // tags serve as the reference for those of the click.
  StatusMenuItem::ResetPlans();
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_EQ(changed, Outline(StatusMenuItem::mCurrentMenu));
  EXPECT_EQ(changedTags, StatusMenuItem::sSpecificResMenuTags);
  // With the 60 Hz variant gone, its three actions go too: 17 tags become 14. The remaining
  // variant turns from a group into a single row, which takes the same three tags.
  EXPECT_EQ(changedTags.size(), firstTags.size() - 3);
}

namespace {

// The texts of mode items are remembered per mode, and a variant's title
// asks for those of every variant of its group while it still reads its own.
// Whatever the remembered texts already fill, the eight variants of a group
// new to them are titled right: their texts go in past the 48 the table's
// first storage holds, past the 64 at which it doubles, past the 16,384 at
// which the memo starts over.
struct RememberedTexts {
  const char* name;
  // How many mode texts are filled in before the group of eight is read. It is used as the number
  // of modes on the first display.
  int remembered;
};
// GoogleTest finds this function through the type's namespace and prints the name in messages
// instead of the raw bytes of the struct.
void PrintTo(const RememberedTexts& r, std::ostream* os) { *os << r.name; }

class TitlesWhateverIsRememberedTest : public StatusMenuTest,
                                       public ::testing::WithParamInterface<RememberedTexts> {};

// Each count stops four short of a limit: 44 of 48, 60 of 64, 16,380 of 16,384. The eight new
// texts therefore cross it at the fifth, in the midst of titling the group. If a limit of the memo
// changes, its count here must follow.
const RememberedTexts kRemembered[] = {
    {"the storage grows", 44}, {"the table grows", 60}, {"the memo starts over", 16380}};

TEST_P(TitlesWhateverIsRememberedTest, AGroupNewToThemIsTitled) {
  // The first display's variants, read first, fill the remembered texts: in
  // pairs, and no current mode, which would add its own.
  QString modes;
  // Modes 0 and 1 are both 1000 wide, at 60 and 50 Hz, modes 2 and 3 are 1001 wide, and so on. No
  // two modes are alike, so none is dropped as a duplicate.
  for (int i = 0; i < GetParam().remembered; ++i)
    modes +=
        QString(
            R"(%1{"width": %2, "height": 700, "refreshRate": %3, "ioFlags": "0x3", "modeId": %4})")
            .arg(i ? "," : "")
            .arg(1000 + i / 2)
            .arg(i % 2 ? 50 : 60)
            .arg(i + 1);
  // The second's one group: eight variants, each title asking for all
  // eight.
  QString variants;
  // Not sorted upwards on purpose of the check: with no current mode to move ahead, the rows must
  // keep the order of the JSON, so the same array yields the expected titles.
  const int rates[] = {85, 75, 72, 70, 65, 60, 56, 50};
  for (int i = 0; i < 8; ++i)
    variants +=
        QString(
            R"(%1{"width": 640, "height": 350, "refreshRate": %2, "ioFlags": "0x3", "modeId": %3})")
            .arg(i ? "," : "")
            .arg(rates[i])
            .arg(i + 1);
  const QByteArray json = QString(R"({"displays": [
    {"id": 11, "serial": 101, "screenName": "Filler", "currentMode": null, "modes": [%1]},
    {"id": 12, "serial": 102, "screenName": "Second", "currentMode": null, "modes": [%2]}]})")
                              .arg(modes, variants)
                              .toUtf8();
  Machine(json.constData());
  CreateStatusItem();
  const NativeMenuRef filler = StatusMenuItem::mCurrentMenu->items[0]->submenu;
  // More than a check: reading the items makes the filler's submenu and so fills the remembered
  // texts. It has to stay ahead of the second display's read. With 44 modes the rows are 3 + 22 =
  // 25.
  ASSERT_EQ(filler->items.size(), 3 + (GetParam().remembered + 1) / 2);

  const NativeMenuRef second = StatusMenuItem::mCurrentMenu->items[1]->submenu;
  ASSERT_EQ(second->items.size(), 4);
  const NativeMenuRef group = second->items[3]->submenu;
  ASSERT_TRUE(group);
  QStringList titles;
  for (const NativeMenuItemRef& item : group->items) titles.append(item->title);
  QStringList expected;
  for (int rate : rates)
    expected.append(QString("640 × 350 · Millions (24 bit) · %1 Hz").arg(rate));
  EXPECT_EQ(titles, expected);
}

INSTANTIATE_TEST_SUITE_P(Fills, TitlesWhateverIsRememberedTest, ::testing::ValuesIn(kRemembered),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the spaces are replaced: "the table grows" becomes
                           // the_table_grows.
                           QString name = info.param.name;
                           return name.replace(' ', '_').toStdString();
                         });

}  // namespace
