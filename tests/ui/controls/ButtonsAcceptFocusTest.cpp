#include <gtest/gtest.h>

#include "foundation/CorePreferences.h"
#include "foundation/PreferencesFixture.h"
#include "platform/preferences/PlistValue.h"
#include "ui/controls/ButtonFocus.h"

namespace {

class ButtonsAcceptFocusTest : public PreferencesFixture {};

TEST_F(ButtonsAcceptFocusTest, OnlyKeyboardNavigationToAllControlsLetsButtonsTakeFocus) {
  const QString key = QStringLiteral("AppleKeyboardUIMode");
  const QString global = QStringLiteral("NSGlobalDomain");
  CorePreferences::Load();
  EXPECT_FALSE(CoreBasicUI::ButtonsAcceptFocus()) << "absent";

  const struct {
    const char* shows;
    PlistRef value;
    bool accepts;
  } rows[] = {
      {"3", PlistValue::NewInteger(3), true},
      {"3 as text", PlistValue::NewString(QStringLiteral("3")), true},
      {"2", PlistValue::NewInteger(2), false},
      {"not a number", PlistValue::NewString(QStringLiteral("abc")), false},
  };
  for (const auto& row : rows) {
    Seed(key, row.value, global);
    EXPECT_EQ(CoreBasicUI::ButtonsAcceptFocus(), row.accepts) << row.shows;
  }

  // Before the store has loaded it reads nothing.
  Seed(key, PlistValue::NewInteger(3), global);
  Relaunch();
  EXPECT_FALSE(CoreBasicUI::ButtonsAcceptFocus());
}

}  // namespace
