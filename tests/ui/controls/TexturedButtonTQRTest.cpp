#include <gtest/gtest.h>

#include <QTest>

#include "../../foundation/PreferencesFixture.h"
#include "PaintedControlsTestSupport.h"
#include "app/SystemFonts.h"
#include "foundation/CorePreferences.h"
#include "support/ApplicationFonts.h"
#include "ui/controls/TexturedButtonTQR.h"
#include "ui/controls/UtilityButtonBar.h"

namespace {
using namespace PaintedControlsTest;
using Button = Controlled<TexturedButtonTQR>;

struct FaceCase {
  const char* name;
  bool darkAppearance;
  bool darkButton;
  bool pressed;
  int scale;
  QColor row1;  // the face colour one point below the top edge
};

// Row 1 is the first face row in the light look; in the dark look it is the
// top line, s pixels thick below the black outline.
TEST(TexturedButtonTQRTest, FaceColoursPerLookPressAndScale) {
  const FaceCase cases[] = {
      {"light", false, false, false, 1, QColor(0xFDFEFD)},
      {"light at 2x", false, false, false, 2, QColor(0xFDFEFD)},
      {"light pressed", false, false, true, 1, QColor(0x7A787A)},
      {"light pressed at 2x", false, false, true, 2, QColor(0x7A787A)},
      {"dark appearance", true, false, false, 1, QColor(0x626262)},
      {"dark appearance at 2x", true, false, false, 2, QColor(0x626262)},
      {"dark button in light appearance", false, true, false, 1, QColor(0x626262)},
      {"dark pressed at 2x", true, false, true, 2, QColor(0x131313)},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppearance appearance(c.darkAppearance);
    Button button;
    button.resize(100, 23);
    button.factor = c.scale;
    button.SetDarkButton(c.darkButton);
    button.SetDrawPressed(c.pressed);
    const QImage image = Render(button, c.scale);
    EXPECT_EQ(At(image, 50, 1, c.scale), c.row1);
    if (c.darkAppearance || c.darkButton) {
      // Upper band row 5 of 11: 0x44 + (0x2B - 0x44) * 5 / 11, or the pressed band.
      EXPECT_EQ(At(image, 50, 5, c.scale), c.pressed ? QColor(0x151515) : QColor(56, 56, 56));
      // The faint highlight line just below the face, over the blank backdrop.
      const QColor line = At(image, 50, 22, c.scale);
      EXPECT_GT(line.red(), 12);
      EXPECT_LT(line.red(), 24);
    } else {
      EXPECT_EQ(At(image, 50, 0, c.scale), QColor(0x6A6A6A));
      EXPECT_EQ(At(image, 50, 22, c.scale), QColor(0x6A6A6A));
    }
  }
}

struct HeightCase {
  const char* name;
  int firstHeight;
  int laterHeight;
  bool dynamicHeight;
  int borderRow;  // the bottom border of the light face
};

// The small size is fixed at the first paint; the face's height follows it.
TEST(TexturedButtonTQRTest, FaceHeightFollowsSizeAndDynamicHeight) {
  const HeightCase cases[] = {
      {"standard", 23, 23, false, 22},
      {"taller, fixed face", 40, 40, false, 22},
      {"small", 20, 20, false, 18},
      {"small stays small when made taller", 20, 40, false, 18},
      {"exactly 18", 18, 18, false, 17},
      {"dynamic height", 30, 30, true, 29},
      {"dynamic height ignored when small", 20, 20, true, 18},
  };
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppearance appearance;
    Button button;
    button.resize(100, c.firstHeight);
    button.SetDynamicHeight(c.dynamicHeight);
    Render(button, 1);
    button.resize(100, c.laterHeight);
    const QImage image = Render(button, 1);
    EXPECT_EQ(image.pixelColor(50, c.borderRow), QColor(0x6A6A6A));
    if (c.borderRow + 1 < image.height()) {
      EXPECT_EQ(image.pixelColor(50, c.borderRow + 1), kBlank);
    }
  }
}

struct CaptionCase {
  const char* name;
  bool dark;
  bool active;
  bool enabled;
  QColor caption;
  bool shadow;
};

TEST(TexturedButtonTQRTest, CaptionColoursFollowLookAndEnabledState) {
  const CaptionCase cases[] = {
      {"light", false, true, true, QColor(0, 0, 0), true},
      {"light, inactive window", false, false, true, QColor(0x606060), false},
      {"light, disabled", false, true, false, QColor(0x606060), false},
      {"dark", true, true, true, QColor(0xE5E5E5), false},
      {"dark, disabled", true, true, false, QColor(0x666666), false},
  };
  for (const int scale : {1, 2}) {
    for (const CaptionCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << scale << "x");
      ScopedAppearance appearance(c.dark);
      QWidget holder;
      Button button;
      button.setParent(&holder);
      button.resize(120, 23);
      button.factor = scale;
      button.active = c.active;
      holder.setEnabled(c.enabled);
      button.SetTextBold(true);
      button.SetFontSize(16);
      button.SetCaption(QStringLiteral("HHHH"));
      const QImage image = Render(button, scale);
      EXPECT_TRUE(Holds(image, c.caption));
      if (c.shadow) {
        EXPECT_TRUE(Holds(image, QColor(0xDCDCDC)));
      }
      // Greyed text blends into no pixel as bright (dark) or as black (light)
      // as the enabled caption.
      if (!c.active || !c.enabled) {
        EXPECT_FALSE(Holds(image, c.dark ? QColor(0xE5E5E5) : QColor(0, 0, 0)));
      }
    }
  }
}

