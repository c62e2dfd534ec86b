#include "display/DesktopLayoutManager.h"
#include "foundation/CoreFoundationExtension.h"
#include "foundation/PreferencesFixture.h"

namespace {

class DesktopLayoutReloadTest : public PreferencesFixture {};

// A reload replaces the table in memory with the stored one; a preference it
// cannot read leaves an empty table and one log line.
TEST_F(DesktopLayoutReloadTest, AReloadTakesTheStoredTableOrAnEmptyOneWithALogLine) {
  DictionaryRef stored = NewDictionary();
  stored->SetValue("1920x1080", "stored layout");
  struct Row {
    const char* what;
    PlistRef seeded;      // null: nothing stored (the folder keeps earlier rows)
    QVariant badDefault;  // valid: a default of another kind is registered
    QString expectedLayout;
    QStringList expectedLog;
  } rows[] = {
      {"nothing stored", nullptr, {}, "", {}},
      {"stored", CoreFoundationExtension::ValueAsCFTQR(ToVariant(stored)), {}, "stored layout", {}},
      {"unreadable",
       PlistValue::NewString("1920x1080"),
       QVariant(QStringLiteral("text")),
       "",
       {"Lumetra: desktop icon layouts could not be reloaded: The default of \"DesktopLayouts\" "
        "is not a dictionary."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Relaunch();
    if (row.seeded) Seed("DesktopLayouts", row.seeded);
    CorePreferences::Load();
    if (row.badDefault.isValid())
      CorePreferences::SetPrefsDefaultValue("DesktopLayouts", row.badDefault);
    DesktopLayoutManager::layouts->SetValue("1280x800", "unsaved layout");
    GlobalMethods::ClearDebugLog();

    DesktopLayoutManager::PreferencesReloaded();
    ASSERT_TRUE(DesktopLayoutManager::layouts);
    EXPECT_FALSE(DesktopLayoutManager::layouts->Lookup("1280x800", QVariant()).isValid());
    EXPECT_EQ(DesktopLayoutManager::layouts->Lookup("1920x1080", QString()).toString(),
              row.expectedLayout);
    EXPECT_EQ(GlobalMethods::DebugLog(), row.expectedLog);
  }
}

}  // namespace
