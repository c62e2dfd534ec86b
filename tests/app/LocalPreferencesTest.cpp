/*
 * Checks how preferences, favourites and desktop icon layouts pass between the store and memory. A
 * test seeds the store, relaunches, loads or saves, and reads the result back through Stored, so
 * that it judges what was really kept. DesktopLayoutManager::layouts is shared by the tests and is
 * there to be read or changed once Load has run. The order of Relaunch, Load and Save is what
 * tells one case from another.
 */
#include "app/LocalPreferences.h"
#include "foundation/CoreFoundationExtension.h"
#include "foundation/PreferencesFixture.h"

using namespace CorePreferences;

namespace {

class LocalPreferencesTest : public PreferencesFixture {};

TEST_F(LocalPreferencesTest, FreshUserReadsTheRegisteredDefaultsWithoutStoringThem) {
  Load();
  EXPECT_FALSE(GetPrefsBoolValue("ShowFirstLaunchv2", "", false));
  EXPECT_FALSE(GetPrefsBoolValue("StartOnLogin", "", false));
  // The last argument is false here too, so the true expected can only come from the registered
  // default.
  EXPECT_TRUE(GetPrefsBoolValue("ShowUnsafe", "", false));
  EXPECT_FALSE(GetPrefsBoolValue("RememberDesktopIconPositions", "", false));
  for (const char* key : {"ShowFirstLaunchv2", "StartOnLogin", "ShowUnsafe",
                          "RememberDesktopIconPositions", "DesktopLayouts"})
    EXPECT_FALSE(Stored(key)) << key;
  ASSERT_TRUE(DesktopLayoutManager::layouts);
  EXPECT_TRUE(DesktopLayoutManager::layouts->IsEmpty());
}

// Layouts stored as another kind are kept under a backup key, as wrongly
// typed favourites are, rather than written over at the next save.
TEST_F(LocalPreferencesTest, LayoutsOfAnotherKindAreKeptAsideAndStartEmpty) {
  const QString aside = "DesktopLayouts.unreadable-20260105-090000";
  for (const PlistRef& stored : {PlistValue::NewString("1920x1080"), PlistValue::NewInteger(7)}) {
    SCOPED_TRACE(stored->TypeDescription().toStdString());
    // Both passes expect the same backup name, so the copy left by the string is cleared before
    // the integer is tried.
    Platform::preferences().SetValue(aside, {}, kApp);
    Seed("DesktopLayouts", stored);
    Relaunch();
    // The log is emptied so that the message found below comes from this load.
    GlobalMethods::ClearDebugLog();
    Load();
    ASSERT_TRUE(DesktopLayoutManager::layouts);
    EXPECT_TRUE(DesktopLayoutManager::layouts->IsEmpty());
    ASSERT_TRUE(Stored(aside));
    EXPECT_TRUE(Stored(aside)->Equals(*stored));
    EXPECT_TRUE(GlobalMethods::DebugLog().contains(
        "Lumetra: desktop icon layouts were stored as " + stored->TypeDescription() +
        ", not as a dictionary; they were kept as \"" + aside + "\" and start empty"))
        << GlobalMethods::DebugLog().join("\n").toStdString();

    // The save must put an empty dictionary under the original key and leave the backup as it was.
    Save();
    PlistRef saved = Stored("DesktopLayouts");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->Is(PlistValue::Kind::Dictionary));
    EXPECT_EQ(saved->Count(), 0);
    EXPECT_TRUE(Stored(aside)->Equals(*stored));
  }
}

TEST_F(LocalPreferencesTest, LayoutsAndFavouritesSurviveARelaunch) {
  DictionaryRef favourites = NewDictionary();
  favourites->SetValue("37D8832A", "2560x1440@60");
  Seed("FavoriteDisplayModes", CoreFoundationExtension::ValueAsCFTQR(ToVariant(favourites)));
  Load();
  DesktopLayoutManager::layouts->SetValue("1920x1080;2560x1440", "icon layout text");
  Save();

  // Without the relaunch the layout could be read from memory, and the test would not show that it
  // was stored.
  Relaunch();
  Load();
  EXPECT_EQ(DesktopLayoutManager::layouts->Value("1920x1080;2560x1440").toString(),
            "icon layout text");
  // The favourites were loaded and written back unchanged; the names were
  // missing and are stored empty.
  EXPECT_EQ(Stored("FavoriteDisplayModes")->Lookup("37D8832A")->StringValue(), "2560x1440@60");
  EXPECT_EQ(Stored("ResolutionDisplayNames")->Count(), 0);
}

// A save before anything was loaded (a quit early in the start-up) must not
// take the stored layouts, favourites or mode names with it.
TEST_F(LocalPreferencesTest, ASaveBeforeTheLoadKeepsEveryStoredList) {
  const QStringList keys = {"DesktopLayouts", "FavoriteDisplayModes", "ResolutionDisplayNames"};
  for (const QString& key : keys) {
    DictionaryRef entry = NewDictionary();
    // Each entry holds the name of its own list, so a list written under another key would be
    // noticed.
    entry->SetValue("kept", key);
    DictionaryRef list = NewDictionary();
    list->SetValue("serial:1552x41006x9", ToVariant(entry));
    Seed(key, CoreFoundationExtension::ValueAsCFTQR(ToVariant(list)));
  }
  // No Load stands between the relaunch and the save: that gap is the case under test.
  Relaunch();
  Save();
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    const PlistRef stored = Stored(key);
    ASSERT_TRUE(stored);
    const PlistRef entry = stored->Lookup("serial:1552x41006x9");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Lookup("kept")->StringValue(), key);
  }
}

}  // namespace
