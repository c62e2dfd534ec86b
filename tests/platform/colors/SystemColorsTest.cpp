/*
 * Checks the two sources of the application's system colours, one reading the Qt palette and one
 * holding fixed tables. The palette source takes its colours from QApplication but its light or
 * dark answer from the appearance service that Platform holds. Both are global state, so the tests
 * change them through scope objects that put them back on leaving. The simulated source switches
 * tables on request and keeps a list of the roles it was asked for.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "platform/appearance/Appearance.h"
#include "platform/colors/SystemColors.h"

namespace {

// Restores the application's palette after a test changes it.
struct PaletteScope {
  // Taken at construction, so the scope has to stand before the test's first setPalette.
  QPalette saved = QApplication::palette();
  ~PaletteScope() { QApplication::setPalette(saved); }
};

// Installs an appearance service for one test, the simulated one after.
struct AppearanceScope {
  explicit AppearanceScope(std::unique_ptr<Appearance> appearance) {
    Platform::SetAppearance(std::move(appearance));
  }
  // The service that was there before is not kept; a fresh simulated one takes its place.
  ~AppearanceScope() { Platform::SetAppearance(std::make_unique<SimulatedAppearance>()); }
};

TEST(SystemColorsTest, ThePaletteBackendReadsTheDesktopsColoursAtEveryCall) {
  PaletteScope scope;
  AppearanceScope appearance(std::make_unique<PaletteAppearance>());
  PaletteSystemColors colors;
  QPalette light;
  light.setColor(QPalette::Window, QColor("#efefef"));
  light.setColor(QPalette::WindowText, QColor("#101010"));
  light.setColor(QPalette::Base, QColor("#fafafa"));
  light.setColor(QPalette::AlternateBase, QColor("#f0f0f0"));
  // The two selection roles differ only by colour group, so each group gets its own highlight.
  light.setColor(QPalette::Active, QPalette::Highlight, QColor("#3070e0"));
  light.setColor(QPalette::Inactive, QPalette::Highlight, QColor("#c0c0c0"));
  QApplication::setPalette(light);
  struct Case {
    SystemColor role;
    const char* colour;
  };
  const Case cases[] = {
      {SystemColor::TableBackground, "#fafafa"},
      {SystemColor::AlternatingRowEven, "#fafafa"},
      {SystemColor::AlternatingRowOdd, "#f0f0f0"},
      {SystemColor::SelectionHighlight, "#3070e0"},
      {SystemColor::InactiveSelectionHighlight, "#c0c0c0"},
      {SystemColor::StandardText, "#101010"},
  };
  for (const Case& c : cases) EXPECT_EQ(colors.Color(c.role).name(), c.colour);
  EXPECT_FALSE(colors.DarkColors());

  // A switch of the desktop's colours shows at the next question.
  QPalette dark = light;
  // The same colors object is asked again, so an answer remembered from the light palette would
  // fail here.
  dark.setColor(QPalette::Window, QColor("#202020"));
  dark.setColor(QPalette::WindowText, QColor("#f0f0f0"));
  dark.setColor(QPalette::Base, QColor("#181818"));
  QApplication::setPalette(dark);
  EXPECT_TRUE(colors.DarkColors());
  EXPECT_EQ(colors.Color(SystemColor::TableBackground).name(), "#181818");
}

TEST(SystemColorsTest, ThePaletteBackendTakesLightOrDarkFromTheAppearanceService) {
  // A dark palette the appearance service calls light, and the reverse: the
  // lists follow the same answer as the painted buttons.
  PaletteScope scope;
  auto owned = std::make_unique<SimulatedAppearance>();
  // Ownership moves to Platform through the scope. This pointer is for use only until the scope's
  // destructor installs another service.
  SimulatedAppearance* simulated = owned.get();
  AppearanceScope appearance(std::move(owned));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor("#202020"));
  dark.setColor(QPalette::WindowText, QColor("#f0f0f0"));
  QApplication::setPalette(dark);
  const PaletteSystemColors colors;
  // The palette stays dark in both passes, so the first one passes only if the service outranks
  // the palette.
  for (const bool answer : {false, true}) {
    simulated->dark = answer;
    EXPECT_EQ(colors.DarkColors(), answer);
  }
}

TEST(SystemColorsTest, TheSimulatedTablesSwitchBetweenLightAndDarkAndRecordQuestions) {
  SimulatedSystemColors colors;
  EXPECT_FALSE(colors.DarkColors());
  const QColor lightText = colors.Color(SystemColor::Text);
  colors.UseDark(true);
  EXPECT_TRUE(colors.DarkColors());
  EXPECT_NE(colors.Color(SystemColor::Text), lightText);
  // Every role has a colour in both tables.
  EXPECT_EQ(SimulatedSystemColors::LightTable().size(),
            int(SystemColor::InactiveSelectionHighlight) + 1);
  // The last role's value plus one is the number of roles, so this holds while
  // InactiveSelectionHighlight stays last in the enumeration.
  EXPECT_EQ(SimulatedSystemColors::DarkTable().size(),
            int(SystemColor::InactiveSelectionHighlight) + 1);
  // One entry for each Color call above, repeats included; the DarkColors calls leave none.
  EXPECT_EQ(colors.asked, QList<SystemColor>({SystemColor::Text, SystemColor::Text}));
}

}  // namespace
