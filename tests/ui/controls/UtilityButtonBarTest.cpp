/*
 * Exercises a UtilityButtonBar in two ways: by painting it into an image and reading single
 * pixels, and by calling its mouse and key handlers and counting the callbacks. The painting tests
 * set the appearance, size and properties first and then render, since the pixel positions follow
 * from a bar 100 or 120 wide and 22 high. The double press tests swap the scheduler's clock for a
 * manual one and must put the system clock back. Opening is called by hand where a test needs what
 * it sets up, such as the inverted icon or the resize cursor.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "PaintedControlsTestSupport.h"
#include "base/Scheduler.h"
#include "ui/controls/UtilityButtonBar.h"

namespace {
using namespace PaintedControlsTest;
using Bar = Controlled<UtilityButtonBar>;

PictureTQRRef Square(const QColor& colour) { return FilledPicture(16, colour, colour); }

// An invalid row1 means that the second pixel row is not checked.
struct FaceCase {
  const char* name;
  bool dark;
  bool pressed;
  bool topBorder;
  int scale;
  QColor row0;
  QColor row1;
};

// The top border takes the set colour in the light appearance but a fixed grey in the dark one.
// With the border on, the face starts one row lower, so row1 then holds the colour that row0 has
// without it.
TEST(UtilityButtonBarTest, GradientFaceAndTopBorderPerAppearanceAndScale) {
  const QColor border(0x123456);
  const FaceCase cases[] = {
      {"light", false, false, false, 1, QColor(0xF9F9F9), QColor()},
      {"light at 2x", false, false, false, 2, QColor(0xF9F9F9), QColor()},
      {"light pressed", false, true, false, 1, QColor(0xB3B3B3), QColor()},
      {"dark", true, false, false, 1, QColor(0x3A3A3A), QColor()},
      {"dark pressed at 2x", true, true, false, 2, QColor(0x515151), QColor()},
      {"light with top border", false, false, true, 1, border, QColor(0xF9F9F9)},
      {"dark with top border at 2x", true, false, true, 2, QColor(0x636363), QColor(0x3A3A3A)},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the bar, so it is destroyed after it and the bar lives within one
    // appearance.
    ScopedAppearance appearance(c.dark);
    Bar bar;
    bar.resize(100, 22);
    // The bar's factor and the scale handed to the render must agree, as the expected rows are
    // given in points.
    bar.factor = c.scale;
    bar.SetBorderColor(border);
    bar.HasTopBorder = c.topBorder;
    bar.SetDrawPressed(c.pressed);
    const QImage image = Render(bar, c.scale);
    EXPECT_EQ(At(image, 50, 0, c.scale), c.row0);
    if (c.row1.isValid()) {
      EXPECT_EQ(At(image, 50, 1, c.scale), c.row1);
    }
  }
}

TEST(UtilityButtonBarTest, SideBordersTakeTheDarkGreyWhateverTheBorderColour) {
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    Bar bar;
    bar.resize(100, 22);
    bar.SetBorderColor(QColor(0x123456));
    bar.HasLeftBorder = bar.HasRightBorder = bar.HasBottomBorder = true;
    const QImage image = Render(bar, 1);
    // The set colour counts in the light appearance; in the dark one the grey replaces it.
    const QColor expected = dark ? QColor(81, 81, 81) : QColor(0x123456);
    // The outermost pixels of a 100 by 22 bar: columns 0 and 99, and row 21 for the bottom.
    EXPECT_EQ(image.pixelColor(0, 10), expected);
    EXPECT_EQ(image.pixelColor(99, 10), expected);
    EXPECT_EQ(image.pixelColor(50, 21), expected);
  }
}

TEST(UtilityButtonBarTest, PopupArrowPointsDownNearTheRightEdge) {
  for (const bool dark : {false, true}) {
    ScopedAppearance appearance(dark);
    Bar bar;
    bar.resize(100, 22);
    bar.IsPopupButton = true;
    const QImage image = Render(bar, 1);
    // Corners (86, 10), (92, 10) and (89, 13).
    EXPECT_EQ(image.pixelColor(89, 11),
              dark ? appearance.simulated->TextColor() : QColor(Qt::black));
    // Row 14 is just below the tip at 13, and column 84 is left of the corner at 86, so both must
    // show the face and not the arrow.
    EXPECT_NE(image.pixelColor(89, 14), image.pixelColor(89, 11));
    EXPECT_NE(image.pixelColor(84, 11), image.pixelColor(89, 11));
  }
}

TEST(UtilityButtonBarTest, IconSitsAtTheLeftBeforeACaptionAndIsCentredWithout) {
  ScopedAppearance appearance;
  for (const int scale : {1, 2}) {
    Bar bar;
    bar.resize(100, 22);
    bar.factor = scale;
    bar.SetIcon(Square(Qt::red));
    QImage image = Render(bar, scale);
    EXPECT_EQ(At(image, 42, 3, scale), QColor(Qt::red));  // (100 - 16) / 2, (22 - 16) / 2
    // One pixel further left must still be face, which pins the icon's edge to 42 exactly.
    EXPECT_NE(At(image, 41, 3, scale), QColor(Qt::red));
    bar.SetCaption(QStringLiteral("Text"));
    image = Render(bar, scale);
    // With a caption the icon moves from the centre to a left margin of 8, and its row stays the
    // same.
    EXPECT_EQ(At(image, 8, 3, scale), QColor(Qt::red));
    EXPECT_NE(At(image, 7, 3, scale), QColor(Qt::red));
  }
}

// Dimmed icons are a quarter opaque: over the face they show faintly.
TEST(UtilityButtonBarTest, DisabledIconIsDimmedAndFollowsANewIcon) {
  ScopedAppearance appearance;
  Bar bar;
  bar.resize(100, 22);
  bar.active = false;
  bar.SetIcon(Square(Qt::red));
  QColor shown = Render(bar, 1).pixelColor(50, 10);
  // A quarter of red over a face of about 249 leaves roughly 187 of blue, while red stays near
  // 250.
  EXPECT_GT(shown.red(), shown.blue());
  EXPECT_GT(shown.blue(), 150);  // far from the full red
  // The dimmed look must come from the new icon, not from a dimmed copy of the red one.
  bar.SetIcon(Square(Qt::blue));
  shown = Render(bar, 1).pixelColor(50, 10);
  EXPECT_GT(shown.blue(), shown.red());
}

TEST(UtilityButtonBarTest, IconInvertedInTheDarkAppearanceAfterOpening) {
  ScopedAppearance appearance(true);
  Bar bar;
  bar.resize(100, 22);
  bar.SetIcon(Square(Qt::red));
  EXPECT_EQ(Render(bar, 1).pixelColor(50, 10), QColor(Qt::red));
  // Up to here the dark appearance alone leaves the icon red; the inversion takes effect with
  // Opening.
  bar.Opening();
  EXPECT_TRUE(bar.DarkModeInvertsIcon());
  EXPECT_EQ(Render(bar, 1).pixelColor(50, 10), QColor(Qt::cyan));
}

// A picture that notes each inverted copy asked of it.
struct NotingPicture : PictureTQR {
  using PictureTQR::PictureTQR;
  PictureTQRRef InvertTQR() const override {
    ++inversions;
    return PictureTQR::InvertTQR();
  }
  // Mutable because InvertTQR is const, yet has to count its calls.
  mutable int inversions = 0;
};

// Three paints may cost one inversion only, so the bar has to keep the inverted copy and drop it
// when SetIcon brings another picture.
TEST(UtilityButtonBarTest, DarkPaintsReuseTheInvertedIconUntilTheIconChanges) {
  ScopedAppearance appearance(true);
  Bar bar;
  bar.resize(100, 22);
  bar.Opening();
  const PictureTQRRef red = Square(Qt::red);
  auto noting = std::make_shared<NotingPicture>(red->Pic, red->Pic2x);
  bar.SetIcon(noting);
  for (int paint = 0; paint < 3; ++paint)
    EXPECT_EQ(Render(bar, 1).pixelColor(50, 10), QColor(Qt::cyan));
  EXPECT_EQ(noting->inversions, 1);
  // A new icon is inverted afresh, not shown as the old copy.
  bar.SetIcon(Square(Qt::blue));
  // Yellow is the inverse of blue; cyan here would be the old copy.
  EXPECT_EQ(Render(bar, 1).pixelColor(50, 10), QColor(Qt::yellow));
}

TEST(UtilityButtonBarTest, CaptionColourFollowsTheEnabledLook) {
  ScopedAppearance appearance;
  for (const bool active : {true, false}) {
    Bar bar;
    bar.resize(120, 22);
    bar.active = active;
    // Large bold strokes leave pixels in the full text colour, where thin ones might give only
    // blended edges.
    bar.FontSize = 16;
    bar.SetTextBold(true);
    bar.SetCaption(QStringLiteral("HHHH"));
    const QImage image = Render(bar, 1);
    EXPECT_EQ(Holds(image, appearance.simulated->TextColor()), active);
    EXPECT_EQ(Holds(image, appearance.simulated->DisabledTextColor()), !active);
  }
}

struct PressCase {
  const char* name;
  qint64 gapMs;
  bool doublePress;
};

// Ticks are sixtieths of a second on the scheduler's clock.
TEST(UtilityButtonBarTest, DoublePressWithinThirtyTicks) {
  // 500 ms are exactly 30 ticks and still count; 517 ms are 31.02 ticks and do not.
  const PressCase cases[] = {
      {"30 ticks", 500, true},
      {"just over 31 ticks", 517, false},
      {"at once", 0, true},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scheduler::ManualClock& clock = Scheduler::UseManualClock();
    Bar bar;
    int doubles = 0;
    bar.onDoublePressed = [&](qint64, qint64) { ++doubles; };
    bar.MouseDown(1, 1);  // the first press of all is never a double one
    EXPECT_EQ(doubles, 0);
    clock.Advance(c.gapMs);
    bar.MouseDown(1, 1);
    EXPECT_EQ(doubles, c.doublePress ? 1 : 0);
    // The clock is shared by the whole program, so it must be put back before another test relies
    // on it.
    Scheduler::UseSystemClock();
  }
}

// A double press uses up both of its presses. The third press, only 100 ms after the second,
// therefore starts a new pair that the fourth completes.
TEST(UtilityButtonBarTest, AQuickTriplePressGivesOneDoublePress) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  Bar bar;
  int doubles = 0;
  bar.onDoublePressed = [&](qint64, qint64) { ++doubles; };
  for (int press = 0; press < 4; ++press) {
    bar.MouseDown(1, 1);
    clock.Advance(100);
  }
  EXPECT_EQ(doubles, 2);  // the second and the fourth
  Scheduler::UseSystemClock();
}

TEST(UtilityButtonBarTest, ButtonActsOnReleaseInsideAndOnItsKeys) {
  Bar bar;
  bar.resize(100, 22);
  bar.IsButton = true;
  int actions = 0, ups = 0;
  bar.onAction = [&](qint64, qint64) { ++actions; };
  bar.onMouseUp = [&](qint64, qint64) { ++ups; };
  EXPECT_TRUE(bar.MouseDown(5, 5));
  // The handlers are called directly, without a real pointer, so the test itself has to say that
  // the pointer has left. The release is still reported, but the action is held back.
  bar.MouseIsWithin = false;
  bar.MouseUp(150, 5);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(actions, 0);

  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(&bar, &space);
  EXPECT_TRUE(space.isAccepted());
  EXPECT_EQ(actions, 1);

  // Once the bar is no button, neither Push nor Return acts, and the key is left unaccepted for
  // others to handle.
  bar.IsButton = false;
  bar.Push();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(&bar, &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_EQ(actions, 1);
}

TEST(UtilityButtonBarTest, ResizerAsksForThePositionThatFollowsThePointer) {
  // Declared before the bars, so they are destroyed first and detach themselves; a parent going
  // first would try to delete children that live on the stack.
  QWidget window;
  window.resize(300, 300);
  Bar bar;
  bar.setParent(&window);
  bar.IsResizerHandle = true;
  bar.setGeometry(0, 100, 300, 6);  // wider than tall: moves up and down
  QList<qint64> asked;
  bar.onRequestNewPosition = [&](qint64 p) { asked << p; };
  int drags = 0;
  bar.onMouseDrag = [&](qint64, qint64) { ++drags; };
  // The cursor follows from the shape at this moment, so the flag and the geometry are set
  // beforehand.
  bar.Opening();
  EXPECT_EQ(bar.cursor().shape(), Qt::SplitVCursor);

  EXPECT_TRUE(bar.MouseDown(40, 2));
  // The press caught the bar 2 below its top, so 100 + 12 - 2 = 110. The callback only notes the
  // request and the bar stays at 100, which is why the next drag, to 2, works out at 100 again and
  // asks for nothing.
  bar.MouseDrag(40, 12);  // pointer at window y 112: the bar's top goes to 110
  bar.MouseDrag(50, 2);   // back where the press caught it: no new position
  EXPECT_EQ(asked, QList<qint64>{110});
  EXPECT_EQ(drags, 2);

  Bar square;
  square.setParent(&window);
  square.IsResizerHandle = true;
  // As wide as tall is not wider than tall, so a square handle moves sideways.
  square.setGeometry(100, 0, 8, 8);
  square.Opening();
  EXPECT_EQ(square.cursor().shape(), Qt::SplitHCursor);
}

}  // namespace
