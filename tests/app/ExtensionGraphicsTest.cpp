/*
 * Checks the drawing and picture helpers by reading single pixels. A painting test makes a Ground,
 * lets a helper paint through its painter, calls Done to finish, and compares pixels just inside
 * and just outside the expected area. Untouched pixels still have the blank colour, so painting
 * too far shows up as clearly as painting too little. The later tests pass pictures to the
 * scaling, cloning and dimming helpers and compare size, alpha and identity.
 */
#include <gtest/gtest.h>

#include "app/ExtensionGraphics.h"
#include "app/PictureTQR.h"
#include "base/RuntimeException.h"

namespace {

using namespace ExtensionGraphics;

// Must differ from the colours the tests paint with, or an untouched pixel could pass for a
// painted one.
const QColor kBlank(1, 2, 3);

// A blank ground painted through a painter at the given device pixel ratio.
struct Ground {
  // The image holds width times scale pixels across, but the painter still works in unscaled
  // units. The ratio has to be set before begin, where the painter takes up the scale of its
  // device.
  explicit Ground(int width, int height, int scale = 1)
      : image(width * scale, height * scale, QImage::Format_ARGB32) {
    image.fill(kBlank);
    image.setDevicePixelRatio(scale);
    painter.begin(&image);
  }
  // Ends the painter before the image is handed out; nothing can be painted on this ground
  // afterwards.
  QImage Done() {
    painter.end();
    return image;
  }
  // Declared before the painter, so it is destroyed after it: a painter must not outlive the
  // device it paints on.
  QImage image;
  QPainter painter;
};

// Takes device pixels: at scale 2 the painter's point 1,2 is read at 2,4.
QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST(ExtensionGraphicsTest, OldRowGradientRunsFromFirstToLastColourInclusive) {
  Ground g(20, 20);
  // A height of 10 from row 3 paints eleven rows, 3 to 13, as both end colours are included. Row 8
  // is step 5 of 10, so 255 gives 127.5 and is cut to 127. Left 2 and width 5 cover columns 2 to
  // 6.
  PaintGradientTQR(g.painter, 0, 10, 3, QColor(0, 0, 0), QColor(255, 100, 10), 2, 5, false);
  const QImage image = g.Done();
  EXPECT_EQ(At(image, 2, 3), QColor(0, 0, 0));
  EXPECT_EQ(At(image, 6, 13), QColor(255, 100, 10));
  EXPECT_EQ(At(image, 2, 8), QColor(127, 50, 5));  // halfway, truncated
  EXPECT_EQ(At(image, 7, 8), kBlank);              // left + width - 1 is the last column
  EXPECT_EQ(At(image, 1, 8), kBlank);
  EXPECT_EQ(At(image, 2, 2), kBlank);
  EXPECT_EQ(At(image, 2, 14), kBlank);
}

TEST(ExtensionGraphicsTest, NewRowGradientStopsOneStepShort) {
  Ground g(20, 20);
  // Here a height of 10 means ten rows, 3 to 12. The last is step 9 of 10, so 250 reaches 225 and
  // the end colour itself is not painted.
  PaintGradientNewTQR(g.painter, false, 0, 3, 4, 10, QColor(0, 0, 0), QColor(250, 250, 250), 0,
                      false);
  const QImage image = g.Done();
  EXPECT_EQ(At(image, 0, 3), QColor(0, 0, 0));
  EXPECT_EQ(At(image, 0, 12), QColor(225, 225, 225));
  EXPECT_EQ(At(image, 0, 13), kBlank);
}

TEST(ExtensionGraphicsTest, FullWidthRowsReachTheRightEdgeAtEveryScale) {
  for (int scale : {1, 2}) {
    Ground g(12, 6, scale);
    // A width of -1 means up to the right edge. The last device column is read, 11 or 23, because
    // a width mistaken for pixels would stop halfway at scale 2.
    PaintGradientTQR(g.painter, 0, 2, 1, Qt::red, Qt::red, 0, -1, false);
    const QImage image = g.Done();
    EXPECT_EQ(At(image, 12 * scale - 1, 1 * scale), QColor(Qt::red)) << scale;
    EXPECT_EQ(At(image, 0, 1 * scale), QColor(Qt::red)) << scale;
    EXPECT_EQ(At(image, 0, 0), kBlank) << scale;
  }
}

TEST(ExtensionGraphicsTest, ColumnGradientKeepsTopAsAMarginAtBothEnds) {
  Ground g(30, 25);
  // With columns the last step is included too, so a width of 4 paints columns 0 to 4. The rows
  // run from 2 to 17: top is taken off the height of 20 at both ends.
  PaintGradientTQR(g.painter, 0, 20, 2, Qt::red, Qt::red, 0, 4, true);
  const QImage image = g.Done();
  EXPECT_EQ(At(image, 0, 2), QColor(Qt::red));
  EXPECT_EQ(At(image, 4, 17), QColor(Qt::red));
  EXPECT_EQ(At(image, 4, 18), kBlank);
  EXPECT_EQ(At(image, 0, 1), kBlank);
  EXPECT_EQ(At(image, 5, 10), kBlank);
}

TEST(ExtensionGraphicsTest, ColumnHueRunsThePlainWayRound) {
  Ground g(11, 5);
  // The hue is interpolated as a plain number: column 5 of 10 lies midway between 0.9 and 0.1, at
  // 0.5. The shorter way round the colour circle would pass through red.
  PaintGradientNewTQR(g.painter, true, 0, 0, 10, 4, QColor::fromHsvF(0.9, 1, 1),
                      QColor::fromHsvF(0.1, 1, 1), 0, false);
  const QImage image = g.Done();
  EXPECT_NEAR(At(image, 5, 2).hsvHueF(), 0.5, 0.01);  // cyan, not red
  EXPECT_EQ(At(image, 5, 2).alpha(), 255);
}

TEST(ExtensionGraphicsTest, GlassGivesTheOddRowToTheLowerBand) {
  Ground g(4, 8);
  // Five rows are halved with the remainder dropped: rows 0 and 1 go to the upper band, rows 2 to
  // 4 to the lower.
  PaintGlassTQR(g.painter, 0, 0, 4, 5, Qt::red, Qt::red, Qt::blue, Qt::blue, false);
  const QImage image = g.Done();
  EXPECT_EQ(At(image, 0, 1), QColor(Qt::red));
  EXPECT_EQ(At(image, 0, 2), QColor(Qt::blue));
  EXPECT_EQ(At(image, 0, 4), QColor(Qt::blue));
  EXPECT_EQ(At(image, 0, 5), kBlank);
}

TEST(ExtensionGraphicsTest, EmptyAndNegativeGradientsPaintNothing) {
  Ground g(10, 10);
  PaintGradientTQR(g.painter, 0, 0, 1, Qt::red, Qt::red, 0, 5, false);
  PaintGradientTQR(g.painter, 0, 5, 1, Qt::red, Qt::red, 0, 0, true);
  PaintGradientTQR(g.painter, 0, -3, 1, Qt::red, Qt::red, 0, 5, false);
  PaintGradientNewTQR(g.painter, true, 0, 0, 0, 5, Qt::red, Qt::red, 0, false);
  PaintGradientNewTQR(g.painter, false, 0, 0, 5, 0, Qt::red, Qt::red, 0, false);
  // Half of one row is none, so the upper band is empty and the lower band paints row 0. That is
  // why the loop below starts at row 1.
  PaintGlassTQR(g.painter, 0, 0, 5, 1, Qt::red, Qt::red, Qt::red, Qt::red, false);  // one row
  const QImage image = g.Done();
  for (int y = 1; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(image, x, y), kBlank) << x << "," << y;
  EXPECT_EQ(At(image, 0, 0), QColor(Qt::red));
}

TEST(ExtensionGraphicsTest, NativeGradientSpansTheBandOnly) {
  Ground g(10, 20);
  // Left 3 and width 2 do not limit the native gradient: columns 0 and 9 are painted too. Only the
  // rows, 5 to 14, are kept. The limits on red are loose because the end rows need not hit the
  // exact end colours.
  PaintGradientNewTQR(g.painter, false, 3, 5, 2, 10, Qt::black, Qt::white, 0, true);
  const QImage image = g.Done();
  EXPECT_LT(At(image, 0, 5).red(), 30);
  EXPECT_GT(At(image, 9, 14).red(), 220);
  EXPECT_EQ(At(image, 0, 4), kBlank);
  EXPECT_EQ(At(image, 0, 15), kBlank);
}

// The two sizes have different colours, so a pixel tells which picture was drawn: red for the
// plain one, blue for the doubled one.
PictureTQRRef TwoColours() {
  auto pic = std::make_shared<QImage>(4, 4, QImage::Format_ARGB32);
  pic->fill(Qt::red);
  auto pic2x = std::make_shared<QImage>(8, 8, QImage::Format_ARGB32);
  pic2x->fill(Qt::blue);
  return std::make_shared<PictureTQR>(pic, pic2x);
}

TEST(ExtensionGraphicsTest, PicturesAreDrawnPerScale) {
  Ground one(10, 10);
  DrawPictureTQR(one.painter, TwoColours(), 1, 2, 1);
  const QImage at1 = one.Done();
  EXPECT_EQ(At(at1, 1, 2), QColor(Qt::red));
  EXPECT_EQ(At(at1, 4, 5), QColor(Qt::red));
  EXPECT_EQ(At(at1, 5, 5), kBlank);

  Ground two(10, 10, 2);
  // The position is in unscaled units, so 1,2 lands on device pixel 2,4. The eight blue pixels
  // then reach 9,11, the same area the red picture fills at scale 1.
  DrawPictureTQR(two.painter, TwoColours(), 1, 2, 2);
  const QImage at2 = two.Done();
  EXPECT_EQ(At(at2, 2, 4), QColor(Qt::blue));
  EXPECT_EQ(At(at2, 9, 11), QColor(Qt::blue));
  EXPECT_EQ(At(at2, 10, 11), kBlank);
  EXPECT_EQ(At(at2, 1, 4), kBlank);
}

TEST(ExtensionGraphicsTest, NothingOrScaleOneForBadInput) {
  Ground g(10, 10);
  DrawPictureTQR(g.painter, nullptr, 0, 0, 1);
  // A picture object without either image is skipped just like a null one.
  DrawPictureTQR(g.painter, std::make_shared<PictureTQR>(nullptr, nullptr), 0, 0, 2);
  DrawPictureTQR(g.painter, TwoColours(), 5, 5, 0);  // drawn as at scale 1
  // A negative scale also counts as 1: the red picture fills 0 to 3, and pixel 4,4 stays blank
  // between the two squares.
  DrawPictureTQR(g.painter, TwoColours(), 0, 0, -2);
  const QImage image = g.Done();
  EXPECT_EQ(At(image, 8, 8), QColor(Qt::red));
  EXPECT_EQ(At(image, 9, 9), kBlank);
  EXPECT_EQ(At(image, 3, 3), QColor(Qt::red));
  EXPECT_EQ(At(image, 4, 4), kBlank);
}

struct ScaleCase {
  QSize source;
  QSize box;
  bool enlarge;
  QSize result;
};

// GoogleTest finds this by its name and argument type, and uses it to describe the case when a
// check fails.
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.source.width() << "x" << c.source.height() << " into " << c.box.width() << "x"
      << c.box.height() << (c.enlarge ? " enlarged" : "");
}

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTest, KeepsTheAspectInsideTheBox) {
  auto source = std::make_shared<QImage>(GetParam().source, QImage::Format_ARGB32);
  source->fill(Qt::green);
  const PictureRef result = ScaleTQR(source, GetParam().box.width(), GetParam().box.height(),
                                     GetParam().enlarge, false, false, false);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), GetParam().result);
  EXPECT_EQ(result->pixelColor(0, 0), QColor(Qt::green));
}

