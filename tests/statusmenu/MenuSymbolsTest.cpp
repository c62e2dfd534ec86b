// Symbol images: the cache, the fallbacks, menu items, tinted pictures and
// what each failure logs.
#include <QAction>
#include <functional>

#include "statusmenu/MenuSymbolsTestSupport.h"

using namespace MenuSymbols;

namespace {

// The item gets a glyph first, so "left as it was" can be told from "set to nothing". Every entry
// point is then tried with an empty name, and those that take a target also with a null one. None
// may reach the menu services or write a log line.
TEST_F(MenuSymbolsTest, AnEmptyNameGivesNothingAndAsksNothing) {
  NativeMenuItemRef item = Item("Apply");
  item->image = Glyph("star", "", 16);
  const NativeImageRef before = item->image;
  // Making the glyph above has already called the services. Without this the empty call list
  // expected below would hold those calls.
  system->ClearCalls();
  QAction action("Copy");

  EXPECT_EQ(Glyph("", "Lumetra", 16), nullptr);
  EXPECT_TRUE(PictureIcon("", 32).isNull());
  EXPECT_EQ(PictureAsset("", 32), nullptr);
  Apply(item.get(), "");
  Apply(nullptr, "star");
  ApplyDesktop(&action, "");
  ApplyDesktop(nullptr, "star");
  EXPECT_EQ(item->image, before);
  EXPECT_TRUE(action.icon().isNull());
  EXPECT_EQ(system->Calls(), QStringList());
  EXPECT_EQ(Log(), QStringList());
}

// Name, description and point size together form the key of a kept glyph. The size is compared as
// it is, without rounding to whole points: 16 and 16.0 share an entry, while 16.001 is loaded on
// its own.
TEST_F(MenuSymbolsTest, EachNameDescriptionAndSizeIsLoadedOnce) {
  const NativeImageRef star = Glyph("star", "", 16);
  ASSERT_TRUE(star);
  EXPECT_TRUE(star->isTemplate);
  EXPECT_EQ(star->size, QSizeF(16, 16));
  EXPECT_EQ(Glyph("star", "", 16), star);
  EXPECT_EQ(Glyph("star", "", 16.0), star);
  EXPECT_EQ(system->CountCalls("SymbolImage star|"), 1);

  const NativeImageRef others[] = {Glyph("star", "Favourite", 16), Glyph("star", "", 16.5),
                                   Glyph("star", "", 16.001), Glyph("display", "", 16)};
  for (const NativeImageRef& other : others) {
    ASSERT_TRUE(other);
    EXPECT_NE(other, star);
  }
  EXPECT_NE(others[1], others[2]);
  // The prefix without a name counts the loads of all symbols: one for the first star and one for
  // each of the four others.
  EXPECT_EQ(system->CountCalls("SymbolImage "), 5);

  // Sizes of 1 point and below share one entry.
  const NativeImageRef tiny = Glyph("star", "", 1);
  EXPECT_EQ(Glyph("star", "", 0), tiny);
  EXPECT_EQ(Glyph("star", "", -8), tiny);
  EXPECT_EQ(tiny->size, QSizeF(1, 1));
  EXPECT_EQ(Log(), QStringList());
}

// Both sides are multiplied by the point size over the longer side, which keeps the proportions.
// For "display", 18 / 20 is 0.9, so 20 x 16 becomes 18 x 14.4. A small symbol is enlarged the same
// way: 16 x 16 at 72 points grows by 4.5.
TEST_F(MenuSymbolsTest, TheLongerSideTakesThePointSize) {
  const struct {
    const char* name;
    QSizeF natural;
    double pointSize;
    QSizeF shown;
  } cases[] = {
      {"rectangle", QSizeF(32, 16), 16, QSizeF(16, 8)},
      {"ruler", QSizeF(10, 20), 16, QSizeF(8, 16)},
      {"display", QSizeF(20, 16), 18, QSizeF(18, 14.4)},
      {"calendar", QSizeF(16, 16), 72, QSizeF(72, 72)},
  };
  for (const auto& c : cases) {
    // The natural size has to be in place before the first Glyph call for the name, because a
    // loaded glyph is kept and would not pick up a later size.
    system->AddSymbol(c.name, c.natural);
    const NativeImageRef image = Glyph(c.name, "", c.pointSize);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->size, c.shown) << c.name;
  }
  // Without a configured copy and without a size of its own, the image
  // becomes square.
  system->NullCall("ConfiguredCopy");
  system->AddSymbol("stop", QSizeF(0, 0));
  EXPECT_EQ(Glyph("stop", "", 16)->size, QSizeF(16, 16));
}

