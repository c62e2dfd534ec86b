// What a display's favourites and names look like at the next opening after
// each kind of change made between two openings. The menu keeps what it read
// of a display from one opening to the next while nothing it was read from
// has changed, so every change must show in the next menu.

#include <QRegularExpression>
#include <functional>

#include "foundation/CorePreferences.h"
#include "statusmenu/StatusMenuTestSupport.h"

namespace {

// "Office Monitor": two 1920 × 1080 modes that share one signature (the
// first current), 1280 × 800, 1680 × 1050 and an unsafe 1024 × 768.
constexpr const char* kOffice = R"({"displays": [
  {"id": 11, "vendor": 610, "model": 1, "serial": 101, "screenName": "Office Monitor", "currentMode": 0,
   "modes": [
    {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 1},
    {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x3", "modeId": 2},
    {"width": 1280, "height": 800, "refreshRate": 60, "ioFlags": "0x3", "modeId": 3},
    {"width": 1680, "height": 1050, "refreshRate": 60, "ioFlags": "0x3", "modeId": 4},
    {"width": 1024, "height": 768, "refreshRate": 60, "ioFlags": "0x1", "modeId": 5}]}]})";

// Declared ahead because Change takes the fixture as an argument while the fixture takes Change as
// its parameter.
class MenuBetweenOpeningsTest;

// One row of the test: apply makes the change after the first menu has been built, and favourites
// is what the second one must show.
struct Change {
  const char* name;
  std::function<void(MenuBetweenOpeningsTest&)> apply;
  // The rows of the display's "Favorite Resolutions" submenu at the next
  // opening; "(none)" when the display shows no such item.
  QStringList favourites;
};
// Lets GoogleTest name the row in its output instead of printing the bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class MenuBetweenOpeningsTest : public StatusMenuTest,
                                public ::testing::WithParamInterface<Change> {
 public:
  // Public, like the members below, because the functions in the table are not members of the
  // fixture. The machine has one display, so index 0 is the office monitor.
  CGDisplayRef Display() { return CoreEngine::xConnectedDisplays.at(0); }
  // Counts from 0 in the order of kOffice, so Mode(2) is 1280 × 800 with modeId 3. Replacing an
  // entry of the list changes what later calls return.
  CGDisplayModeRef Mode(int index) { return Display()->AvailableModes.at(index); }
  SimulatedDisplayServices& Sim() { return *sim; }

  // The favourites the current menu shows for the display, its submenu made
  // as it shows; without tags and pixel sizes, which follow from how many
  // favourites there are.
  static QStringList Favourites() {
    // Drops " #12" and " · 1920 × 1080 pixels" from a row, but keeps the leading "1920 × 1080",
    // which is not followed by the word pixels.
    static const QRegularExpression kCounted(" #\\d+| · \\d+ × \\d+ pixels");
    // The only display's item comes first in the menu.
    const NativeMenuRef display = StatusMenuItem::mCurrentMenu->items[0]->submenu;
    for (const NativeMenuItemRef& item : display->items)
      if (item->title == "Favorite Resolutions")
        return Outline(item->submenu, 0).replaceInStrings(kCounted, "");
    return {"(none)"};
  }
};

// Without the check mark, so expected only when the display reports no current mode.
const QString kWide = "1920 × 1080 · Millions (24 bit) · 60 Hz · 16:9 {star}";
const QString kWideCurrent = "1920 × 1080 · Millions (24 bit) · 60 Hz · 16:9 {star} ✓";
const QString kSmall = "1280 × 800 · Millions (24 bit) · 60 Hz · 16:10 {star}";
// The warning sign takes the place of the star, although this mode is a favourite too.
const QString kUnsafe =
    "1024 × 768 · Millions (24 bit) · 60 Hz · Additional mode · 4:3 {exclamationmark.triangle}";
const QString kClear = "Clear Favorite Resolutions {trash}";

