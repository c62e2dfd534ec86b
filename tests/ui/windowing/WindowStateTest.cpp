/*
 * Checks how a window's geometry, toolbar settings and last panel go to the preferences and come
 * back. SetPrefsValue writes them as a dictionary under a key, and GetPrefsWindowValue reads that
 * key into a WindowPrefs, falling back to defaults where there is nothing usable. Tests seed the
 * stored values through the fixture and call CorePreferences::Load before expecting them to be
 * read; Relaunch followed by another Load shows what really reached the file.
 */
#include <QApplication>

#include "foundation/PreferencesFixture.h"
#include "platform/preferences/PlistValue.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowPrefs.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// A window whose minimised and full-screen state the test decides.
class StateWindow : public WindowTQR {
 public:
  explicit StateWindow(bool withToolbar) {
    // The toolbar is a child of the window and is destroyed with it.
    if (withToolbar) toolbar = new CrossToolbarTQR(this);
    setGeometry(120, 80, 481, 431);
  }
  bool IsMinimizedTQR() const override { return minimized; }
  CrossToolbarTQR* toolbar = nullptr;
  bool minimized = false;
};

class WindowStateTest : public PreferencesFixture {
 protected:
  void TearDown() override {
    // The tests create windows with new and no parent, so they are deleted here, while the
    // preferences fixture is still set up.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<WindowTQR*>(widget)) delete widget;
    PreferencesFixture::TearDown();
  }
  static void ExpectDefaults(const WindowPrefs& prefs) {
    EXPECT_EQ(prefs.Top, "");
    EXPECT_EQ(prefs.Left, "");
    EXPECT_EQ(prefs.Width, "");
    EXPECT_EQ(prefs.Height, "");
    EXPECT_TRUE(prefs.ToolbarVisible);
    EXPECT_EQ(prefs.ToolbarViewMode, 1);
    EXPECT_EQ(prefs.LastPanel, 0);
    EXPECT_EQ(prefs.ToolbarViewSize, 1);
  }
  // What the preferences file holds for the key, entry names in order.
  QStringList StoredKeys(const QString& key) {
    QStringList keys;
    const PlistRef stored = Stored(key);
    // A key that is absent gives a null reference and so an empty list, the same as an empty
    // dictionary.
    for (qsizetype i = 0; stored && i < stored->Count(); ++i) keys << stored->KeyAt(i);
    return keys;
  }
};

TEST_F(WindowStateTest, BeforeTheStoreLoadsAndForAbsentOrWrongValuesTheDefaultsHold) {
  PlistRef state = PlistValue::NewDictionary();
  state->SetValue("ToolbarViewMode", PlistValue::NewInteger(3));
  Seed("WindowPreferences", state);
  // The value 3 is already seeded, yet reading before the load gives the defaults and does not
  // fail.
  ExpectDefaults(CoreBasicUI::GetPrefsWindowValue("WindowPreferences"));  // not loaded yet
  CorePreferences::Load();
  EXPECT_EQ(CoreBasicUI::GetPrefsWindowValue("WindowPreferences").ToolbarViewMode, 3);
  ExpectDefaults(CoreBasicUI::GetPrefsWindowValue("NeverWritten"));
  Seed("NotADictionary", PlistValue::NewString("x"));
  ExpectDefaults(CoreBasicUI::GetPrefsWindowValue("NotADictionary"));
}

TEST_F(WindowStateTest, StoredValuesOfOtherTypesConvertAndNeverFail) {
  CorePreferences::Load();
  PlistRef state = PlistValue::NewDictionary();
  state->SetValue("Width", PlistValue::NewInteger(100000));
  state->SetValue("Top", PlistValue::NewInteger(-40));
  state->SetValue("ToolbarViewMode", PlistValue::NewString("2"));
  // A text that is no number reads as 0, not as the default of 1: defaults stand in for absent
  // entries, not for bad ones.
  state->SetValue("ToolbarViewSize", PlistValue::NewString("large"));
  state->SetValue("ToolbarVisible", PlistValue::NewInteger(0));
  // 2 to the 40th does not fit a 32-bit int and reads as 0, not as a truncated remainder.
  state->SetValue("LastPanel", PlistValue::NewInteger(qint64(1) << 40));
  Seed("WindowDebugLog", state);
  const WindowPrefs prefs = CoreBasicUI::GetPrefsWindowValue("WindowDebugLog");
  EXPECT_EQ(prefs.Width, "100000");
  EXPECT_EQ(prefs.Top, "-40");
  EXPECT_EQ(prefs.ToolbarViewMode, 2);
  EXPECT_EQ(prefs.ToolbarViewSize, 0);
  EXPECT_FALSE(prefs.ToolbarVisible);
  EXPECT_EQ(prefs.LastPanel, 0);
}