// The symbol's own name is asked for first and the fallback second. The result is kept under the
// name that was requested, so asking again for "laptopcomputer" reaches no service although its
// symbol still does not exist.
TEST_F(MenuSymbolsTest, AMissingSymbolFallsBackOneStepUnderItsOwnName) {
  system->RemoveSymbol("laptopcomputer");
  const NativeImageRef laptop = Glyph("laptopcomputer", "", 16);
  ASSERT_TRUE(laptop);
  EXPECT_EQ(laptop->symbolName, "display");
  // Only the first two calls are compared, as preparing the image that was found may add more
  // calls after them.
  EXPECT_EQ(system->Calls().mid(0, 2),
            (QStringList{"SymbolImage laptopcomputer|", "SymbolImage display|"}));
  system->ClearCalls();
  EXPECT_EQ(Glyph("laptopcomputer", "", 16), laptop);
  EXPECT_EQ(system->Calls(), QStringList());
  // The fallback's own entry is a different one.
  EXPECT_NE(Glyph("display", "", 16), laptop);

  // With the fallback gone as well, the search ends with null. The single log line names the
  // requested symbol and not the fallback that was tried last.
  system->RemoveSymbol("star.slash");
  system->RemoveSymbol("star");
  EXPECT_EQ(Glyph("star.slash", "", 32), nullptr);
  EXPECT_EQ(Log(), QStringList{"Lumetra symbol is unavailable: star.slash"});
}

