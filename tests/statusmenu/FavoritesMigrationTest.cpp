// What earlier versions stored: names kept as favourite values, and entries
// under version-1 signatures re-keyed to the modes a display offers now.
#include "statusmenu/FavoritesTestSupport.h"

using namespace DisplayFavorites;

namespace {

// Checks how favourites and mode names stored in older forms reach the present one. Tests seed the
// two stored lists, call Launch to load them, and then compare what the lookups answer with what
// the store holds. Texts kept as favourite values are converted and saved at load. Version-1
// signatures are re-keyed later, when a display is first asked about, and reach the store only
// with the next save. The eight-bit and ten-bit modes differ only in pixel encoding, so one old
// signature fits both.
class FavoritesMigrationTest : public FavoritesTest {
 protected:
  CGDisplayModeRef eightBit = Mode(2560, 1440, 144, kRgb);
  CGDisplayModeRef tenBit = Mode(2560, 1440, 144, kRgb30);
  CGDisplayModeRef other = Mode(1920, 1080);
  HandMadeDisplayRef display = Monitor({other, eightBit, tenBit});

  static PlistRef Text(const char* text) { return PlistValue::NewString(QString::fromUtf8(text)); }
  static PlistRef True() { return PlistValue::NewBoolean(true); }
};

// A text that is blank after trimming still marks a favourite but gives no name. For the unplugged
// display the name already stored, "Kept", wins over the text "Unplugged".
TEST_F(FavoritesMigrationTest, NamesKeptAsFavouriteValuesMoveToTheNamesOnce) {
  SeedLists(kFavorites, {{KeyOf(display), Legacy(other), Text("  Desk\t")},
                         {KeyOf(display), Sig(eightBit), Text("   ")},
                         {KeyOf(display), Sig(tenBit), True()},
                         {"serial:1x2x3", "v1:800:600:800:600:60.000:0", Text("Unplugged")}});
  SeedLists(kNames, {{"serial:1x2x3", "v1:800:600:800:600:60.000:0", Text("Kept")}});
  Launch();
  // Converted at load, for connected and unconnected displays alike, and
  // both lists saved once.
  EXPECT_EQ(launchWrites.count(kFavorites), 1);
  // Launch records the writes made while loading, so a count of 1 shows that the list was not
  // saved once per entry.
  EXPECT_EQ(launchWrites.count(kNames), 1);
  EXPECT_EQ(Lines(kFavorites),
            Sorted({Line(display, eightBit, "true"), Line(display, tenBit, "true"),
                    KeyOf(display) + " / " + Legacy(other) + " = true",
                    "serial:1x2x3 / v1:800:600:800:600:60.000:0 = true"}));
  EXPECT_EQ(Lines(kNames), Sorted({KeyOf(display) + " / " + Legacy(other) + " = \"Desk\"",
                                   "serial:1x2x3 / v1:800:600:800:600:60.000:0 = \"Kept\""}));
  EXPECT_EQ(Log(), QStringList());

  // Nothing is left to convert, so a second start must not touch the store.
  Launch();
  EXPECT_FALSE(launchWrites.contains(kFavorites));
  EXPECT_FALSE(launchWrites.contains(kNames));
}

TEST_F(FavoritesMigrationTest, ConversionReportsWhetherAnyFavouriteWasAText) {
  const struct {
    PlistRef value;
    bool converted;
    const char* after;
    const char* name;
  } cases[] = {{Text("  "), true, "true", ""},
               {Text(" Desk "), true, "true", "Desk"},
               {True(), false, "true", ""},
               {PlistValue::NewInteger(3), false, "(qlonglong)", ""}};
  // Only a text counts as converted. True stays as it is without causing a save, and the integer 3
  // keeps its value and type.
  for (const auto& c : cases) {
    mFavorites = NewDictionary();
    mNames = NewDictionary();
    DictionaryRef favourites = NewDictionary();
    favourites->SetValue(Sig(other), CoreFoundationExtension::ValueAsOmTQR(c.value));
    // The dictionary is shared and not copied here, so the conversion can be read back through
    // favourites below.
    mFavorites->SetValue(KeyOf(display), ToVariant(favourites));
    EXPECT_EQ(MigrateFavoriteNames(), c.converted) << c.after;
    EXPECT_EQ(ValueText(favourites->Value(Sig(other))), c.after);
    const QStringList names =
        *c.name ? QStringList{Line(display, other, '"' + QString::fromLatin1(c.name) + '"')}
                : QStringList();
    EXPECT_EQ(Lines(ToVariant(mNames)), names) << c.after;
  }
}

// Covers two conflicts. A stored name survives the one being moved, and where a display's names
// are not a dictionary at all, a new dictionary takes that place and receives the moved name.
TEST_F(FavoritesMigrationTest, AMovedNameNeverReplacesAStoredOne) {
  PlistRef notADictionary = Text("names of another kind");
  SeedLists(kFavorites, {{KeyOf(display), Sig(other), Text("Moved")},
                         {"serial:5x6x7", Sig(other), Text("Moved too")}});
  SeedLists(kNames, {{KeyOf(display), Sig(other), Text("Stored")}});
  PlistRef names = Stored(kNames);
  // SeedLists builds only well-formed entries, so the wrong kind is put in by hand and the whole
  // list is seeded again.
  names->SetValue("serial:5x6x7", notADictionary);
  Seed(kNames, names);
  Launch();
  EXPECT_EQ(ModeName(display, other), "Stored");
  EXPECT_EQ(Lines(kNames), Sorted({Line(display, other, "\"Stored\""),
                                   "serial:5x6x7 / " + Sig(other) + " = \"Moved too\""}));
}

TEST_F(FavoritesMigrationTest, VersionOneEntriesMoveToEveryModeTheyStandFor) {
  // The first entry fits both the eight-bit and the ten-bit mode and must mark both. The 640 × 480
  // entry fits no mode this display offers.
  SeedLists(kFavorites, {{KeyOf(display), Legacy(eightBit), True()},
                         {KeyOf(display), Legacy(other), Text("Office")},
                         {KeyOf(display), Sig(other), PlistValue::NewBoolean(false)},
                         {KeyOf(display), "v1:640:480:640:480:60.000:0", True()}});
  // "Gaming" also stands for both modes, but the ten-bit one already has "HDR" under its own
  // signature and keeps it.
  SeedLists(kNames, {{KeyOf(display), Legacy(eightBit), Text("Gaming")},
                     {KeyOf(display), Sig(tenBit), Text("HDR")}});
  Launch();
  // Taken after loading and before the first lookup, so the comparisons below show whether the
  // re-keying itself wrote anything.
  const QStringList storedFavourites = Lines(kFavorites);
  const QStringList storedNames = Lines(kNames);

  EXPECT_TRUE(IsFavorite(display, eightBit));
  EXPECT_TRUE(IsFavorite(display, tenBit));
  EXPECT_EQ(ModeName(display, eightBit), "Gaming");
  EXPECT_EQ(ModeName(display, tenBit), "HDR");  // the version-2 entry keeps its own value
  EXPECT_EQ(ModeName(display, other), "Office");
  EXPECT_EQ(AvailableModes(display), (QList<CGDisplayModeRef>{other, eightBit, tenBit}));
  // The pass writes nothing: the store keeps the old form until the next save.
  EXPECT_EQ(Lines(kFavorites), storedFavourites);
  EXPECT_EQ(Lines(kNames), storedNames);

  SetModeName(display, other, "Office");  // no change: still nothing written
  EXPECT_EQ(Lines(kNames), storedNames);
  // A real change saves, and with it the re-keyed entries of both lists reach the store. The name
  // "Office" stays although its mode is no longer a favourite.
  SetFavorite(display, other, false);
  // An entry that matches no mode on offer stays under its old key.
  EXPECT_EQ(Lines(kFavorites),
            Sorted({Line(display, tenBit, "true"), Line(display, eightBit, "true"),
                    KeyOf(display) + " / v1:640:480:640:480:60.000:0 = true"}));
  EXPECT_EQ(Lines(kNames),
            Sorted({Line(display, other, "\"Office\""), Line(display, tenBit, "\"HDR\""),
                    Line(display, eightBit, "\"Gaming\"")}));
}

// A pass reads the display's current mode once, so currentModeReads serves as the count of passes.
TEST_F(FavoritesMigrationTest, EachDisplayObjectGetsOnePass) {
  SeedLists(kFavorites, {{KeyOf(display), Legacy(other), True()}});
  Launch();
  EXPECT_TRUE(IsFavorite(display, other));
  EXPECT_EQ(display->currentModeReads, 1);
  // Neither a second favourite lookup nor a name lookup starts another pass for the same object.
  EXPECT_TRUE(IsFavorite(display, other));
  EXPECT_EQ(ModeName(display, other), "");
  EXPECT_EQ(display->currentModeReads, 1);

  // A rescan makes new display objects: each gets its pass again, which now
  // finds nothing to move.
  HandMadeDisplayRef rescanned = Monitor({Mode(1920, 1080), Mode(2560, 1440, 144, kRgb)});
  // The mode object comes from the earlier display; it is found because lookups go by signature,
  // not by object.
  EXPECT_TRUE(IsFavorite(rescanned, other));
  EXPECT_EQ(rescanned->currentModeReads, 1);
  EXPECT_TRUE(IsFavorite(rescanned, other));
  EXPECT_EQ(rescanned->currentModeReads, 1);
  EXPECT_EQ(display->currentModeReads, 1);

  // A load forgets which objects had their pass.
  DisplayFavorites::Load();
  // The same object is asked again after the load, so its count rises from 1 to 2.
  EXPECT_TRUE(IsFavorite(rescanned, other));
  EXPECT_EQ(rescanned->currentModeReads, 2);
}

TEST_F(FavoritesMigrationTest, AModeTheDisplayDoesNotListIsMigratedBeforeItChanges) {
  // This mode is not among the display's available ones, so the pass over those modes leaves its
  // old name entry alone.
  const CGDisplayModeRef hidden = Mode(3840, 2160, 30, kRgb);
  SeedLists(kFavorites, {{KeyOf(display), Legacy(other), True()}});
  SeedLists(kNames, {{KeyOf(display), Legacy(hidden), Text("Cinema")}});
  Launch();
  EXPECT_FALSE(IsFavorite(display, hidden));  // the display's pass cannot see it
  // Changing the mode first moves its own old entries. Without that step the name "Cinema" would
  // stay under the version-1 key while the favourite went under the new one.
  SetFavorite(display, hidden, true);
  EXPECT_EQ(Lines(kNames), QStringList{Line(display, hidden, "\"Cinema\"")});
  EXPECT_EQ(Lines(kFavorites),
            Sorted({Line(display, hidden, "true"), Line(display, other, "true")}));
}

TEST_F(FavoritesMigrationTest, DisplaysWithNothingStoredAreRecordedWithoutAPass) {
  // Serial 0 leaves this display without a stable key, so it must not be recorded under an empty
  // one.
  HandMadeDisplayRef anonymous = Monitor({other}, 0);
  EXPECT_FALSE(IsFavorite(anonymous, other));
  EXPECT_FALSE(mMigrationDisplays->contains(QString()));
  EXPECT_FALSE(IsFavorite(display, other));
  ASSERT_TRUE(mMigrationDisplays->contains(KeyOf(display)));
  // The record holds a weak reference, hence lock(): it tells which object was handled without
  // keeping a display alive after a rescan.
  EXPECT_EQ(mMigrationDisplays->value(KeyOf(display)).lock(), display);
  // With nothing stored there is nothing to move, so the display is recorded without its current
  // mode being read.
  EXPECT_EQ(display->currentModeReads, 0);
  EXPECT_EQ(anonymous->currentModeReads, 0);
}

}  // namespace