// The tighter side sets the factor and the other side is cut down: 32 times 16/33 is 15.5 and
// becomes 15. A side never drops to nothing: 1 times 10/100 is raised to 1. The 7 by 5 source
// grows only because its flag allows it.
INSTANTIATE_TEST_SUITE_P(Sizes, ScaleTest,
                         ::testing::Values(ScaleCase{{33, 32}, {16, 16}, false, {16, 15}},
                                           ScaleCase{{100, 50}, {40, 40}, false, {40, 20}},
                                           ScaleCase{{7, 5}, {14, 10}, true, {14, 10}},
                                           ScaleCase{{100, 1}, {10, 10}, false, {10, 1}}));

TEST(ExtensionGraphicsTest, ScalingReturnsTheSourceOnlyWhenItFits) {
  auto source = std::make_shared<QImage>(8, 8, QImage::Format_ARGB32);
  source->fill(Qt::green);
  EXPECT_EQ(ScaleTQR(source, 10, 10, false, false, false, false), source);
  // A box of exactly the source's size still gives a new picture; the source itself comes back
  // when the box is larger and enlarging is off.
  EXPECT_NE(ScaleTQR(source, 8, 8, false, false, false, false), source);
  // With the third flag set the result fills the whole box, 10 by 12, although the source is
  // square and enlarging is off.
  EXPECT_EQ(ScaleTQR(source, 10, 12, false, false, true, false)->size(), QSize(10, 12));
  // Null in gives null out here, while cloning and dimming raise an exception for it.
  EXPECT_EQ(ScaleTQR(nullptr, 8, 8, false, false, false, false), nullptr);
}