// An empty result means that the name has no fallback. Names that serve as fallbacks here, such as
// "star" and "display", have none themselves, so a search starting at "star.slash" ends after
// "star".
TEST_F(MenuSymbolsTest, FallbackNames) {
  const struct {
    const char* name;
    const char* fallback;
  } cases[] = {
      {"star.slash", "star"},
      {"rectangle.and.arrow.up.right.and.arrow.down.left", "rectangle"},
      {"arrow.up.left.and.arrow.down.right", "rectangle"},
      {"laptopcomputer", "display"},
      {"clock.arrow.circlepath", "arrow.clockwise"},
      {"arrow.triangle.2.circlepath", "arrow.clockwise"},
      {"bubble.left.and.bubble.right", "bubble.left"},
      {"star", ""},
      {"display", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FallbackSymbolName(c.name), c.fallback) << c.name;
}

// A null result is not kept, in contrast to a glyph: both requests reach the services, and both
// write their line.
TEST_F(MenuSymbolsTest, AnUnknownSymbolIsAskedForAndLoggedEveryTime) {
  EXPECT_EQ(Glyph("no.such.symbol", "", 16), nullptr);
  EXPECT_EQ(Glyph("no.such.symbol", "", 16), nullptr);
  EXPECT_EQ(system->CountCalls("SymbolImage no.such.symbol|"), 2);
  EXPECT_EQ(Log(), QStringList(2, "Lumetra symbol is unavailable: no.such.symbol"));
}

// The visibility request depends on the major version: at 26 the item keeps 0, at 27 and 31 it
// gets 1. The image itself is set at every version.
TEST_F(MenuSymbolsTest, ApplySetsTheImageAndAsksForVisibilityFromVersion27) {
  for (const auto& [version, visibility] : {std::pair{26, 0}, std::pair{27, 1}, std::pair{31, 1}}) {
    // The system version is read once and then kept, as the count of one call for two items shows.
    // The state has to be dropped for each row, or the later rows would still work with version
    // 26.
    MenuSymbols::ResetState();
    system->SetSystemMajorVersion(version);
    system->ClearCalls();
    NativeMenuItemRef apply = Item("Apply");
    NativeMenuItemRef details = Item("Details…");
    Apply(apply.get(), "checkmark");
    Apply(details.get(), "info.circle");
    ASSERT_TRUE(apply->image) << version;
    EXPECT_EQ(apply->image->symbolName, "checkmark");
    EXPECT_EQ(apply->image->size, QSizeF(16, 16));
    EXPECT_EQ(details->image->symbolName, "info.circle");
    EXPECT_EQ(apply->preferredImageVisibility, visibility) << version;
    EXPECT_EQ(details->preferredImageVisibility, visibility) << version;
    EXPECT_EQ(system->CountCalls("SystemMajorVersion"), 1) << version;
  }
  // A name without an image leaves the item as it was.
  NativeMenuItemRef item = Item("Remove Favorite");
  // The item must already carry an image here, since on an item without one a wrong reset to null
  // would go unnoticed.
  Apply(item.get(), "star");
  const NativeImageRef star = item->image;
  Apply(item.get(), "no.such.symbol");
  EXPECT_EQ(item->image, star);
}

// The symbol reaches the action twice over: as its Qt icon, and through the services as a 16 x 16
// image on the native item. The mnemonic "&" has to survive in the action's text.
TEST_F(MenuSymbolsTest, ApplyDesktopDrawsTheSymbolOnTheMenuBarItem) {
  system->SetSystemMajorVersion(27);
  QAction action("&Copy");
  ApplyDesktop(&action, "doc.on.doc");
  EXPECT_FALSE(action.icon().isNull());
  EXPECT_TRUE(action.isIconVisibleInMenu());
  EXPECT_EQ(action.text(), "&Copy");
  EXPECT_EQ(system->CountCalls("SetItemImage &Copy doc.on.doc 16x16"), 1);
  EXPECT_EQ(Log(), QStringList());
}

// One row of the failure table. The script prepares the services to fail, act makes the call and
// checks what is left afterwards, and line is the whole log expected from both.
struct FailureCase {
  const char* what;
  std::function<void(SimulatedMenuServices&)> script;
  std::function<void()> act;
  const char* line;
};

TEST_F(MenuSymbolsTest, EachFailureIsOneLogLine) {
  // Declared ahead of the table because the lambdas capture it by reference. It is still null
  // while the rows are built and gets a new item in each round of the loop.
  NativeMenuItemRef item;
  QAction action("Zoom");
  const FailureCase cases[] = {
      {"configuration", [](auto& s) { s.FailCall("ConfiguredCopy", "no configuration"); },
       [] {
         // A failed configuration costs only the configured copy: the symbol still comes at 16 x
         // 16 and is kept. The second request is answered from the cache, otherwise it would add a
         // second log line.
         const NativeImageRef star = Glyph("star", "", 16);
         ASSERT_TRUE(star);
         EXPECT_EQ(star->size, QSizeF(16, 16));
         EXPECT_EQ(Glyph("star", "", 16), star);
       },
       "Lumetra symbol configuration could not be applied: star: no configuration"},
      {"loading", [](auto& s) { s.FailCall("SymbolImage star|", "gone"); },
       [] { EXPECT_EQ(Glyph("star", "", 16), nullptr); },
       "Lumetra symbol could not be loaded: star: gone"},
      {"assigning", [](auto& s) { s.FailCall("SetItemImage", "refused"); },
       [&] {
         Apply(item.get(), "star");
         EXPECT_EQ(item->image, nullptr);
       },
       "Lumetra menu symbol could not be assigned: star: refused"},
      {"reading the system version",
       [](auto& s) { s.FailCall("SystemMajorVersion", "no version"); },
       [&] {
         // The image is already on the item when reading the version fails, and it stays there.
         // Only the visibility request is lost.
         Apply(item.get(), "star");
         EXPECT_TRUE(item->image);
       },
       "Lumetra menu symbol could not be assigned: star: no version"},
      {"visibility",
       [](auto& s) {
         // The version must be at least 27, since below that the visibility is not requested and
         // the prepared failure would never be reached.
         s.SetSystemMajorVersion(27);
         s.FailCall("SetItemPreferredImageVisibility", "refused");
       },
       [&] {
         Apply(item.get(), "star");
         EXPECT_TRUE(item->image);
       },
       "Lumetra menu image visibility could not be requested: refused"},
      {"wrapping a menu-bar item", [](auto& s) { s.FailCall("ItemForAction", "no handle"); },
       [&] {
         ApplyDesktop(&action, "arrow.up.left.and.arrow.down.right");
         EXPECT_TRUE(action.icon().isNull());
       },
       "Lumetra application menu symbol could not be assigned: arrow.up.left.and.arrow.down.right: "
       "no handle"},
      {"tinting", [](auto& s) { s.FailCall("TintedCopy", "no colour"); },
       [] { EXPECT_TRUE(PictureIcon("star", 32).isNull()); },
       "Lumetra button symbol could not be loaded: no colour"},
      {"converting", [](auto& s) { s.FailCall("PictureFrom", "no picture"); },
       [] { EXPECT_TRUE(PictureIcon("star", 32).isNull()); },
       "Lumetra button symbol could not be loaded: no picture"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Run by hand so that each row starts with new services, empty caches and an empty log. It
    // also points system at the new services, so the row's script has to come after it.
    SetUp();
    item = Item("Apply");
    c.script(*system);
    c.act();
    // The whole log is compared, so a failure that is reported twice or on two levels fails the
    // row as well.
    EXPECT_EQ(Log(), QStringList{QString::fromUtf8(c.line)});
  }
}

// A load that failed leaves no entry behind, neither a glyph nor a remembered null. Once the
// services answer again the same request succeeds, and the count of two includes the failed
// attempt.
TEST_F(MenuSymbolsTest, AFailedLoadIsNotKept) {
  system->FailCall("SymbolImage star|", "gone");
  EXPECT_EQ(Glyph("star", "", 16), nullptr);
  system->ClearFailures();
  EXPECT_TRUE(Glyph("star", "", 16));
  EXPECT_EQ(system->CountCalls("SymbolImage star|"), 2);
}

// The tint has to go on a copy. Menus share the cached glyph, and colouring that one would take
// away its template state for every later user.
TEST_F(MenuSymbolsTest, PicturesAreTintedCopiesInTheLabelColour) {
  system->SetLabelColour(QColor(200, 30, 40));
  const QPixmap picture = PictureIcon("star", 32);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(32, 32));
  EXPECT_EQ(picture.toImage().pixelColor(16, 16), QColor(200, 30, 40));
  // The cached glyph is still the template the menus use.
  const NativeImageRef glyph = Glyph("star", "", 32);
  EXPECT_TRUE(glyph->isTemplate);
  EXPECT_FALSE(glyph->tint.isValid());

  const PictureTQRRef asset = PictureAsset("star", 32);
  ASSERT_TRUE(asset);
  // The asset holds the same picture twice, at the requested size and at double that size: 32
  // gives 32 x 32 and 64 x 64.
  EXPECT_EQ(asset->Pic->size(), QSize(32, 32));
  EXPECT_EQ(asset->Pic2x->size(), QSize(64, 64));
  EXPECT_EQ(asset->Pic2x->pixelColor(40, 40), QColor(200, 30, 40));
}

// A picture once made is kept, in the label colour of the moment: a change
// of appearance gives pictures in the new colour, and a caller drawing on its
// picture changes no one else's.
TEST_F(MenuSymbolsTest, KeptPicturesFollowTheLabelColourAndStayEachCallersOwn) {
  // The first colour comes back at the end. By then its pictures have been painted blue by the
  // caller, so this also shows that returning to an earlier colour gives an unpainted picture.
  const QColor colours[] = {QColor(200, 30, 40), QColor(20, 180, 60), QColor(200, 30, 40)};
  for (const QColor& colour : colours) {
    SCOPED_TRACE(colour.name().toStdString());
    system->SetLabelColour(colour);
    // The second round asks for the same picture after the first one was filled with blue. Handing
    // out the kept image itself would make the colour checks read blue.
    for (int round = 0; round < 2; ++round) {
      const PictureTQRRef asset = PictureAsset("star", 16);
      ASSERT_TRUE(asset);
      EXPECT_EQ(asset->Pic->pixelColor(8, 8), colour);
      EXPECT_EQ(asset->Pic2x->pixelColor(20, 20), colour);
      asset->Pic->fill(Qt::blue);
      asset->Pic2x->fill(Qt::blue);
    }
    // Another size is a picture of its own.
    EXPECT_EQ(PictureAsset("star", 32)->Pic->size(), QSize(32, 32));
  }
}

// For size 32 the asset needs a 32 x 32 and a 64 x 64 copy, and a null for the larger one is
// enough to refuse it. A null is not a failure, so nothing is logged, and the icon, which does not
// need the larger copy, still works.
TEST_F(MenuSymbolsTest, APictureAssetNeedsBothSizes) {
  system->NullCall("TintedCopy star 64x64");
  EXPECT_EQ(PictureAsset("star", 32), nullptr);
  EXPECT_EQ(Log(), QStringList());
  EXPECT_FALSE(PictureIcon("star", 32).isNull());

  system->RemoveSymbol("ladybug");
  EXPECT_EQ(PictureAsset("ladybug", 32), nullptr);
  // Both sizes are looked up even though the first already found nothing, which gives one line for
  // each.
  EXPECT_EQ(Log(), QStringList(2, "Lumetra symbol is unavailable: ladybug"));
}

}  // namespace
