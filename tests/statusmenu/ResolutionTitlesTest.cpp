// Titles of resolution items: the plain title, the styled one with drawn
// badges, and the badges themselves.
#include <QFontDatabase>

#include "statusmenu/MenuSymbolsTestSupport.h"

using namespace MenuSymbols;

namespace {

// Adds a way to write a styled title down as one line, so that its bold runs, gaps and badges can
// be compared with a literal in a single check.
class ResolutionTitlesTest : public MenuSymbolsTest {
 protected:
  // The styled title as text: text runs as they are (with "*" around bold
  // ones), badges as [their text]; runs joined by "|".
  static QString Shape(const StyledTextRef& title) {
    // A missing title gets a text of its own, so it cannot be mistaken for a title without runs.
    if (!title) return QStringLiteral("(none)");
    QStringList runs;
    for (const StyledText::Run& run : title->runs) {
      if (run.attributes.attachment) {
        runs.append('[' + run.attributes.attachment->accessibilityDescription + ']');
        // A badge takes up one position in the text as U+FFFC, the object replacement character.
        // Checking it here, with the lowered baseline and the absent font, covers the badges of
        // each title that is passed to Shape.
        EXPECT_EQ(run.text, QString(QChar(0xFFFC)));
        EXPECT_EQ(run.attributes.baselineOffset, -3.0);
        EXPECT_FALSE(run.attributes.font);
        continue;
      }
      // A run without a font counts as not bold, even if bold was asked for.
      const bool bold = run.attributes.font && run.attributes.font->bold();
      runs.append(bold ? '*' + run.text + '*' : run.text);
    }
    return runs.join(u'|');
  }
};

TEST_F(ResolutionTitlesTest, PlainAndStyledTitles) {
  // The plain title joins its parts with " · ", while the styled one keeps prefix and size in one
  // run and puts a run of two spaces before each badge. HiDPI leaves the brackets and becomes the
  // first badge; Stretched stays in the text, whichever of the two words comes first. Spaces
  // around the resolution are dropped, and an empty badge or prefix adds no separator.
  const struct {
    const char* prefix;
    const char* resolution;
    const char* badge;
    bool bold;
    const char* plain;
    const char* styled;
  } cases[] = {
      {"", "1920 × 1080", "16:9", true, "1920 × 1080 · 16:9", "*1920 × 1080*|*  *|[16:9]"},
      {"Work", "1440 × 900 (HiDPI)", "16:10", false, "Work · 1440 × 900 · HiDPI · 16:10",
       "Work · 1440 × 900|  |[HiDPI]|  |[16:10]"},
      {"", "1440 × 900 (HiDPI; Stretched)", "", false, "1440 × 900 (Stretched) · HiDPI",
       "1440 × 900 (Stretched)|  |[HiDPI]"},
      {"", "1024 × 768 (Stretched)", "", false, "1024 × 768 (Stretched)", "1024 × 768 (Stretched)"},
      {"", "2560 × 1440 (Stretched; HiDPI)", "", true, "2560 × 1440 (Stretched) · HiDPI",
       "*2560 × 1440 (Stretched)*|*  *|[HiDPI]"},
      {"Desk", "  1280 × 800  ", "", true, "Desk · 1280 × 800", "*Desk · 1280 × 800*"},
      {"Studio Display", "5120 × 2880", "", false, "Studio Display · 5120 × 2880",
       "Studio Display · 5120 × 2880"},
  };
  for (const auto& c : cases) {
    // The item starts with a title and a tip, so a field that was merely left alone would show up
    // below.
    NativeMenuItemRef item = Item("old");
    item->toolTip = "old tip";
    ApplyResolutionTitle(item.get(), QString::fromUtf8(c.resolution), QString::fromUtf8(c.badge),
                         c.bold, QString::fromUtf8(c.prefix));
    EXPECT_EQ(item->title, QString::fromUtf8(c.plain));
    EXPECT_EQ(Shape(item->attributedTitle), QString::fromUtf8(c.styled)) << c.plain;
    EXPECT_EQ(item->toolTip, "");
  }
  // No title above may have logged a failure. The call with a null item that follows has no result
  // to compare and passes by returning.
  EXPECT_EQ(Log(), QStringList());
  ApplyResolutionTitle(nullptr, "1920 × 1080", "16:9", true, "");
}

TEST_F(ResolutionTitlesTest, WithoutAMenuFontTheStyledTitleHasNoFont) {
  system->SetMenuFont(std::nullopt);
  NativeMenuItemRef item = Item("");
  ApplyResolutionTitle(item.get(), "1920 × 1080", "16:9", true, "");
  ASSERT_TRUE(item->attributedTitle);
  EXPECT_FALSE(item->attributedTitle->runs.first().attributes.font);
  // No stars appear although bold was asked for, since there is no font to carry it. Having no
  // font is an accepted state: text, gap and badge are still made and nothing is logged, whereas a
  // font call that fails costs the item its styled title.
  EXPECT_EQ(Shape(item->attributedTitle), "1920 × 1080|  |[16:9]");
  EXPECT_EQ(Log(), QStringList());
}

// Styled titles are made once and shared; a new menu font must still show.
TEST_F(ResolutionTitlesTest, ItemsWithOneTitleShareItUntilTheMenuFontChanges) {
  NativeMenuItemRef first = Item("");
  NativeMenuItemRef second = Item("");
  ApplyResolutionTitle(first.get(), "1440 × 900 (HiDPI)", "16:10", false, "");
  ApplyResolutionTitle(second.get(), "1440 × 900 (HiDPI)", "16:10", false, "");
  ASSERT_TRUE(first->attributedTitle);
  // Compares the two references and not the texts behind them, as equal titles made twice would
  // not be shared.
  EXPECT_EQ(first->attributedTitle, second->attributedTitle);

  QFont larger = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  larger.setPointSize(31);
  system->SetMenuFont(larger);
  ApplyResolutionTitle(second.get(), "1440 × 900 (HiDPI)", "16:10", false, "");
  ASSERT_TRUE(second->attributedTitle);
  EXPECT_EQ(second->attributedTitle->runs.first().attributes.font, larger);
  // The first item keeps the title it was given, so a font change must lead to a new title and not
  // alter the shared one under items that still show it.
  EXPECT_NE(first->attributedTitle->runs.first().attributes.font, larger);
  // Bold is a title of its own.
  ApplyResolutionTitle(second.get(), "1440 × 900 (HiDPI)", "16:10", true, "");
  // The gaps are bold too, which is why the runs of two spaces carry stars.
  EXPECT_EQ(Shape(second->attributedTitle), "*1440 × 900*|*  *|[HiDPI]|*  *|[16:10]");
}

TEST_F(ResolutionTitlesTest, WhenTheStyledTitleCannotBeMadeThePlainOneShows) {
  const struct {
    const char* what;
    // For NewStyledText the name is followed by how the text begins, so that one piece of the
    // title fails while the others are still made: "Work" picks out the base text "Work · 1440 ×
    // 900".
    const char* call;  // the call that gives null, or fails with "broken"
    bool fails;
    // A call that fails with an error is logged, while one that gives null drops the styled title
    // without a word.
    QStringList log;
  } cases[] = {
      {"a badge cannot be drawn",
       "ImageFromPicture",
       true,
       {"Lumetra menu badge could not be rendered: broken"}},
      {"the font cannot be had",
       "MenuFont",
       true,
       {"Lumetra resolution badge could not be assigned: broken"}},
      {"the base text cannot be made", "NewStyledText Work", false, {}},
      {"a gap cannot be made", "NewStyledText  ", false, {}},
      {"a badge character cannot be made", "NewStyledText \uFFFC", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs the set-up again for each case, because badges and titles are shared once made, and a
    // failure would not be reached through ones left over from the case before.
    SetUp();
    NativeMenuItemRef item = Item("");
    // An earlier title of the same item is not left standing.
    ApplyResolutionTitle(item.get(), "800 × 600", "4:3", false, "");
    // Without this the null check below could pass with nothing having been cleared. The earlier
    // title uses the badge 4:3, so HiDPI and 16:10 still have to be drawn when the failure is set.
    ASSERT_TRUE(item->attributedTitle);
    GlobalMethods::ClearDebugLog();
    if (c.fails)
      system->FailCall(QString::fromUtf8(c.call), "broken");
    else
      system->NullCall(QString::fromUtf8(c.call));
    item->toolTip = "old tip";
    ApplyResolutionTitle(item.get(), "1440 × 900 (HiDPI)", "16:10", true, "Work");
    EXPECT_EQ(item->title, "Work · 1440 × 900 · HiDPI · 16:10");
    EXPECT_EQ(item->attributedTitle, nullptr);
    EXPECT_EQ(item->toolTip, "");
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(ResolutionTitlesTest, EachBadgeIsDrawnOnceAndShared) {
  const NativeImageRef retina = TextBadge("Retina");
  ASSERT_TRUE(retina);
  EXPECT_EQ(TextBadge("Retina"), retina);
  EXPECT_EQ(system->CountCalls("ImageFromPicture"), 1);
  // A template image is shown by its opacity alone, in a colour the system picks, which would lose
  // the grey and white of a badge.
  EXPECT_FALSE(retina->isTemplate);
  EXPECT_EQ(retina->accessibilityDescription, "Retina");

  // A runaway text is refused rather than drawn on a huge picture.
  EXPECT_EQ(TextBadge(QString(3000, u'W')), nullptr);
  EXPECT_EQ(
      Log(),
      QStringList{"Lumetra menu badge could not be rendered: The badge text is too long to draw."});
  GlobalMethods::ClearDebugLog();

  // With the calls cleared, the empty list below shows that an empty text is turned away before
  // the system is asked for anything; unlike the overlong text, it is not logged.
  system->ClearCalls();
  EXPECT_EQ(TextBadge(""), nullptr);
  EXPECT_EQ(system->Calls(), QStringList());
  EXPECT_EQ(Log(), QStringList());
}

// The white text's columns and rows in the badge picture.
QRect TextBounds(const QImage& picture) {
  // Starts as a null rectangle, which adds nothing when united with another, so the first bright
  // pixel sets the bounds and later ones widen them. A picture without bright pixels gives an
  // empty result, which callers have to check.
  QRect bounds;
  // The limit 0xC0 is 192 and the pill's grey 0x66 is 102, so the background stays out, and the
  // smoothed edges of letters count only where they are nearly white.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) > 0xC0) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

TEST_F(ResolutionTitlesTest, BadgesAreGreyPillsWithCentredWhiteText) {
  const NativeImageRef letter = TextBadge("A");
  const NativeImageRef ratio = TextBadge("16:10");
  const NativeImageRef phrase = TextBadge("A badge with a much longer text");
  for (const NativeImageRef& badge : {letter, ratio, phrase}) {
    ASSERT_TRUE(badge);
    const QImage& picture = badge->picture;
    SCOPED_TRACE(badge->accessibilityDescription.toStdString());
    EXPECT_EQ(picture.height(), 32);
    // Two pixels make one point: 32 rows give a height of 16, and the 48 columns of the letter
    // badge a width of 24.
    EXPECT_EQ(badge->size, QSizeF(picture.width() / 2.0, 16));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);  // a rounded corner
    // Row 1 at the middle column lies above the text, so the pill's own colour shows there.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 1), QColor(0x66, 0x66, 0x66));
    const QRect text = TextBounds(picture);
    ASSERT_FALSE(text.isEmpty());
    // The right edge is the last column inside the text, hence the 1: text in columns 19 to 28 of
    // a picture 48 wide leaves 19 on the left and 48 - 1 - 28 = 19 on the right.
    EXPECT_NEAR(text.left(), picture.width() - 1 - text.right(), 2);
    // The limit is looser than the one across, as letters stand on a baseline and not around the
    // middle of their line.
    EXPECT_NEAR(text.top(), picture.height() - 1 - text.bottom(), 6);
  }
  EXPECT_EQ(letter->picture.width(), 48);
  EXPECT_EQ(letter->size, QSizeF(24, 16));
  EXPECT_GT(phrase->picture.width(), 48);
  // Wider by about the text's own width, with 8 pixels or so either side.
  const QRect phraseText = TextBounds(phrase->picture);
  EXPECT_NEAR(phrase->picture.width() - phraseText.width(), 16, 4);
}

}  // namespace
