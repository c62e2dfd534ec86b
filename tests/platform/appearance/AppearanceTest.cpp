/*
 * Checks that PaletteAppearance answers from the application's palette. Each case installs a
 * palette of its own through QGuiApplication and then asks for light or dark, the text colours and
 * the highlight. The window colour alone varies between cases, so it alone can decide the dark
 * answer.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "platform/appearance/Appearance.h"

namespace {

// Restores the application's palette after each case.
class PaletteAppearanceTest : public testing::Test {
 protected:
  void TearDown() override { QGuiApplication::setPalette(mSaved); }
  // Read while the fixture is constructed, before the test body installs its first palette.
  QPalette mSaved = QGuiApplication::palette();
};

TEST_F(PaletteAppearanceTest, DarkWhenTheWindowColourIsDarkAndColoursComeFromThePalette) {
  struct Case {
    const char* name;
    QColor window;
    bool dark;
  };
  const Case cases[] = {
      {"white", QColor(0xFFFFFF), false},
      {"light grey", QColor(0xEFEFEF), false},
      {"middle grey, just light", QColor(128, 128, 128), false},
      {"just dark", QColor(127, 127, 127), true},
      {"near black", QColor(0x202020), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    // Active and Disabled differ, so an answer taken from the wrong colour group fails.
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0x112233));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x445566));
    palette.setColor(QPalette::Highlight, QColor(0x778899));
    QGuiApplication::setPalette(palette);
    const PaletteAppearance appearance;
    EXPECT_EQ(appearance.IsDarkMode(), c.dark);
    EXPECT_EQ(appearance.TextColor(), QColor(0x112233));
    EXPECT_EQ(appearance.DisabledTextColor(), QColor(0x445566));
    EXPECT_EQ(appearance.HighlightColor(), QColor(0x778899));
  }
}

}  // namespace
