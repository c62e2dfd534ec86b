// Favourite modes and custom mode names: what each change stores, logs and
// asks for, what reads accept, and lists stored in unusable forms.
#include <functional>

#include "statusmenu/FavoritesTestSupport.h"

using namespace DisplayFavorites;

namespace {

// The two modes differ in size and large is also scaled, so their signatures cannot be mistaken
// for each other. Tests change them through one display whose name appears in the log lines.
class DisplayFavoritesTest : public FavoritesTest {
 protected:
  CGDisplayModeRef small = Mode(1280, 800);
  CGDisplayModeRef large = Mode(1440, 900, 60, kRgb, true, 2880, 1800);
  // Has to stay below small and large: members are initialised in order of declaration, and this
  // one reads both of them.
  HandMadeDisplayRef display = Monitor({small, large});
};

// The two lists hold the complete stored content expected after the step, not just what it added.
struct Step {
  const char* what;
  std::function<void()> change;
  const char* word;  // the change word of the log line
  QStringList favourites;
  QStringList names;
};

TEST_F(DisplayFavoritesTest, EachChangeIsStoredRefreshedAndLoggedOnce) {
  const QString logPrefix = "Lumetra: resolution preferences ";
  // The steps build on one another, so their order matters. "  Desk " is stored without its outer
  // spaces, names outlive the removal of their favourite, and a name of blanks alone, such as " \t
  // ", removes the stored one.
  const Step steps[] = {
      {"add a favourite",
       [&] { SetFavorite(display, large, true); },
       "updated",
       {Line(display, large, "true")},
       {}},
      {"name it",
       [&] { SetModeName(display, large, "  Desk "); },
       "renamed",
       {Line(display, large, "true")},
       {Line(display, large, "\"Desk\"")}},
      {"toggle another on",
       [&] { Toggle(display, small); },
       "updated",
       Sorted({Line(display, large, "true"), Line(display, small, "true")}),
       {Line(display, large, "\"Desk\"")}},
      {"remove the first",
       [&] { SetFavorite(display, large, false); },
       "updated",
       {Line(display, small, "true")},
       {Line(display, large, "\"Desk\"")}},
      {"toggle the last off",
       [&] { Toggle(display, small); },
       "updated",
       {},
       {Line(display, large, "\"Desk\"")}},
      {"add it back",
       [&] { SetFavorite(display, small, true); },
       "updated",
       {Line(display, small, "true")},
       {Line(display, large, "\"Desk\"")}},
      {"clear keeps the names",
       [&] { Clear(display); },
       "cleared",
       {},
       {Line(display, large, "\"Desk\"")}},
      {"rename",
       [&] { SetModeName(display, large, "Work"); },
       "renamed",
       {},
       {Line(display, large, "\"Work\"")}},
      {"remove the last name", [&] { SetModeName(display, large, " \t "); }, "renamed", {}, {}},
  };
  for (const Step& step : steps) {
    // Has to come before the change: the log is compared as a whole below, so a line or a pending
    // refresh left from the previous step would be counted for this one.
    Settle();
    step.change();
    EXPECT_EQ(Lines(kFavorites), step.favourites) << step.what;
    EXPECT_EQ(Lines(kNames), step.names) << step.what;
    EXPECT_EQ(Log(), QStringList{logPrefix + step.word + " for Studio Monitor"}) << step.what;
    EXPECT_TRUE(CoreEngine::IsRefreshPending()) << step.what;
    // The whole store was saved, not only the two lists.
    EXPECT_TRUE(store->writes.contains("LastVersion")) << step.what;
  }
  EXPECT_EQ(Stored("LastSKU")->StringValue(), "Lumetra 6");
}

TEST_F(DisplayFavoritesTest, ChangesThatChangeNothingWriteNothing) {
  // Shares the mode small with the main display but has another identity, so clearing it finds
  // nothing even though small is a favourite over there.
  HandMadeDisplayRef other = Monitor({small}, 77);
  SetFavorite(display, small, true);
  SetModeName(display, small, "Desk");
  // What counts is the value after normalising: "\tDesk\n" turns into "Desk", which is already
  // stored. The last three rows lack a usable mode or display and have to be ignored without a
  // crash.
  const struct {
    const char* what;
    std::function<void()> change;
  } noOps[] = {
      {"add an existing favourite", [&] { SetFavorite(display, small, true); }},
      {"remove a favourite that is not one", [&] { SetFavorite(display, large, false); }},
      {"clear a display without favourites", [&] { Clear(other); }},
      {"set the stored name", [&] { SetModeName(display, small, "Desk"); }},
      {"set a name that normalizes to it", [&] { SetModeName(display, small, "\tDesk\n"); }},
      {"remove a name that is not stored", [&] { SetModeName(display, large, ""); }},
      {"a mode without a signature", [&] { SetFavorite(display, Mode(0, 900), true); }},
      {"no mode", [&] { Toggle(display, nullptr); }},
      {"no display", [&] { SetModeName(nullptr, small, "Desk"); }},
  };
  for (const auto& noOp : noOps) {
    Settle();
    noOp.change();
    // A real change saves the whole store, so an empty list of writes shows that no save was
    // started at all.
    EXPECT_EQ(store->writes, QStringList()) << noOp.what;
    EXPECT_EQ(Log(), QStringList()) << noOp.what;
    EXPECT_FALSE(CoreEngine::IsRefreshPending()) << noOp.what;
  }
  EXPECT_EQ(Lines(kFavorites), QStringList{Line(display, small, "true")});
  EXPECT_EQ(Lines(kNames), QStringList{Line(display, small, "\"Desk\"")});
}

TEST_F(DisplayFavoritesTest, DisplayWithoutLastingIdentityHoldsNothing) {
  // An identity of 0 gives the display an empty key. Many displays could share that key, so
  // nothing may be stored or found under it.
  HandMadeDisplayRef anonymous = Monitor({small, large}, 0);
  // If the display did have a key, the checks below would be testing something else, so the test
  // stops here.
  ASSERT_EQ(KeyOf(anonymous), "");
  // Even what is stored under the empty key stays out of reach.
  SeedLists(kFavorites, {{"", Sig(small), PlistValue::NewBoolean(true)}});
  Launch();
  SetFavorite(anonymous, small, true);
  Toggle(anonymous, large);
  SetModeName(anonymous, small, "Desk");
  Clear(anonymous);
  EXPECT_FALSE(IsFavorite(anonymous, small));
  EXPECT_FALSE(HasFavorites(anonymous));
  EXPECT_TRUE(AvailableModes(anonymous).isEmpty());
  EXPECT_EQ(ModeName(anonymous, small), "");
  EXPECT_EQ(store->writes, QStringList());
  EXPECT_EQ(Log(), QStringList());
  EXPECT_FALSE(CoreEngine::IsRefreshPending());
}

// Stored lists may hold values of a kind this code does not write. Reading them must not fail or
// log, and a change must replace only the entry it is about.
TEST_F(DisplayFavoritesTest, ValuesOfOtherKindsInsideTheLists) {
  HandMadeDisplayRef second = Monitor({small}, 99);
  PlistRef array = PlistValue::NewArray();
  array->Append(PlistValue::NewString("Desk"));
  PlistRef nested = PlistValue::NewDictionary();
  nested->SetValue("name", PlistValue::NewString("Desk"));
  // The value false still makes a favourite, because the presence of the signature decides.
  SeedLists(kFavorites, {{KeyOf(display), Sig(small), PlistValue::NewBoolean(false)},
                         {KeyOf(display), Sig(large), nested}});
  SeedLists(kNames, {{KeyOf(display), Sig(small), PlistValue::NewInteger(42)},
                     {KeyOf(display), Sig(large), array}});
  PlistRef favourites = Stored(kFavorites);
  // Here the display's whole entry is a text where a dictionary of signatures belongs, so it
  // counts as having no favourites.
  favourites->SetValue(KeyOf(second), PlistValue::NewString("1440x900@60"));
  Seed(kFavorites, favourites);
  Launch();

  // A favourite counts by its key alone; only a text is a name.
  EXPECT_TRUE(IsFavorite(display, small));
  EXPECT_TRUE(IsFavorite(display, large));
  EXPECT_EQ(ModeName(display, small), "");
  EXPECT_EQ(ModeName(display, large), "");
  EXPECT_FALSE(HasFavorites(second));
  EXPECT_EQ(Log(), QStringList());

  // Only the number stored for small is replaced. The array under large is no name either, but it
  // stays as it was stored.
  SetModeName(display, small, "Desk");
  EXPECT_EQ(Lines(kNames),
            Sorted({Line(display, large, "(QVariantList)"), Line(display, small, "\"Desk\"")}));
  // The text under the second display gives way to a proper entry, and the single matching line
  // shows that nothing of it remains.
  SetFavorite(second, small, true);
  EXPECT_TRUE(Lines(kFavorites).contains(Line(second, small, "true")));
  EXPECT_EQ(Lines(kFavorites).filter(KeyOf(second)).size(), 1);
}

TEST_F(DisplayFavoritesTest, NamesAreOneLineOfAtMostAHundredCharacters) {
  const QString hundred(100, u'x');
  // One character but two UTF-16 units, so it shows whether the limit counts characters and
  // whether a cut could split a pair.
  const QString emoji = QStringLiteral("\U0001F600");
  // Tab, carriage return and line feed each become a space and runs are not merged, so "\r\n"
  // leaves two; other control characters vanish. Outer spaces are also trimmed after the cut: 99
  // letters plus " d" is cut to 100, which ends in a space, and 99 remain. The emoji counts as
  // one, so it fits after 99 letters but not after 100.
  const struct {
    // One of these literals is written in two pieces because D and e are hex digits: "\x01Desk" in
    // one piece would be read as a longer escape.
    QString given;
    QString stored;
  } cases[] = {
      {"  Work\tDesk  ", "Work Desk"},
      {"Work\r\nDesk", "Work  Desk"},
      {QString(150, u'a'), QString(100, u'a')},
      {QString(10000, u'b'), QString(100, u'b')},
      {QString(99, u'c') + " d", QString(99, u'c')},
      {"    ", ""},
      {"\n\r\t", ""},
      {QString("Desk") + QChar(0) + "Top", "DeskTop"},
      {"\x01"
       "Desk\x1b[0m\x7f",
       "Desk[0m"},
      {QString("Desk") + QChar(0x85) + "Top", "DeskTop"},
      {QString(99, u'e') + emoji + "f", QString(99, u'e') + emoji},
      {QString(100, u'g') + emoji, QString(100, u'g')},
      {hundred, hundred},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizedName(c.given), c.stored) << c.given.left(40).toStdString();

  // Whatever was typed reads back the same after a relaunch.
  SetModeName(display, small, "\x02Living\troom\r\n" + QString(200, u'z'));
  Launch();
  // The leading control character is dropped, "Living room" takes 11 places and the line break
  // two, which leaves 100 - 13 = 87 for the letters.
  const QString expected = "Living room  " + QString(87, u'z');
  EXPECT_EQ(ModeName(display, small), expected);
  EXPECT_EQ(Lines(kNames), QStringList{Line(display, small, '"' + expected + '"')});
}

// Signatures are matched without regard to letter case, but names are not: "desk" to "Desk" is a
// real change, stored and logged.
TEST_F(DisplayFavoritesTest, ChangingOnlyTheLetterCaseRenames) {
  SetModeName(display, small, "desk");
  // Clears away the first naming, so the single log line expected below can only come from the
  // second.
  Settle();
  SetModeName(display, small, "Desk");
  EXPECT_EQ(ModeName(display, small), "Desk");
  EXPECT_EQ(Log(), QStringList{"Lumetra: resolution preferences renamed for Studio Monitor"});
}

TEST_F(DisplayFavoritesTest, AvailableModesAreTheFavouritesOnOfferInOrder) {
  const CGDisplayModeRef at50 = Mode(1440, 900, 50);
  const CGDisplayModeRef at60 = Mode(1440, 900, 60);
  const CGDisplayModeRef scaled = Mode(1440, 900, 60, kRgb, true, 2880, 1800);
  const CGDisplayModeRef deep = Mode(1440, 900, 60, kRgb30, true, 2880, 1800);
  const CGDisplayModeRef flagged = Mode(1440, 900, 60, kRgb, true, 2880, 1800, 0x200007);
  const CGDisplayModeRef narrow = Mode(1280, 800);
  const CGDisplayModeRef notFavourite = Mode(1024, 768);
  // The display offers the modes out of order, with a null entry and one mode that is no
  // favourite, so neither its own order nor the order of adding can give the expected result.
  HandMadeDisplayRef monitor =
      Monitor({flagged, deep, at60, scaled, notFavourite, at50, narrow, nullptr});
  for (const CGDisplayModeRef& mode : {at50, at60, scaled, deep, flagged, narrow})
    SetFavorite(monitor, mode, true);
  // Width decides first, which puts narrow in front although it was added last. At one size the
  // lower rate comes first, then the smaller pixel size. The flags rank before the encoding:
  // flagged has the encoding of scaled and still comes after deep.
  EXPECT_EQ(AvailableModes(monitor),
            (QList<CGDisplayModeRef>{narrow, at50, at60, scaled, deep, flagged}));
}

// The menu asks one display's lookup about each mode; it must answer as the
// single look-ups do, letter case of the stored signatures included.
TEST_F(DisplayFavoritesTest, TheLookupOfADisplayAnswersAsTheSingleLookUps) {
  const CGDisplayModeRef other = Mode(1024, 768);
  const CGDisplayModeRef noSignature = Mode(0, 768);
  // One signature is stored in lower case and has to match all the same. The entry under an empty
  // signature must not be found by a mode that has none.
  SeedLists(kFavorites, {{KeyOf(display), Sig(small).toLower(), PlistValue::NewBoolean(true)},
                         {KeyOf(display), Sig(large), PlistValue::NewBoolean(true)},
                         {KeyOf(display), QString(), PlistValue::NewBoolean(true)}});
  // The tab in the stored name checks that reading normalises too, and the number under other must
  // not pass for a name.
  SeedLists(kNames, {{KeyOf(display), Sig(large).toLower(), PlistValue::NewString("Desk\tTop")},
                     {KeyOf(display), Sig(other), PlistValue::NewInteger(7)},
                     {KeyOf(display), QString(), PlistValue::NewString("Nothing")}});
  Launch();
  const Lookup lookup(display);
  for (const CGDisplayModeRef& mode : {small, large, other, noSignature, CGDisplayModeRef()}) {
    const QString what = mode ? Sig(mode) : QStringLiteral("no mode");
    EXPECT_EQ(lookup.IsFavorite(mode), IsFavorite(display, mode)) << what.toStdString();
    EXPECT_EQ(lookup.ModeName(mode), ModeName(display, mode)) << what.toStdString();
  }
  // Agreement alone would also hold if both ways of asking found nothing, so the answers
  // themselves are pinned here.
  EXPECT_TRUE(lookup.IsFavorite(small));
  EXPECT_EQ(lookup.ModeName(large), "Desk Top");
  EXPECT_FALSE(lookup.IsFavorite(noSignature));
  EXPECT_EQ(lookup.ModeName(noSignature), "");
}

TEST_F(DisplayFavoritesTest, OfModesWithOneSignatureTheCurrentOneIsListed) {
  // Two modes that differ only in what the signature leaves out.
  const CGDisplayModeRef first = Mode(1920, 1080);
  const CGDisplayModeRef second = Mode(1920, 1080);
  first->IODisplayModeID = 1;
  second->IODisplayModeID = 2;
  HandMadeDisplayRef monitor = Monitor({first, second});
  // Favourites are stored by signature, so marking second marks first as well. Only one of the two
  // may be listed.
  SetFavorite(monitor, second, true);
  // The mode whose number equals the current one is listed. With number 3, which neither has, or
  // with no current mode, it is the first in the display's list.
  const struct {
    qint64 currentID;  // 0: no current mode
    CGDisplayModeRef listed;
  } cases[] = {{2, second}, {1, first}, {3, first}, {0, first}};
  for (const auto& c : cases) {
    // The live current mode is always a new object.
    monitor->current = c.currentID ? Mode(1920, 1080) : nullptr;
    // Only the number ties this new object to a listed mode, so comparing pointers would never
    // find the current one.
    if (monitor->current) monitor->current->IODisplayModeID = c.currentID;
    EXPECT_EQ(AvailableModes(monitor), QList<CGDisplayModeRef>{c.listed}) << c.currentID;
  }
}

TEST_F(DisplayFavoritesTest, UnsafeAndVanishedFavouritesStayStoredButUnlisted) {
  // The display offers this mode but it is not marked safe, whereas gone is not among the
  // display's modes at all. They cover the two reasons for a favourite not being listed.
  const CGDisplayModeRef unsafe = Mode(3840, 2160, 30, kRgb, false);
  const CGDisplayModeRef gone = Mode(800, 600);
  HandMadeDisplayRef monitor = Monitor({small, unsafe});
  SetFavorite(monitor, unsafe, true);
  SetFavorite(monitor, gone, true);
  EXPECT_EQ(AvailableModes(monitor),
            QList<CGDisplayModeRef>{unsafe});  // "ShowUnsafe" is on by default

  CorePreferences::SetPrefsValue("ShowUnsafe", false, false, QString());
  // With unsafe modes hidden nothing is left to list, but HasFavorites asks about what is stored
  // and still says yes.
  EXPECT_TRUE(AvailableModes(monitor).isEmpty());
  EXPECT_TRUE(HasFavorites(monitor));
  EXPECT_EQ(Lines(kFavorites),
            Sorted({Line(monitor, unsafe, "true"), Line(monitor, gone, "true")}));
}

// A missing mode sorts before any other, and two missing ones are equal. Sorting needs this to be
// consistent in both directions, hence the mirrored checks.
TEST_F(DisplayFavoritesTest, CompareModesHandlesMissingModesAndEncodingsByCharacterCode) {
  const CGDisplayModeRef mode = Mode(1280, 800);
  EXPECT_EQ(CompareModes(mode, mode), 0);
  EXPECT_EQ(CompareModes(nullptr, nullptr), 0);
  EXPECT_EQ(CompareModes(nullptr, mode), -1);
  EXPECT_EQ(CompareModes(mode, nullptr), 1);
  EXPECT_EQ(CompareModes(Mode(1280, 800), Mode(1280, 800)), 0);
  // Capital R has a lower character code than small r, so it comes first; a comparison that
  // ignores case would call the two equal.
  EXPECT_LT(CompareModes(Mode(1280, 800, 60, "--RRRR"), Mode(1280, 800, 60, "--rrrr")), 0);
  // The flags have to be compared as unsigned values: read as a signed 32-bit number, 0x80000000
  // would be negative and sort below 1.
  EXPECT_GT(CompareModes(Mode(1280, 800, 60, kRgb, true, 0, 0, 0x80000000u),
                         Mode(1280, 800, 60, kRgb, true, 0, 0, 0x1)),
            0);
  // A rate that is not a number leaves the order to the pixel sizes.
  EXPECT_LT(CompareModes(Mode(1280, 800, std::nan(""), kRgb, true, 1280, 800),
                         Mode(1280, 800, 60, kRgb, true, 2560, 1600)),
            0);
}

// A list that is not a dictionary cannot be used, but it may still matter to the user. Loading
// moves it to a key of its own, says so once in the log, and goes on with an empty list.
TEST_F(DisplayFavoritesTest, ListsStoredInAnotherFormAreKeptAside) {
  PlistRef array = PlistValue::NewArray();
  array->Append(PlistValue::NewString("1440x900"));
  const struct {
    QString key;
    QString what;
    PlistRef stored;
  } cases[] = {
      {kFavorites, "favorite resolutions", PlistValue::NewString("1440x900@60")},
      {kFavorites, "favorite resolutions", PlistValue::NewInteger(7)},
      {kFavorites, "favorite resolutions", array},
      {kNames, "resolution names", PlistValue::NewBoolean(true)},
  };
  for (const auto& c : cases) {
    Seed(c.key, c.stored);
    Launch();
    // The key carries the time of loading. Expecting a fixed text means that the clock has to read
    // the same at every launch here, which is also what makes the second value below clash with
    // the first.
    const QString aside = c.key + ".unreadable-20260105-090000";
    EXPECT_EQ(
        Log(),
        QStringList{"Lumetra: " + c.what + " were stored as " + c.stored->TypeDescription() +
                    ", not as a dictionary; they were kept as \"" + aside + "\" and start empty"});
    // Stops the test if nothing was kept, because the next line reads through the result.
    ASSERT_TRUE(Stored(aside));
    EXPECT_TRUE(Stored(aside)->Equals(*c.stored));
    EXPECT_FALSE(HasFavorites(display));

    // New entries go into a fresh dictionary under the usual key, and the value set aside must not
    // change with them.
    SetFavorite(display, small, true);
    SetModeName(display, small, "Desk");
    EXPECT_EQ(Lines(kFavorites), QStringList{Line(display, small, "true")});
    EXPECT_TRUE(Stored(aside)->Equals(*c.stored));
    Launch();  // nothing is left to keep aside
    EXPECT_EQ(Log(), QStringList());
    // A second unreadable value of the same second gets a key of its own.
    Seed(c.key, c.stored);
    Launch();
    EXPECT_TRUE(Stored(aside + "-2"));
    EXPECT_TRUE(Stored(aside)->Equals(*c.stored));
    // Several cases use the same key, so its leftovers have to go: a remaining aside value would
    // push the next case's copy to the name ending in "-2".
    for (const QString& key : {aside, aside + "-2", kFavorites, kNames}) Seed(key, nullptr);
  }
}

// A failed read differs from an unusable form: the stored list may be intact, so saving the empty
// one held in memory would destroy it.
TEST_F(DisplayFavoritesTest, ListsThatCannotBeReadAreNeverWrittenOver) {
  SeedLists(kFavorites, {{KeyOf(display), Sig(large), PlistValue::NewBoolean(true)}});
  // Makes the reading of this one key fail during the launch while the names load as usual.
  Launch({kFavorites});
  EXPECT_EQ(Log(),
            QStringList{"Lumetra: favorite resolutions could not be loaded: the disk is gone"});
  EXPECT_FALSE(IsFavorite(display, large));

  SetFavorite(display, small, true);
  SetModeName(display, small, "Desk");
  // The save still runs and writes the names; it leaves out only the list that could not be read.
  EXPECT_FALSE(store->writes.contains(kFavorites));
  EXPECT_TRUE(store->writes.contains(kNames));
  // The check below reads the store itself, so the key must be readable again. It then shows large
  // alone: the favourite added in the meantime never reached the store.
  store->unreadable.clear();
  EXPECT_EQ(Lines(kFavorites), QStringList{Line(display, large, "true")});
  EXPECT_EQ(Lines(kNames), QStringList{Line(display, small, "\"Desk\"")});

  // With a normal launch the old favourite is back, and there is nothing to report.
  Launch();
  EXPECT_TRUE(IsFavorite(display, large));
  EXPECT_EQ(Log(), QStringList());
}

TEST_F(DisplayFavoritesTest, SaveBeforeAnyLoadWritesBackWhatIsStored) {
  // The second entry has a display key and a signature in another form than the first, to show
  // that a save carries along entries belonging to no display used here.
  SeedLists(kFavorites, {{KeyOf(display), Sig(large), PlistValue::NewBoolean(true)},
                         {"serial:1x2x3", Legacy(small), PlistValue::NewBoolean(true)}});
  SeedLists(kNames, {{KeyOf(display), Sig(large), PlistValue::NewString("Desk")}});
  // Taken before the launch, so the final comparison is with the lists as seeded and not with what
  // loading made of them.
  const QStringList favourites = Lines(kFavorites);
  const QStringList names = Lines(kNames);
  Launch();
  // Drops the lists from memory while the store stays loaded. A save that wrote out what it holds
  // would now empty both, so it has to start from the stored ones.
  ResetState();
  Save();
  EXPECT_TRUE(store->writes.contains(kFavorites));
  EXPECT_TRUE(store->writes.contains(kNames));
  EXPECT_EQ(Lines(kFavorites), favourites);
  EXPECT_EQ(Lines(kNames), names);
}

// A quit early in the start-up saves before the store has loaded: the
// lists it never read are left as stored.
TEST_F(DisplayFavoritesTest, SaveBeforeTheStoreHasLoadedKeepsTheStoredLists) {
  SetFavorite(display, large, true);
  SetModeName(display, large, "Desk");
  // Unlike Launch in the test above, this leaves the store not yet loaded when Save runs, so the
  // lists cannot be read first and must not be written as empty.
  Relaunch();
  ResetState();
  Save();

  // Only a full launch shows what the early save left behind, since the state in memory was reset.
  Launch();
  EXPECT_TRUE(IsFavorite(display, large));
  EXPECT_EQ(ModeName(display, large), "Desk");
}

}  // namespace
