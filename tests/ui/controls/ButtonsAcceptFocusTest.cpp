/*
 * Checks two rules of keyboard handling for push buttons: which values of a preference let buttons
 * take focus, and which key presses count as a push. The first depends on the preference store
 * being loaded, so its test calls Load and Relaunch itself.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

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
  // Each value overwrites the last without a new Load, so the answer has to follow the store: the
  // 2 after two accepted rows must turn it false again.
  for (const auto& row : rows) {
    Seed(key, row.value, global);
    EXPECT_EQ(CoreBasicUI::ButtonsAcceptFocus(), row.accepts) << row.shows;
  }

  // Before the store has loaded it reads nothing.
  Seed(key, PlistValue::NewInteger(3), global);
  Relaunch();
  EXPECT_FALSE(CoreBasicUI::ButtonsAcceptFocus());
}

TEST(PushKeyTest, ReturnEnterAndSpacePushByTheirTextOrElseByTheirKey) {
  const struct {
    Qt::Key key;
    QString text;
    bool pushes;
  } rows[] = {
      {Qt::Key_Return, QStringLiteral("\r"), true}, {Qt::Key_Return, QString(), true},
      {Qt::Key_Enter, QString(QChar(3)), true},     {Qt::Key_Enter, QString(), true},
      {Qt::Key_Space, QStringLiteral(" "), true},   {Qt::Key_Space, QString(), true},
      {Qt::Key_A, QStringLiteral("a"), false},      {Qt::Key_Tab, QStringLiteral("\t"), false},
      {Qt::Key_Escape, QString(), false},
  };
  // Each pushing key comes once with a text and once with none, as a key event may carry no text.
  // Tab shows that having a text is not enough.
  for (const auto& row : rows) {
    const QKeyEvent event(QEvent::KeyPress, row.key, Qt::NoModifier, row.text);
    EXPECT_EQ(IsPushKeyTQR(event), row.pushes) << row.key << " " << row.text.toStdString();
  }
}

}  // namespace
