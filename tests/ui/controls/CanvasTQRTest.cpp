/*
 * Checks how canvases draw and how they relay the mouse, by rendering them into images and sending
 * them synthetic events. Drawing tests fix the window scale through Scaled, render at a chosen
 * pixel ratio and tell pictures apart by colour, with kBlank marking pixels that nothing painted.
 * Mouse tests attach a Recorder and compare the ordered list of calls. Icon tests fill a temporary
 * folder that ImageResources reads in place of the program's own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "ui/controls/AlertCanvas.h"
#include "ui/controls/ApplicationIconCanvas.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/ImageResources.h"

namespace {

const QColor kBlank(1, 2, 3);

// A canvas whose window scale the test chooses.
template <class Base>
class Scaled : public Base {
 public:
  // 0 stands for a canvas without a window, which is drawn at scale 1.
  double factor = 0;
  using CanvasTQR::Opening;

 protected:
  double WindowScaleFactor() const override { return factor; }
};

// Positions in the canvas are multiplied by scale in the image. DrawChildren alone leaves out the
// window background, so kBlank survives wherever the canvas draws nothing.
QImage Render(QWidget& canvas, int scale) {
  QImage image(canvas.width() * scale, canvas.height() * scale, QImage::Format_ARGB32);
  image.fill(kBlank);
  image.setDevicePixelRatio(scale);
  canvas.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

// Both pictures are 4 points high, which is 8 pixels in the 2x one, and their colours show which
// of them was drawn.
PictureTQRRef Backdrop(int width1x, int width2x) {
  auto pic = std::make_shared<QImage>(width1x, 4, QImage::Format_ARGB32);
  pic->fill(Qt::red);
  auto pic2x = std::make_shared<QImage>(width2x, 8, QImage::Format_ARGB32);
  pic2x->fill(Qt::blue);
  return std::make_shared<PictureTQR>(pic, pic2x);
}

TEST(CanvasTQRTest, BackdropIsCentredByThe1xAndDrawnPerScale) {
  Scaled<CanvasTQR> canvas;
  canvas.resize(33, 10);
  canvas.SetBackdropTQR(Backdrop(16, 32));
  int paints = 0;
  canvas.onPaint = [&](QPainter&) { ++paints; };

  // Vertically (10 - 4) / 2 = 3, so the picture covers rows 3 to 6; its 16 columns run from 8 to
  // 23.
  const QImage at1 = Render(canvas, 1);              // no window: scale 1
  EXPECT_EQ(at1.pixelColor(8, 3), QColor(Qt::red));  // (33 - 16) / 2 = 8.5 -> 8
  EXPECT_EQ(at1.pixelColor(7, 3), kBlank);
  EXPECT_EQ(at1.pixelColor(23, 3), QColor(Qt::red));
  EXPECT_EQ(at1.pixelColor(24, 3), kBlank);

  canvas.factor = 2.0;
  const QImage at2 = Render(canvas, 2);
  // The 1x position is doubled rather than worked out anew: columns 16 to 47 and rows 6 to 13.
  EXPECT_EQ(at2.pixelColor(16, 6), QColor(Qt::blue));
  EXPECT_EQ(at2.pixelColor(47, 13), QColor(Qt::blue));
  EXPECT_EQ(at2.pixelColor(48, 6), kBlank);

  canvas.factor = 1.5;  // truncated to 1
  EXPECT_EQ(Render(canvas, 2).pixelColor(16, 6), QColor(Qt::red));
  EXPECT_EQ(paints, 3);
}

TEST(CanvasTQRTest, ABackdropWiderThanTheCanvasTruncatesTowardZero) {
  Scaled<CanvasTQR> canvas;
  canvas.resize(10, 10);
  const PictureTQRRef wide = Backdrop(15, 30);
  // Marks one column so that the rounding shows: rounding down to -3 would bring the red column 3
  // to the edge instead.
  for (int y = 0; y < 4; ++y) wide->Pic->setPixelColor(2, y, Qt::green);
  canvas.SetBackdropTQR(wide);
  // x = -2.5 becomes -2, so the picture's third column is the canvas's first.
  EXPECT_EQ(Render(canvas, 1).pixelColor(0, 4), QColor(Qt::green));
  EXPECT_EQ(Render(canvas, 1).pixelColor(1, 4), QColor(Qt::red));

  canvas.SetBackdropTQR(std::make_shared<PictureTQR>(nullptr, nullptr));
  EXPECT_EQ(Render(canvas, 1).pixelColor(5, 5), kBlank);
  canvas.SetBackdropTQR(nullptr);
  EXPECT_EQ(Render(canvas, 1).pixelColor(5, 5), kBlank);
}

TEST(CanvasTQRTest, OpeningIsRaisedAtTheFirstShowOnly) {
  CanvasTQR canvas;
  int openings = 0;
  canvas.onOpening = [&] { ++openings; };
  canvas.show();
  canvas.hide();
  canvas.show();
  EXPECT_EQ(openings, 1);

  // The first show also brings the icon canvas to 64 by 64, in place of the 100 by 90 it was
  // given.
  ApplicationIconCanvas icon;
  icon.resize(100, 90);
  icon.show();
  EXPECT_EQ(icon.size(), QSize(64, 64));
  EXPECT_EQ(icon.ScaleTQR(), 1);  // in a window on the offscreen screen
}

TEST(CanvasTQRTest, CheckMouseWithinTheEdges) {
  CanvasTQR canvas;
  canvas.resize(20, 10);
  // The right and bottom edges are outside: a width of 20 takes x from 0 to 19, and a width of 0
  // takes nothing.
  EXPECT_TRUE(canvas.CheckMouseWithin(19, 9));
  EXPECT_TRUE(canvas.CheckMouseWithin(0, 0));
  EXPECT_FALSE(canvas.CheckMouseWithin(20, 0));
  EXPECT_FALSE(canvas.CheckMouseWithin(-1, 0));
  EXPECT_FALSE(canvas.CheckMouseWithin(0, 10));
  canvas.resize(0, 10);
  EXPECT_FALSE(canvas.CheckMouseWithin(0, 0));
}

struct Recorder {
  // The handlers hold this, so a Recorder has to stay in place while its canvas gets events.
  explicit Recorder(CanvasTQR& canvas) {
    canvas.onMouseDown = [this](qint64 x, qint64 y) {
      calls << QStringLiteral("down %1,%2").arg(x).arg(y);
      // This answer decides whether the canvas relays the release.
      return wantsUp;
    };
    canvas.onMouseUp = [this](qint64 x, qint64 y) {
      calls << QStringLiteral("up %1,%2").arg(x).arg(y);
    };
    canvas.onMouseDrag = [this](qint64 x, qint64 y) {
      calls << QStringLiteral("drag %1,%2").arg(x).arg(y);
    };
    canvas.onMouseMove = [this](qint64 x, qint64 y) {
      calls << QStringLiteral("move %1,%2").arg(x).arg(y);
    };
    canvas.onMouseEnter = [this] { calls << "enter"; };
    canvas.onMouseExit = [this] { calls << "exit"; };
  }
  bool wantsUp = true;
  QStringList calls;
};

TEST(CanvasTQRTest, APressIsRelayedWithItsDragsAndRelease) {
  CanvasTQR canvas;
  canvas.resize(40, 30);
  canvas.show();
  Recorder record(canvas);
  // The press marks the mouse as within without raising onMouseEnter. It also sets the drag
  // position, which the next move repeats and so is not relayed.
  QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_TRUE(canvas.MouseIsDown);
  EXPECT_TRUE(canvas.MouseIsWithin);
  EXPECT_EQ(canvas.MouseLastDragX, 5);
  QTest::mouseMove(&canvas, QPoint(5, 6));  // same place: nothing
  // x = 50 is past the width of 40, yet the drag is still relayed; leaving the edges only changes
  // MouseIsWithin.
  QTest::mouseMove(&canvas, QPoint(50, 6));
  EXPECT_FALSE(canvas.MouseIsWithin);
  EXPECT_EQ(canvas.MouseLastDragX, 50);
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(50, 6));
  EXPECT_FALSE(canvas.MouseIsDown);
  EXPECT_FALSE(canvas.MouseIsWithin);
  EXPECT_EQ(record.calls, (QStringList{"down 5,6", "drag 50,6", "up 50,6"}));
  EXPECT_EQ(canvas.MouseLastX, -1);  // drags are not hover moves
}

TEST(CanvasTQRTest, WithoutAMouseDownAnswerNoReleaseIsRelayed) {
  CanvasTQR canvas;
  canvas.resize(40, 30);
  canvas.show();
  Recorder record(canvas);
  record.wantsUp = false;
  QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(1, 1));
  // Drags are relayed even after a False answer; only the release is held back.
  QTest::mouseMove(&canvas, QPoint(2, 1));
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(2, 1));
  EXPECT_EQ(record.calls, (QStringList{"down 1,1", "drag 2,1"}));

  canvas.onMouseDown = nullptr;  // no handler answers False
  record.calls.clear();
  QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(record.calls.isEmpty());
  EXPECT_FALSE(canvas.MouseIsDown);
}

TEST(CanvasTQRTest, HoverEnterAndExitKeepTheirOwnPositions) {
  CanvasTQR canvas;
  canvas.resize(40, 30);
  canvas.show();
  Recorder record(canvas);
  EXPECT_FALSE(canvas.MouseIsWithin);
  QTest::mouseMove(&canvas, QPoint(7, 8));  // enters first
  EXPECT_TRUE(canvas.MouseIsWithin);
  EXPECT_EQ(canvas.MouseLastX, 7);
  EXPECT_EQ(canvas.MouseLastY, 8);
  QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(9, 9));
  QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(9, 9));
  // Leaving sets the hover position back to -1 but keeps the drag position from the press at 9,9.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&canvas, &leave);
  EXPECT_FALSE(canvas.MouseIsWithin);
  EXPECT_EQ(canvas.MouseLastX, -1);
  EXPECT_EQ(canvas.MouseLastY, -1);
  EXPECT_EQ(canvas.MouseLastDragX, 9);
  EXPECT_EQ(record.calls, (QStringList{"enter", "move 7,8", "down 9,9", "up 9,9", "exit"}));
}

// Serves the images from a folder the test fills.
class IconCanvasTest : public ::testing::Test {
 protected:
  // The folder setting outlives the test, so without this a later test would read from a folder
  // already deleted.
  void TearDown() override { ImageResources::ResetFolder(); }
  void Write(const QString& file, int size, QColor colour) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(dir.filePath(file)));
  }
  QTemporaryDir dir;
};

TEST_F(IconCanvasTest, TheApplicationIconIsDrawnPerScaleAtTheCorner) {
  Write("picAppIcon.png", 64, Qt::red);
  Write("picAppIcon@2x.png", 128, Qt::blue);
  ImageResources::SetFolder(dir.path());
  Scaled<ApplicationIconCanvas> canvas;
  canvas.resize(80, 70);
  // Called directly, since this canvas is never shown; it brings 80 by 70 to 64 by 64.
  canvas.Opening();
  EXPECT_EQ(canvas.size(), QSize(64, 64));
  int paints = 0;
  canvas.onPaint = [&](QPainter&) { ++paints; };
  EXPECT_EQ(Render(canvas, 1).pixelColor(63, 63), QColor(Qt::red));
  canvas.factor = 2;
  const QImage at2 = Render(canvas, 2);
  EXPECT_EQ(at2.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(at2.pixelColor(127, 127), QColor(Qt::blue));
  EXPECT_EQ(paints, 2);
}

TEST_F(IconCanvasTest, AMissing2xIconIsThe1xDoubled) {
  Write("picAppIcon.png", 64, Qt::green);
  ImageResources::SetFolder(dir.path());
  Scaled<ApplicationIconCanvas> canvas;
  canvas.Opening();
  canvas.factor = 2;
  // The last pixel is green only if the 64 pixels are stretched over all 128.
  EXPECT_EQ(Render(canvas, 2).pixelColor(127, 127), QColor(Qt::green));
}

TEST_F(IconCanvasTest, TheAlertIconFallsBackToTheOtherSizeAndStaysBlankWithout) {
  Write("picModernAlert16px@2x.png", 32, Qt::blue);
  ImageResources::SetFolder(dir.path());
  Scaled<AlertCanvas> canvas;
  canvas.resize(30, 30);
  canvas.Opening();
  EXPECT_EQ(canvas.size(), QSize(16, 16));
  bool painted = false;
  // Stays false over both renders: this canvas does not raise onPaint even when it draws its icon.
  canvas.onPaint = [&](QPainter&) { painted = true; };
  EXPECT_EQ(Render(canvas, 1).pixelColor(15, 15), QColor(Qt::blue));  // halved from the 2x

  // This folder was never made, so neither size is found, and the icon drawn before must not
  // linger.
  ImageResources::SetFolder(dir.filePath("empty"));
  EXPECT_EQ(Render(canvas, 1).pixelColor(5, 5), kBlank);
  EXPECT_FALSE(painted);
}

TEST_F(IconCanvasTest, TheProgramShipsItsOwnIcons) {
  for (const char* name :
       {"picAppIcon", "picAppIcon2x", "picModernAlert16px", "picModernAlert16px2x"})
    EXPECT_TRUE(ImageResources::Image(name)) << name;
  EXPECT_EQ(ImageResources::Image("picAppIcon2x")->size(), QSize(128, 128));
  EXPECT_EQ(ImageResources::Image("picModernAlert16px")->size(), QSize(16, 16));
}

// A miss is not remembered, so a file written later is found. A hit is kept, and the next call
// returns the same object.
TEST_F(IconCanvasTest, AMissingImageIsTriedAgain) {
  ImageResources::SetFolder(dir.path());
  EXPECT_EQ(ImageResources::Image("picAppIcon"), nullptr);
  Write("picAppIcon.png", 64, Qt::red);
  const PictureRef found = ImageResources::Image("picAppIcon");
  ASSERT_TRUE(found);
  EXPECT_EQ(ImageResources::Image("picAppIcon"), found);  // kept
}

}  // namespace
