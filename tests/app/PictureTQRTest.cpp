/*
 * Exercises PictureTQR, which pairs a normal image, Pic, with one for doubled resolution, Pic2x.
 * The first tests build it from one or both images and look at what the constructor makes of a
 * missing one. The later ones draw, measure, scale, invert, mirror, dim and clone, then read
 * single pixels back from both images to show that the two stay in step. Images are held by shared
 * pointers, so several tests also check whether a result shares the source's images or has its
 * own.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "app/ExtensionGraphics.h"
#include "app/PictureTQR.h"
#include "base/RuntimeException.h"

namespace {

using ExtensionGraphics::HorizontalResolutionTQR;
using ExtensionGraphics::VerticalResolutionTQR;

// The image is marked as 96 dpi (3780 dots per metre × 0.0254 = 96.01), so a later reading of 72
// can only come from PictureTQR having set it.
PictureRef Solid(int width, int height, QColor colour = Qt::red) {
  auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32);
  image->fill(colour);
  image->setDotsPerMeterX(3780);  // 96 dpi
  image->setDotsPerMeterY(3780);
  return image;
}

// A 2x size and the 1x size expected from it. The 1x keeps the proportions inside the halved box
// and rounds down: 65x64 halves to 32x32, and 64 × 32 / 65 = 31.5 gives 32x31. For 97x33 the
// height limits: the box is 48x16, and 97 × 16 / 33 = 47.03 gives 47x16.
struct MadeFrom2x {
  QSize given;
  QSize made;
};

// GoogleTest finds this by argument type and names a failing case by its given size, not by its
// raw bytes.
void PrintTo(const MadeFrom2x& c, std::ostream* os) {
  *os << c.given.width() << "x" << c.given.height();
}

class PictureFrom2xTest : public ::testing::TestWithParam<MadeFrom2x> {};

TEST_P(PictureFrom2xTest, TheMissing1xFitsHalfThe2x) {
  const PictureTQR picture(nullptr, Solid(GetParam().given.width(), GetParam().given.height()));
  EXPECT_EQ(picture.Pic->size(), GetParam().made);
  EXPECT_EQ(picture.Pic2x->size(), GetParam().given);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureFrom2xTest,
                         ::testing::Values(MadeFrom2x{{66, 64}, {33, 32}},
                                           MadeFrom2x{{65, 64}, {32, 31}},
                                           MadeFrom2x{{97, 33}, {47, 16}}));

// The pixel read is the last one of the 66x64 image, so the colour has to reach the far corner.
TEST(PictureTQRTest, TheMissing2xIsTwiceThe1x) {
  const PictureTQR picture(Solid(33, 32, Qt::blue), nullptr);
  EXPECT_EQ(picture.Pic2x->size(), QSize(66, 64));
  EXPECT_EQ(picture.Pic2x->pixelColor(65, 63), QColor(Qt::blue));
}

// The two sizes do not match on purpose: neither image is resized to suit the other. The
// resolution is read through the caller's own pointers, so it is changed in the given images
// themselves. Width and height come from the 1x.
TEST(PictureTQRTest, GivenPicturesAreKeptAsTheyAreAndSetTo72Dpi) {
  const PictureRef pic = Solid(10, 7);
  const PictureRef pic2x = Solid(3, 40);
  const PictureTQR picture(pic, pic2x);
  EXPECT_EQ(picture.Pic, pic);
  EXPECT_EQ(picture.Pic2x, pic2x);
  EXPECT_EQ(HorizontalResolutionTQR(*pic), 72);
  EXPECT_EQ(VerticalResolutionTQR(*pic2x), 72);
  EXPECT_EQ(picture.WidthTQR(), 10);
  EXPECT_EQ(picture.HeightTQR(), 7);
}

// A default QImage is null and counts as no picture, so both members end up null and the
// operations throw instead of doing nothing.
TEST(PictureTQRTest, AnEmptyPictureFailsEveryOperation) {
  PictureTQR picture(nullptr, std::make_shared<QImage>());
  EXPECT_EQ(picture.Pic, nullptr);
  EXPECT_EQ(picture.Pic2x, nullptr);
  EXPECT_THROW(picture.WidthTQR(), NilObjectException);
  EXPECT_THROW(picture.FillRectangleTQR(0, 0, 1, 1), NilObjectException);
  EXPECT_THROW(picture.CloneTQR(), NilObjectException);
  EXPECT_THROW(picture.TextWidthTQR("a"), NilObjectException);
}

// The rectangle covers x 1 to 3 and y 2 to 5 on the 1x, and x 2 to 7 and y 4 to 11 on the 2x.
// Pixels on both sides of the edges are read, so an error of one pixel shows.
TEST(PictureTQRTest, FillingDoublesTheRectangleOnThe2x) {
  PictureTQR picture(Solid(10, 10, Qt::white), Solid(20, 20, Qt::white));
  picture.SetForeColorTQR(Qt::green);
  picture.FillRectangleTQR(1, 2, 3, 4);
  EXPECT_EQ(picture.Pic->pixelColor(1, 2), QColor(Qt::green));
  EXPECT_EQ(picture.Pic->pixelColor(3, 5), QColor(Qt::green));
  EXPECT_EQ(picture.Pic->pixelColor(4, 5), QColor(Qt::white));
  EXPECT_EQ(picture.Pic->pixelColor(3, 6), QColor(Qt::white));
  EXPECT_EQ(picture.Pic2x->pixelColor(2, 4), QColor(Qt::green));
  EXPECT_EQ(picture.Pic2x->pixelColor(7, 11), QColor(Qt::green));
  EXPECT_EQ(picture.Pic2x->pixelColor(8, 11), QColor(Qt::white));
  EXPECT_EQ(picture.Pic2x->pixelColor(1, 4), QColor(Qt::white));
  EXPECT_EQ(picture.ForeColorTQR(), QColor(Qt::green));
}

TEST(PictureTQRTest, TextIsDrawnAtDoubledPlacesAndMeasuredOnThe1x) {
  PictureTQR picture(Solid(60, 40, Qt::white), Solid(120, 80, Qt::white));
  picture.SetForeColorTQR(Qt::black);
  picture.SetFontSizeTQR(12);
  picture.DrawTextTQR("MM", 10, 20, 0, false);
  // Any pixel that is not pure white counts, so softened glyph edges do too. QRect's bottom() and
  // right() are the last row and column inside, hence the <= in the loops.
  const auto inked = [](const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
    return false;
  };
  // Text sits on its baseline, to the right of x.
  EXPECT_TRUE(inked(*picture.Pic, QRect(10, 10, 20, 10)));
  EXPECT_FALSE(inked(*picture.Pic, QRect(0, 21, 60, 19)));
  // The baseline at y 20 lies at 40 here and x 10 becomes 20, so the rows from 42 down and the
  // columns left of 19 must stay white.
  EXPECT_TRUE(inked(*picture.Pic2x, QRect(20, 20, 40, 20)));
  EXPECT_FALSE(inked(*picture.Pic2x, QRect(0, 42, 120, 38)));
  EXPECT_FALSE(inked(*picture.Pic2x, QRect(0, 0, 19, 80)));

  // The bounds are loose because the exact measures depend on the font in use. The last check
  // wraps the text at a width of 20, which takes more than one line.
  const double width = picture.TextWidthTQR("MM");
  EXPECT_GT(width, 10);
  EXPECT_LT(width, 40);
  EXPECT_GT(picture.TextHeightTQR(), 10);
  EXPECT_GT(picture.FontAscentTQR(), 5);
  EXPECT_GT(picture.StringHeightTQR("MM MM MM MM", 20), picture.TextHeightTQR());
}

// 12.3 has no exact float, so it comes back as about 12.3000002, while 11.5 is exact and returns
// unchanged.
TEST(PictureTQRTest, FontSizeIsKeptInSinglePrecision) {
  PictureTQR picture(Solid(4, 4), nullptr);
  picture.SetFontSizeTQR(12.3);
  EXPECT_EQ(picture.FontSizeTQR(), double(12.3f));
  picture.SetFontSizeTQR(11.5);
  EXPECT_EQ(picture.FontSizeTQR(), 11.5);
  picture.SetTextFontTQR("DejaVu Sans");
  EXPECT_EQ(picture.TextFontTQR(), "DejaVu Sans");
}

// With these flags a picture smaller than the box is not enlarged, and the result points to the
// same images, so drawing on one would show in the other. An exact fit already gets an image of
// its own. A 32x32 picture in a 16x8 box keeps its proportions and becomes 8x8.
TEST(PictureTQRTest, ScalingAPictureThatFitsSharesItsImages) {
  const PictureTQR source(Solid(8, 8), Solid(16, 16));
  const PictureTQRRef scaled = source.ScaleTQR(16, 16, false, false, false, false);
  EXPECT_EQ(scaled->Pic, source.Pic);
  EXPECT_EQ(scaled->Pic2x, source.Pic2x);

  const PictureTQR exact(Solid(32, 32), Solid(64, 64));
  const PictureTQRRef copy = exact.ScaleTQR(32, 32, false, false, false, false);
  EXPECT_NE(copy->Pic, exact.Pic);
  EXPECT_EQ(copy->Pic->size(), QSize(32, 32));

  const PictureTQRRef smaller = exact.ScaleTQR(16, 8, false, false, false, false);
  EXPECT_EQ(smaller->Pic->size(), QSize(8, 8));
  EXPECT_EQ(smaller->Pic2x->size(), QSize(16, 16));
}

// Colour channels become 255 minus their value (10, 20, 30 gives 245, 235, 225) and alpha is kept.
// The second picture has a format without alpha, which has to work as well.
TEST(PictureTQRTest, InvertingKeepsTheTransparency) {
  auto pic = Solid(2, 1, QColor(10, 20, 30, 255));
  pic->setPixelColor(1, 0, QColor(200, 100, 0, 0));
  const PictureTQR source(pic, nullptr);
  const PictureTQRRef inverted = source.InvertTQR();
  EXPECT_EQ(inverted->Pic->pixelColor(0, 0), QColor(245, 235, 225, 255));
  EXPECT_EQ(inverted->Pic->pixelColor(1, 0).alpha(), 0);
  EXPECT_EQ(source.Pic->pixelColor(0, 0), QColor(10, 20, 30));

  auto opaque = std::make_shared<QImage>(2, 2, QImage::Format_RGB32);
  opaque->fill(QColor(0, 0, 255));
  const PictureTQRRef plain = PictureTQR(opaque, nullptr).InvertTQR();
  EXPECT_EQ(plain->Pic2x->pixelColor(3, 3), QColor(255, 255, 0));
}

TEST(PictureTQRTest, MirroringTakesTheAlphaAlong) {
  auto pic = Solid(3, 1, QColor(255, 0, 0, 255));
  pic->setPixelColor(0, 0, QColor(0, 0, 255, 128));
  const PictureTQRRef mirrored = PictureTQR(pic, nullptr).HMirrorTQR();
  EXPECT_EQ(mirrored->Pic->pixelColor(2, 0), QColor(0, 0, 255, 128));
  EXPECT_EQ(mirrored->Pic->pixelColor(0, 0), QColor(255, 0, 0, 255));
  EXPECT_EQ(mirrored->Pic2x->size(), QSize(6, 2));
}

// A quarter of 255 is 63.75, so 64 give or take one allows for either rounding.
TEST(PictureTQRTest, DisabledCopiesAreAQuarterOpaqueAndLeaveTheSource) {
  const PictureTQR source(Solid(4, 4, Qt::black), nullptr);
  for (const PictureTQRRef& dimmed : {source.MakeDisabledTQR(), source.CreateDisabledTQR()}) {
    EXPECT_NEAR(dimmed->Pic->pixelColor(1, 1).alpha(), 64, 1);
    EXPECT_NEAR(dimmed->Pic2x->pixelColor(7, 7).alpha(), 64, 1);
    EXPECT_EQ(dimmed->Pic2x->size(), QSize(8, 8));
    EXPECT_EQ(HorizontalResolutionTQR(*dimmed->Pic), 72);
  }
  EXPECT_EQ(source.Pic->pixelColor(1, 1), QColor(Qt::black));
}

// Both images are copied, unlike a ScaleTQR result that may share them, so filling the clone
// leaves the source white.
TEST(PictureTQRTest, AClonedPictureDrawsIndependently) {
  PictureTQR source(Solid(4, 4, Qt::white), nullptr);
  const PictureTQRRef clone = source.CloneTQR();
  clone->SetForeColorTQR(Qt::black);
  clone->FillRectangleTQR(0, 0, 4, 4);
  EXPECT_EQ(source.Pic->pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(source.Pic2x->pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(clone->Pic2x->pixelColor(7, 7), QColor(Qt::black));
}

}  // namespace