// A button lower than 23 points is the small one: its caption is drawn in the
// program's one small font, as wide as that font sets it.
TEST(TexturedButtonTQRTest, ASmallButtonsCaptionIsInTheSmallFont) {
  const QString caption = QStringLiteral("HHHHHHHHHHHH");
  AtEachApplicationFont({9, 14}, [&](const QFont&) {
    ScopedAppearance appearance;
    Button button;
    button.resize(300, 20);
    button.SetCaption(caption);
    const QImage image = Render(button, 1);
    // The columns the black caption inks on the face.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != kBlank && qGray(image.pixel(x, y)) < 96) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, left);
    const double expected =
        QFontMetricsF(SystemFonts::Small(), &button).boundingRect(caption).width();
    EXPECT_NEAR(right - left + 1, expected, 2.5);
  });
}

TEST(TexturedButtonTQRTest, NarrowButtonDrawsNoCaption) {
  ScopedAppearance appearance;
  Button button;
  button.resize(16, 23);  // no wider than two corner arcs
  button.SetCaption(QStringLiteral("HHHH"));
  EXPECT_FALSE(Holds(Render(button, 1), QColor(0, 0, 0)));
}

TEST(TexturedButtonTQRTest, PressTrackingShowsThePressedFaceAndActsOnReleaseInside) {
  ScopedAppearance appearance;
  Button button;
  button.resize(100, 23);
  QList<QPoint> actions;
  button.onAction = [&](qint64 x, qint64 y) { actions << QPoint(int(x), int(y)); };
  const auto face = [&] { return Render(button, 1).pixelColor(50, 1); };

  EXPECT_TRUE(button.MouseDown(10, 10));
  EXPECT_EQ(face(), QColor(0x7A787A));
  button.MouseDrag(150, 10);
  EXPECT_EQ(face(), QColor(0xFDFEFD));
  button.MouseDrag(20, 10);
  EXPECT_EQ(face(), QColor(0x7A787A));
  button.MouseUp(100, 23);  // the right and bottom edges count as inside
  EXPECT_EQ(face(), QColor(0xFDFEFD));
  EXPECT_EQ(actions, QList<QPoint>{QPoint(100, 23)});

  button.MouseDown(10, 10);
  button.MouseUp(101, 10);
  EXPECT_EQ(actions.size(), 1);
}

TEST(TexturedButtonTQRTest, ReturnEnterAndSpacePushOtherKeysPassOn) {
  Button button;
  button.resize(100, 23);
  int pushes = 0;
  button.onAction = [&](qint64 x, qint64 y) {
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ++pushes;
  };
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &press);
    EXPECT_TRUE(press.isAccepted());
  }
  EXPECT_EQ(pushes, 3);
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_A}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? "a" : "\t");
    QCoreApplication::sendEvent(&button, &press);
    EXPECT_FALSE(press.isAccepted());
  }
  EXPECT_EQ(pushes, 3);
  button.Push();
  EXPECT_EQ(pushes, 4);
  EXPECT_EQ(Render(button, 1).pixelColor(50, 1), QColor(0xFDFEFD));
}

TEST(TexturedButtonTQRTest, OpeningRaisesItsEventThenRefusesFocusWithoutFullKeyboardAccess) {
  Button button;
  button.setFocusPolicy(Qt::StrongFocus);
  bool opened = false;
  button.onOpening = [&] {
    opened = true;
    button.setFocusPolicy(Qt::StrongFocus);
  };
  button.Opening();
  EXPECT_TRUE(opened);
  EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

}  // namespace

namespace {
using namespace PaintedControlsTest;

class PaintedButtonFocusTest : public PreferencesFixture {};

// Either painted button takes the focus only under full keyboard access (3),
// as the setting stands when it opens.
TEST_F(PaintedButtonFocusTest, FocusFollowsFullKeyboardAccessAtOpening) {
  CorePreferences::Load();
  const struct {
    const char* name;
    PlistRef stored;
    Qt::FocusPolicy policy;
  } cases[] = {
      {"full access", PlistValue::NewInteger(3), Qt::StrongFocus},
      {"as text", PlistValue::NewString("3"), Qt::StrongFocus},
      {"text boxes and lists only", PlistValue::NewInteger(2), Qt::NoFocus},
      {"not a number", PlistValue::NewString("all"), Qt::NoFocus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seed("AppleKeyboardUIMode", c.stored, "NSGlobalDomain");
    Controlled<TexturedButtonTQR> button;
    button.Opening();
    Controlled<UtilityButtonBar> bar;
    bar.IsButton = true;
    bar.Opening();
    EXPECT_EQ(button.focusPolicy(), c.policy);
    EXPECT_EQ(bar.focusPolicy(), c.policy);
    // Opened once: a later change of the setting does not reach it.
    Seed("AppleKeyboardUIMode", PlistValue::NewInteger(0), "NSGlobalDomain");
    EXPECT_EQ(button.focusPolicy(), c.policy);
  }
}

}  // namespace
