#include <gtest/gtest.h>

#include "foundation/LocalizedStrings.h"
#include "foundation/ResetRegistry.h"

namespace {

TEST(LocalizedStringsTest, TranslationsByLanguageWithTheEnglishDefaultBehind) {
  LocalizedStrings::SetTranslations("de", {{"Pane.kGUI_Web", "Netz"}});
  LocalizedStrings::SetTranslations("de_AT", {{"Pane.kGUI_Port", "Anschluss"}});
  LocalizedStrings::SetCurrentLanguage("de_AT");
  struct Row {
    const char* key;
    const char* language;
    const char* expected;
  } rows[] = {
      {"Pane.kGUI_Port", "", "Anschluss"},  // the program's language
      {"Pane.kGUI_Web", "", "Netz"},        // its language without the region
      {"Pane.kGUI_Errors", "", "English"},  // no translation
      {"Pane.kGUI_Web", "de_CH", "Netz"},   // a region without a table
      {"Pane.kGUI_Port", "de", "English"},  // the region's table is not the language's
      {"Pane.kGUI_Web", "fr", "English"},   // no table at all
      {"pane.kgui_web", "de", "English"},   // keys are exact
  };
  for (const Row& row : rows)
    EXPECT_EQ(LocalizedStrings::Lookup(row.key, "English", row.language), row.expected)
        << row.key << " " << row.language;
  ResetRegistry::ResetAll();
  EXPECT_EQ(LocalizedStrings::Lookup("Pane.kGUI_Web", "English", "de"), "English");
}

}  // namespace