TEST(ExtensionGraphicsTest, ClonesAndDimmedCopiesKeepTheAlpha) {
  auto source = std::make_shared<QImage>(2, 1, QImage::Format_ARGB32);
  source->setPixelColor(0, 0, QColor(10, 20, 30, 255));
  // A fully transparent pixel, to show that neither copy makes it visible.
  source->setPixelColor(1, 0, QColor(0, 0, 0, 0));
  const PictureRef clone = CloneTQR(source);
  EXPECT_NE(clone, source);
  EXPECT_EQ(clone->pixelColor(0, 0), QColor(10, 20, 30));
  EXPECT_EQ(clone->pixelColor(1, 0).alpha(), 0);
  EXPECT_EQ(HorizontalResolutionTQR(*source), 72);
  EXPECT_EQ(clone->format(), QImage::Format_ARGB32);

  const PictureRef dimmed = MakeDisabledTQR(source);
  // Dimming leaves about a quarter of the alpha, 255 to 64; the tolerance of 1 allows for
  // rounding.
  EXPECT_NEAR(dimmed->pixelColor(0, 0).alpha(), 64, 1);
  EXPECT_EQ(dimmed->pixelColor(1, 0).alpha(), 0);
  EXPECT_THROW(CloneTQR(nullptr), NilObjectException);
  EXPECT_THROW(MakeDisabledTQR(nullptr), NilObjectException);
}

}  // namespace