TEST_F(WindowStateTest, TheStateRoundTripsThroughThePreferencesFile) {
  CorePreferences::Load();
  auto* window = new StateWindow(true);
  window->toolbar->CreateToolbar(nullptr, "CF:WindowPreferences", false, false, 3, 2, true, {});
  window->toolbar->SetVisible(false);
  // The last argument is the panel, read back below as LastPanel. The toolbar's 3 and 2 come back
  // as view mode and view size.
  CoreBasicUI::SetPrefsValue(window, "WindowPreferences", 2);
  EXPECT_EQ(StoredKeys("WindowPreferences"),
            QStringList({"Width", "Height", "Top", "Left", "ToolbarViewSize", "ToolbarViewMode",
                         "ToolbarVisible", "LastPanel"}));
  // Geometry is stored as text even though it is numeric, while visibility keeps its boolean type.
  EXPECT_TRUE(Stored("WindowPreferences")->Lookup("Width")->Is(PlistValue::Kind::String));
  EXPECT_TRUE(Stored("WindowPreferences")->Lookup("ToolbarVisible")->Is(PlistValue::Kind::Boolean));

  Relaunch();
  CorePreferences::Load();
  WindowPrefs read = CoreBasicUI::GetPrefsWindowValue("WindowPreferences");
  EXPECT_EQ(read.Width, "481");
  EXPECT_EQ(read.Height, "431");
  EXPECT_EQ(read.Top, QString::number(window->Top()));
  EXPECT_EQ(read.Left, QString::number(window->Left()));
  EXPECT_EQ(read.ToolbarViewMode, 3);
  EXPECT_EQ(read.ToolbarViewSize, 2);
  EXPECT_FALSE(read.ToolbarVisible);
  EXPECT_EQ(read.LastPanel, 2);

  // Minimised: the stored geometry survives text for text; pane 0 drops the
  // entry; a window without toolbar drops the toolbar entries.
  Seed("WindowPreferences", [] {
    PlistRef state = PlistValue::NewDictionary();
    // The spaces and leading zeros would be lost if the text were parsed and written again, so
    // they prove that it is carried over untouched.
    for (const char* key : {"Width", "Height", "Top", "Left"})
      state->SetValue(key, PlistValue::NewString(" 0012 "));
    return state;
  }());
  auto* plain = new StateWindow(false);
  // A minimised window's own geometry is not worth keeping, so the stored 0012 must win over 481
  // by 431.
  plain->minimized = true;
  CoreBasicUI::SetPrefsValue(plain, "WindowPreferences", 0);
  EXPECT_EQ(StoredKeys("WindowPreferences"), QStringList({"Width", "Height", "Top", "Left"}));
  read = CoreBasicUI::GetPrefsWindowValue("WindowPreferences");
  EXPECT_EQ(read.Width, " 0012 ");
  // The entry is absent, so this 0 is the default; leaving out panel 0 loses nothing on reading.
  EXPECT_EQ(read.LastPanel, 0);
  EXPECT_TRUE(read.ToolbarVisible);

  CoreBasicUI::SetPrefsValue(plain, "Fresh", -1);  // nothing stored before: empty texts
  read = CoreBasicUI::GetPrefsWindowValue("Fresh");
  EXPECT_EQ(read.Top, "");
  // Just 0 is left out; -1 is stored like other panel numbers.
  EXPECT_EQ(read.LastPanel, -1);

  // Without a window nothing is written, so the panel stays at -1 and does not become 5.
  CoreBasicUI::SetPrefsValue(nullptr, "Fresh", 5);
  EXPECT_EQ(CoreBasicUI::GetPrefsWindowValue("Fresh").LastPanel, -1);
}

}  // namespace
