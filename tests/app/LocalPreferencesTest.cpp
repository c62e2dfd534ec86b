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
  EXPECT_TRUE(GetPrefsBoolValue("ShowUnsafe", "", false));
  EXPECT_FALSE(GetPrefsBoolValue("RememberDesktopIconPositions", "", false));
  for (const char* key : {"ShowFirstLaunchv2", "StartOnLogin", "ShowUnsafe",
                          "RememberDesktopIconPositions", "DesktopLayouts"})
    EXPECT_FALSE(Stored(key)) << key;
  ASSERT_TRUE(DesktopLayoutManager::layouts);
  EXPECT_TRUE(DesktopLayoutManager::layouts->IsEmpty());
}

TEST_F(LocalPreferencesTest, LayoutsOfAnotherKindStartEmptyAndAreReplacedAtSave) {
  for (const PlistRef& stored : {PlistValue::NewString("1920x1080"), PlistValue::NewInteger(7)}) {
    Seed("DesktopLayouts", stored);
    Relaunch();
    Load();
    ASSERT_TRUE(DesktopLayoutManager::layouts);
    EXPECT_TRUE(DesktopLayoutManager::layouts->IsEmpty());
    EXPECT_FALSE(
        Stored("DesktopLayouts")->Is(PlistValue::Kind::Dictionary));  // nothing written yet
    Save();
    PlistRef saved = Stored("DesktopLayouts");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->Is(PlistValue::Kind::Dictionary));
    EXPECT_EQ(saved->Count(), 0);
  }
}

TEST_F(LocalPreferencesTest, LayoutsAndFavouritesSurviveARelaunch) {
  DictionaryRef favourites = NewDictionary();
  favourites->SetValue("37D8832A", "2560x1440@60");
  Seed("FavoriteDisplayModes", CoreFoundationExtension::ValueAsCFTQR(ToVariant(favourites)));
  Load();
  DesktopLayoutManager::layouts->SetValue("1920x1080;2560x1440", "icon layout text");
  Save();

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
// take the stored layouts with it.
TEST_F(LocalPreferencesTest, ASaveBeforeTheLoadKeepsTheStoredLayouts) {
  DictionaryRef layouts = NewDictionary();
  layouts->SetValue("1920x1080", "icon layout text");
  Seed("DesktopLayouts", CoreFoundationExtension::ValueAsCFTQR(ToVariant(layouts)));
  Relaunch();
  Save();
  Relaunch();
  Load();
  EXPECT_EQ(DesktopLayoutManager::layouts->Lookup("1920x1080", QVariant()).toString(), "icon layout text");
}

}  // namespace