// Each row starts from the favourites 0, 2 and 4. Modes 0 and 1 share a signature and so give a
// single 1920 × 1080 row, and the rows run from the narrowest mode to the widest. The texts used
// here are defined above, since the objects of a file are initialised in order and the table
// copies them.
const Change kChanges[] = {
    {"nothing", [](MenuBetweenOpeningsTest&) {}, {kUnsafe, kSmall, kWideCurrent, "---", kClear}},
    {"a favourite added",
     [](MenuBetweenOpeningsTest& t) {
       DisplayFavorites::SetFavorite(t.Display(), t.Mode(3), true);
     },
     {kUnsafe, kSmall, "1680 × 1050 · Millions (24 bit) · 60 Hz · 16:10 {star}", kWideCurrent,
      "---", kClear}},
    {"a favourite removed",
     [](MenuBetweenOpeningsTest& t) {
       DisplayFavorites::SetFavorite(t.Display(), t.Mode(2), false);
     },
     {kUnsafe, kWideCurrent, "---", kClear}},
    {"the favourites cleared",
     [](MenuBetweenOpeningsTest& t) { DisplayFavorites::Clear(t.Display()); },
     {"(none)"}},
    {"a mode named",
     [](MenuBetweenOpeningsTest& t) {
       // A name is put in front of the row and leaves both its place and its star as they were.
       DisplayFavorites::SetModeName(t.Display(), t.Mode(2), "Desk");
     },
     {kUnsafe, "Desk · 1280 × 800 · Millions (24 bit) · 60 Hz · 16:10 {star}", kWideCurrent, "---",
      kClear}},
    {"an entry stored straight into the display's list",
     [](MenuBetweenOpeningsTest& t) {
       // Goes past SetFavorite() and edits the dictionary itself, so the menu has to notice the
       // change in the list and cannot rely on being told by a setter.
       DisplayFavorites::StoredModes(t.Display(), false)
           ->Remove(DisplayFavorites::ModeSignature(t.Mode(4)));
     },
     {kSmall, kWideCurrent, "---", kClear}},
    {"the stored lists reloaded",
     [](MenuBetweenOpeningsTest& t) {
       // A list with the 1280 × 800 mode alone, so loading it drops the other two favourites, the
       // current mode among them.
       DictionaryRef favourites = NewDictionary();
       favourites->SetValue(DisplayFavorites::ModeSignature(t.Mode(2)), true);
       DictionaryRef lists = NewDictionary();
       lists->SetValue(DisplayFavorites::StableDisplayKey(t.Display()), ToVariant(favourites));
       CorePreferences::SetPrefsDictionaryValue("FavoriteDisplayModes", lists);
       // Writing the preference changes only the store; this call brings the favourites up to date
       // with it.
       DisplayFavorites::Load();
     },
     {kSmall, "---", kClear}},
    {"unsafe modes hidden",
     [](MenuBetweenOpeningsTest&) {
       // No favourite is removed here; the row of the unsafe one just may no longer be shown.
       CorePreferences::SetPrefsValue("ShowUnsafe", false, false, {});
     },
     {kSmall, kWideCurrent, "---", kClear}},
    {"the current mode switched to its twin of the same signature",
     [](MenuBetweenOpeningsTest& t) {
       // With notifications off the display list stays as it was read, so the new current mode is
       // the only difference.
       t.Sim().SetAutoNotify(false);
       // Display 11 goes to its second mode. The expected rows equal those at the start, because
       // the check mark follows the signature the two modes share.
       t.Sim().SetCurrentMode(11, 1);
     },
     {kUnsafe, kSmall, kWideCurrent, "---", kClear}},
    {"no current mode",
     [](MenuBetweenOpeningsTest& t) {
       t.Sim().SetAutoNotify(false);
       // The current mode can no longer be read, so the 1920 × 1080 row stays but loses its check
       // mark.
       t.Sim().FailRead(11, "CurrentMode");
     },
     {kUnsafe, kSmall, kWide, "---", kClear}},
    {"a favourite's mode replaced in the list by another one",
     [](MenuBetweenOpeningsTest& t) {
       // A copy, so the mode object read for the first menu keeps its 60 Hz and only the list
       // entry differs. At 50 Hz the signature no longer matches the stored favourite, and the
       // 1280 × 800 row goes.
       auto replaced = std::make_shared<CGDisplayModeTQR>(*t.Mode(2));
       replaced->RefreshRate = 50;
       t.Display()->AvailableModes[2] = replaced;
     },
     {kUnsafe, kWideCurrent, "---", kClear}},
    {"a mode changed in place to a favourite's refresh rate",
     [](MenuBetweenOpeningsTest& t) {
       // A favourite at 50 Hz that the display does not offer yet: it is stored, but has no row.
       auto elsewhere = std::make_shared<CGDisplayModeTQR>(*t.Mode(3));
       elsewhere->RefreshRate = 50;
       DisplayFavorites::SetFavorite(t.Display(), elsewhere, true);
       // Builds a menu that has already read the new favourite, so that the change of rate below
       // is the only thing left to notice.
       ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
       ASSERT_EQ(t.Favourites(), (QStringList{kUnsafe, kSmall, kWideCurrent, "---", kClear}));
       // The list and the mode object stay the same ones; only a value inside the object changes,
       // so comparing pointers would miss it.
       t.Mode(3)->RefreshRate = 50;
     },
     {kUnsafe, kSmall, "1680 × 1050 · Millions (24 bit) · 50 Hz · 16:10 {star}", kWideCurrent,
      "---", kClear}},
    {"a rescan offering the mode of a favourite stored by an earlier version",
     [](MenuBetweenOpeningsTest& t) {
       // The older form of a signature, with size, pixel size, rate and flags matching the mode
       // added below: 2560 × 1440 twice, 60 and 0x3. Until that mode is offered the entry has no
       // row.
       DisplayFavorites::StoredModes(t.Display(), false)
           ->SetValue("v1:2560:1440:2560:1440:60.000:3", true);
       ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
       ASSERT_EQ(t.Favourites(), (QStringList{kUnsafe, kSmall, kWideCurrent, "---", kClear}));
       DisplayModeData data;
       data.width = data.pixelWidth = 2560;
       data.height = data.pixelHeight = 1440;
       data.refreshRate = 60;
       data.ioFlags = 0x3;
       data.ioDisplayModeID = 6;
       // Eight places each for red, green and blue, the 24 bits shown in the expected row.
       data.pixelEncoding = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
       t.Sim().Display(11).modes.append(std::make_shared<SimulatedDisplayMode>(data));
       // The mode was added to the simulated display only; this rescan brings it into the list,
       // where the old entry can be matched to it.
       CoreEngine::UpdateInternalDisplayDB(false);
     },
     {kUnsafe, kSmall, kWideCurrent, "2560 × 1440 · Millions (24 bit) · 60 Hz · 16:9 {star}", "---",
      kClear}},
};

TEST_P(MenuBetweenOpeningsTest, TheNextOpeningShowsTheChange) {
  Machine(kOffice);
  // One favourite of each kind: the current mode, an ordinary one and an unsafe one. They are set
  // before the status item exists, so the first menu already shows them.
  for (int favourite : {0, 2, 4}) DisplayFavorites::SetFavorite(Display(), Mode(favourite), true);
  CreateStatusItem();
  // Confirms the starting point and also makes the favourites submenu once, so there is something
  // read earlier that the next menu could wrongly reuse.
  ASSERT_EQ(Favourites(), (QStringList{kUnsafe, kSmall, kWideCurrent, "---", kClear}));

  GetParam().apply(*this);
  // Stands for the next opening. The same status item is kept, since a new one would not test what
  // is carried over.
  ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
  EXPECT_EQ(Favourites(), GetParam().favourites);
}

INSTANTIATE_TEST_SUITE_P(Changes, MenuBetweenOpeningsTest, ::testing::ValuesIn(kChanges));

}  // namespace
