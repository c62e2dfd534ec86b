/*
 * Checks the captions a display mode gets in the status menu, how a group of modes is reduced to
 * one per variant, and how menu items get their tags, targets and symbols. The modes are built by
 * hand in NewMode, so two of them can differ in exactly one field. Captions are compared as whole
 * strings, some of them under a German locale to show that number formatting does not follow it.
 * The variant tests also hold the grouping against the signatures used for stored favourites,
 * since the two have to agree on which modes are the same.
 */
#include <limits>

#include "foundation/LocaleScope.h"
#include "statusmenu/StatusMenuTestSupport.h"

namespace {

// A pixel size of 0 means "same as the width or height", so short calls give an unscaled mode. The
// number defaults to 1, so modes built without one share it and differ only in what the caller
// passes.
CGDisplayModeRef NewMode(qint64 width, qint64 height, double rate, bool safe, qint64 id = 1,
                         qint64 pixelWidth = 0, qint64 pixelHeight = 0,
                         const QString& encoding = "--------RRRRRRRRGGGGGGGGBBBBBBBB") {
  auto mode = std::make_shared<CGDisplayModeTQR>();
  mode->Width = width;
  mode->Height = height;
  mode->WidthPixels = pixelWidth ? pixelWidth : width;
  mode->HeightPixels = pixelHeight ? pixelHeight : height;
  mode->RefreshRate = rate;
  mode->Safe = safe;
  // The flags follow the safe argument, so passing a different one changes two fields at once. A
  // test that wants to vary Safe alone has to change it after construction.
  mode->IOFlags = safe ? 0x3 : 0x1;
  mode->IODisplayModeID = id;
  mode->New_PixelEncoding = encoding;
  return mode;
}

TEST(StatusMenuCaptionsTest, AspectRatios) {
  // Known ratios must match exactly: 1366 / 768 is 1.7786, close to 16:9 but shown as 1.78:1.
  // Other ratios are rounded to two decimals without trailing zeros, so 3840 / 1600 gives 2.4:1. A
  // zero or negative side gives an empty text.
  const struct {
    qint64 width, height;
    const char* text;
  } rows[] = {
      {1920, 1080, "16:9"},  {1440, 900, "16:10"},  {1280, 1024, "5:4"},    {1024, 768, "4:3"},
      {1000, 1000, "1:1"},   {2100, 900, "21:9"},   {1500, 1000, "3:2"},    {2000, 1000, "2:1"},
      {3000, 1000, "3:1"},   {1366, 768, "1.78:1"}, {2560, 1080, "2.37:1"}, {3440, 1440, "2.39:1"},
      {3840, 1600, "2.4:1"}, {768, 1024, "0.75:1"}, {0, 768, ""},           {1920, -1, ""}};
  // A dot in every locale.
  LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
  for (const auto& row : rows)
    EXPECT_EQ(StatusMenuItem::AspectRatio(row.width, row.height), row.text)
        << row.width << "x" << row.height;
}

TEST(StatusMenuCaptionsTest, ModeCaptions) {
  // German writes a decimal comma, so a rate formatted by the locale would come out as "59,94" and
  // fail here.
  LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(StatusMenuItem::ModeCaption(nullptr), "Display mode");
  EXPECT_EQ(StatusMenuItem::ModeCaption(NewMode(1920, 1080, 59.94, true)),
            "Millions (24 bit) · 59.94 Hz");
  EXPECT_EQ(StatusMenuItem::ModeCaption(NewMode(1920, 1080, 60, true)),
            "Millions (24 bit) · 60 Hz");
  // Rates are rounded to two decimals, 74.976 to 74.98, while a whole rate such as 60 shows none.
  EXPECT_EQ(StatusMenuItem::ModeCaption(NewMode(1920, 1080, 74.976, true)),
            "Millions (24 bit) · 74.98 Hz");
  // A rate of 0 or below reads as automatic, an encoding that is not recognised drops the colour
  // part, and a mode that is not safe gets a closing remark.
  EXPECT_EQ(StatusMenuItem::ModeCaption(NewMode(640, 480, 0, false, 1, 0, 0, "weird")),
            "Automatic refresh rate · Additional mode");
  EXPECT_EQ(StatusMenuItem::ModeCaption(NewMode(640, 480, -1, true, 1, 0, 0, "-RRRRRGGGGGBBBBB")),
            "Thousands (16 bit) · Automatic refresh rate");
}

TEST(StatusMenuCaptionsTest, VariantCaptionsAddPixelsThenModeNumbersOnlyWhenNeeded) {
  // Against at60, at50 differs in rate, small in pixel size, and twin only in its mode number.
  // Each therefore calls for a different amount of detail in the caption.
  const CGDisplayModeRef at60 = NewMode(1440, 900, 60, true, 10, 2880, 1800);
  const CGDisplayModeRef at50 = NewMode(1440, 900, 50, true, 11, 2880, 1800);
  const CGDisplayModeRef small = NewMode(1440, 900, 60, true, 12, 1440, 900);
  const CGDisplayModeRef twin = NewMode(1440, 900, 60, true, 13, 2880, 1800);

  EXPECT_EQ(StatusMenuItem::VariantCaption(nullptr, {at60}), "Display mode");
  EXPECT_EQ(StatusMenuItem::VariantCaption(at60, {}), "Millions (24 bit) · 60 Hz");
  // The rates already tell these two apart, so neither pixels nor a number are added.
  EXPECT_EQ(StatusMenuItem::VariantCaption(at60, {at60, at50}), "Millions (24 bit) · 60 Hz");
  // Now small shares the colour and rate text with at60, so the pixel size comes in front. The
  // null entry in the group is passed over.
  EXPECT_EQ(StatusMenuItem::VariantCaption(at60, {at60, at50, small, nullptr}),
            "2880 × 1800 pixels · Millions (24 bit) · 60 Hz");
  EXPECT_EQ(StatusMenuItem::VariantCaption(small, {at60, small}),
            "1440 × 900 pixels · Millions (24 bit) · 60 Hz");
  // The pixel size rules out small but not at60, which has the same 2880 × 1800, so the mode
  // number is added as the last resort.
  EXPECT_EQ(StatusMenuItem::VariantCaption(twin, {at60, small, twin}),
            "2880 × 1800 pixels · Millions (24 bit) · 60 Hz · Mode 13");
}

// A progressive and an interlaced mode at one rate, as a television's list
// holds them: the interlaced one says so, and neither needs a mode number.
TEST(StatusMenuCaptionsTest, AnInterlacedVariantSaysSo) {
  const CGDisplayModeRef progressive = NewMode(1920, 1080, 60, true, 10);
  const CGDisplayModeRef interlaced = NewMode(1920, 1080, 60, true, 11);
  // The field and the flag bit are set together so that the mode does not contradict itself.
  interlaced->Flag_Interlaced = true;
  interlaced->IOFlags |= DisplayModeFlags::kInterlaced;
  const QList<CGDisplayModeRef> group{progressive, interlaced};
  EXPECT_EQ(StatusMenuItem::VariantCaption(progressive, group), "Millions (24 bit) · 60 Hz");
  EXPECT_EQ(StatusMenuItem::VariantCaption(interlaced, group),
            "Millions (24 bit) · 60 Hz, interlaced");
}

class UniqueResolutionModesTest : public StatusMenuTest {};

TEST_F(UniqueResolutionModesTest, OneModePerVariantWithTheCurrentModeFirst) {
  auto display = std::make_shared<CGDisplayTQR>();
  const CGDisplayModeRef a = NewMode(1920, 1080, 60, true, 1);
  const CGDisplayModeRef aAgain = NewMode(1920, 1080, 60, true, 2);  // differs only in its number
  const CGDisplayModeRef b = NewMode(1920, 1080, 50, true, 3);
  const CGDisplayModeRef c = NewMode(1920, 1080, 30, true, 4);
  const CGDisplayModeRef deep =
      NewMode(1920, 1080, 60, true, 5, 0, 0, "--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB");
  // The index lists below count positions here, the null entry included: a is 0, aAgain 1, b 2,
  // the null 3, c 4 and deep 5.
  display->AvailableModes = {a, aAgain, b, nullptr, c, deep};
  using StatusMenuItem::UniqueResolutionModes;

  EXPECT_EQ(UniqueResolutionModes(display, {0, 1, 2, 4, 5}, nullptr),
            (QList<CGDisplayModeRef>{a, b, c, deep}));
  // The current mode stands in for its variant and leads; the rest keep order.
  EXPECT_EQ(UniqueResolutionModes(display, {0, 1, 2, 4}, aAgain),
            (QList<CGDisplayModeRef>{aAgain, b, c}));
  // c moves from the last place to the first, and a and b keep their order behind it.
  EXPECT_EQ(UniqueResolutionModes(display, {0, 2, 4}, c), (QList<CGDisplayModeRef>{c, a, b}));
  // A current mode outside the group changes nothing.
  EXPECT_EQ(UniqueResolutionModes(display, {2, 0}, deep), (QList<CGDisplayModeRef>{b, a}));
  // Indices outside the list, and absent entries, are skipped.
  EXPECT_TRUE(UniqueResolutionModes(display, {-1, 6, 3}, nullptr).isEmpty());
  EXPECT_TRUE(UniqueResolutionModes(nullptr, {0}, nullptr).isEmpty());
}

TEST_F(UniqueResolutionModesTest, VariantsDifferInAFieldOfTheSignature) {
  using StatusMenuItem::UniqueResolutionModes;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Builds the usual 1920 × 1080 mode and applies one change to it, for fields that NewMode does
  // not take or sets along with another.
  const auto changed = [](void (*change)(CGDisplayModeTQR&)) {
    CGDisplayModeRef mode = NewMode(1920, 1080, 60, true, 1);
    change(*mode);
    return mode;
  };
  // Rates count as equal when they agree to three decimals: 60.0004 and 60.0006 become 60.000 and
  // 60.001, two variants, while 59.9996 and 60.0004 both become 60.000. Modes with a zero side are
  // told apart by encoding alone, so 0 × 1080 at 60 and 0 × 720 at 50 count as one.
  const struct {
    const char* what;
    CGDisplayModeRef a, b;
    bool oneVariant;
  } cases[] = {
      {"width", NewMode(1920, 1080, 60, true), NewMode(1921, 1080, 60, true), false},
      {"height", NewMode(1920, 1080, 60, true), NewMode(1920, 1081, 60, true), false},
      {"pixel width", NewMode(1920, 1080, 60, true), NewMode(1920, 1080, 60, true, 1, 3840), false},
      {"pixel height", NewMode(1920, 1080, 60, true), NewMode(1920, 1080, 60, true, 1, 1920, 2160),
       false},
      {"I/O flags", NewMode(1920, 1080, 60, true), changed([](auto& m) { m.IOFlags = 0x7; }),
       false},
      {"encoding", NewMode(1920, 1080, 60, true),
       NewMode(1920, 1080, 60, true, 1, 0, 0, "--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB"), false},
      {"encoding's letter case", NewMode(1920, 1080, 60, true, 1, 0, 0, "rgb"),
       NewMode(1920, 1080, 60, true, 1, 0, 0, "RGB"), false},
      {"rate", NewMode(1920, 1080, 60, true), NewMode(1920, 1080, 59.94, true), false},
      {"rate in the third decimal", NewMode(1920, 1080, 60.0004, true),
       NewMode(1920, 1080, 60.0006, true), false},
      {"rate beyond three decimals", NewMode(1920, 1080, 60.0001, true),
       NewMode(1920, 1080, 60.0002, true), true},
      {"rates rounded to one text", NewMode(1920, 1080, 59.9996, true),
       NewMode(1920, 1080, 60.0004, true), true},
      {"zero rates of either sign", NewMode(1920, 1080, 0.0, true), NewMode(1920, 1080, -0.0, true),
       true},
      {"no rate", NewMode(1920, 1080, nan, true), NewMode(1920, 1080, nan, true), true},
      {"no rate and a rate", NewMode(1920, 1080, nan, true), NewMode(1920, 1080, 0, true), false},
      {"mode number", NewMode(1920, 1080, 60, true, 1), NewMode(1920, 1080, 60, true, 2), true},
      {"safety", NewMode(1920, 1080, 60, true), changed([](auto& m) { m.Safe = false; }), true},
      {"no signature, one encoding", NewMode(0, 1080, 60, true), NewMode(0, 720, 50, true), true},
      {"no signature, two encodings", NewMode(0, 1080, 60, true),
       NewMode(0, 1080, 60, true, 1, 0, 0, "RGB"), false},
      {"a signature and none", NewMode(1920, 1080, 60, true), NewMode(1920, 0, 60, true), false},
  };
  for (const auto& c : cases) {
    auto display = std::make_shared<CGDisplayTQR>();
    display->AvailableModes = {c.a, c.b};
    // Without a current mode the first of a variant's modes in index order stands for it, hence a
    // and not b.
    const auto expected =
        c.oneVariant ? QList<CGDisplayModeRef>{c.a} : QList<CGDisplayModeRef>{c.a, c.b};
    EXPECT_EQ(UniqueResolutionModes(display, {0, 1}, nullptr), expected) << c.what;
    // Variants are what the stored favourites tell apart.
    if (c.a->Width > 0 && c.a->Height > 0) {
      // Only modes with a real size are compared this way. Two modes without a signature can still
      // be two variants by their encoding, which a comparison of signatures would not show.
      EXPECT_EQ(DisplayFavorites::ModeSignature(c.a) == DisplayFavorites::ModeSignature(c.b),
                c.oneVariant)
          << c.what;
    }
    // The current mode stands for its variant.
    if (c.oneVariant) {
      EXPECT_EQ(UniqueResolutionModes(display, {0, 1}, c.b), QList<CGDisplayModeRef>{c.b})
          << c.what;
    }
  }
}

class ItemHelpersTest : public StatusMenuTest {};

TEST_F(ItemHelpersTest, TagsTargetsAndSymbolsOfItems) {
  using namespace StatusMenuItem;
  const NativeMenuRef menu = NewMenu("Test");
  EXPECT_FALSE(menu->autoenablesItems);
  // Positive tags are one-based positions in this list, and an entry reads "display/action". Tag 1
  // therefore leads to "3/-2": display 3, action -2.
  sSpecificResMenuTags = {"3/-2"};
  AppendTQR(menu, "Detailed Information…", 1, true, 0);
  // Tag 5 has no entry in the list, so the item gets no symbol and the fallback target, display 0
  // with action -1.
  AppendTQR(menu, "Beyond the table", 5, true, 0);
  AppendTQR(menu, "Settings…", -7, true, 0);
  AppendTQR(menu, "About Lumetra…", -1, false, 0);
  auto display = std::make_shared<CGDisplayTQR>();
  display->UniqueUD = 4;
  // Appending for a display adds "4/-5" to the list and uses its position, 2, as the tag. The call
  // with no display after it adds neither an item nor an entry.
  AppendDisplayTQR(menu, display, -5, "Clear Favorite Resolutions", "trash", nullptr, true);
  AppendDisplayTQR(menu, nullptr, -5, "No display", "trash", nullptr, false);
  AddSeparatorTQR(menu);

  EXPECT_EQ(Outline(menu),
            (QStringList{"Detailed Information… #1 {info.circle}", "Beyond the table #5",
                         "Settings… #-7 {gearshape} ^,", "About Lumetra… #-1 {info.circle} (off)",
                         "Clear Favorite Resolutions #2 {trash} ✓", "---"}));
  EXPECT_EQ(sSpecificResMenuTags, (QStringList{"3/-2", "4/-5"}));
  EXPECT_EQ(Item(menu->items[0])->TargetDisplayUID, 3);
  EXPECT_EQ(Item(menu->items[0])->TargetAction, -2);
  EXPECT_EQ(Item(menu->items[1])->TargetDisplayUID, 0);
  EXPECT_EQ(Item(menu->items[1])->TargetAction, -1);
  EXPECT_EQ(Item(menu->items[2])->keyEquivalentModifierMask, 0x100000);
  EXPECT_EQ(Item(menu->items[4])->TargetDisplayUID, 4);
  // Every item, the separator too, is also held in this list in menu order.
  EXPECT_EQ(mSavedMenuRefs, menu->items);

  EXPECT_EQ(SymbolForTag(0), "");
  EXPECT_EQ(SymbolForTag(-19), "");
  // The item with tag 2 did get "trash", but from its caller; the tag itself has no symbol.
  EXPECT_EQ(SymbolForTag(2), "");  // "4/-5"
  EXPECT_EQ(SymbolForTag(-18), "square.and.arrow.up");
}

}  // namespace
