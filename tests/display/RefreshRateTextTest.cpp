// Two modes of one size whose rates would read alike ("60 Hz" twice) say
// what sets them apart; modes that read apart anyway keep the short text.
#include <gtest/gtest.h>

#include "display/RefreshRateText.h"
#include "foundation/LocaleScope.h"

namespace {

struct Mode {
  qint64 width, height;
  double rate;
  bool interlaced = false;
};

// One size goes to the plain and the pixel fields alike. Interlacing is set both as a field and as
// an IOFlags bit, so a reader of either gets the same answer.
CGDisplayModeRef Make(const Mode& m) {
  auto mode = std::make_shared<CGDisplayModeTQR>();
  mode->Width = mode->WidthPixels = m.width;
  mode->Height = mode->HeightPixels = m.height;
  mode->RefreshRate = m.rate;
  mode->Flag_Interlaced = m.interlaced;
  if (m.interlaced) mode->IOFlags |= DisplayModeFlags::kInterlaced;
  return mode;
}

// The text grows only as far as it must. 60.0 beside 59.9962 would still read 60.00 at two
// decimals, so both take three; 59.94 differs already, so an interlaced mode at that rate goes
// without the word.
TEST(RefreshRateTextTest, TwoModesOfOneSizeNeverReadTheSameUnlessTheyAreTheSame) {
  const struct {
    const char* what;
    Mode a, b;
    const char *textA, *textB;
  } rows[] = {
      {"60 and 59.94", {1920, 1080, 60.0}, {1920, 1080, 59.94}, "60 Hz", "59.94 Hz"},
      {"progressive and interlaced",
       {1920, 1080, 60.0},
       {1920, 1080, 60.0, true},
       "60 Hz",
       "60 Hz, interlaced"},
      {"apart beyond two decimals",
       {1920, 1080, 60.0},
       {1920, 1080, 59.9962},
       "60.000 Hz",
       "59.996 Hz"},
      {"interlaced at 59.94 beside progressive at 60",
       {1920, 1080, 60.0},
       {1920, 1080, 59.94, true},
       "60 Hz",
       "59.94 Hz"},
      {"the same rate at another size", {1920, 1080, 60.0}, {1280, 720, 60.0}, "60 Hz", "60 Hz"},
      // The same mode twice: nothing sets them apart, and a list shows one.
      {"exact duplicates", {1920, 1080, 60.0}, {1920, 1080, 60.0}, "60 Hz", "60 Hz"},
      {"no fixed rate", {1920, 1080, 0}, {1920, 1080, 0, true}, "Automatic", "Automatic"},
  };
  // A point in every locale.
  LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const CGDisplayModeRef a = Make(row.a), b = Make(row.b);
    // The null entry between the two has to be passed over without changing either text.
    const QList<CGDisplayModeRef> modes{a, nullptr, b};
    EXPECT_EQ(RefreshRateText::Among(*a, modes, "Automatic"), row.textA);
    EXPECT_EQ(RefreshRateText::Among(*b, modes, "Automatic"), row.textB);
  }
}

// Each text is chosen against the whole list. The progressive mode needs three decimals because of
// 59.9962, yet the interlaced one is already told apart by its word and keeps the short 60.
TEST(RefreshRateTextTest, ThreeModesAlikeAreEachToldApart) {
  const CGDisplayModeRef progressive = Make({1920, 1080, 60.0});
  const CGDisplayModeRef slower = Make({1920, 1080, 59.9962});
  const CGDisplayModeRef interlaced = Make({1920, 1080, 60.0, true});
  const QList<CGDisplayModeRef> modes{progressive, slower, interlaced};
  EXPECT_EQ(RefreshRateText::Among(*progressive, modes, "Automatic"), "60.000 Hz");
  EXPECT_EQ(RefreshRateText::Among(*slower, modes, "Automatic"), "59.996 Hz");
  EXPECT_EQ(RefreshRateText::Among(*interlaced, modes, "Automatic"), "60 Hz, interlaced");
}

}  // namespace
