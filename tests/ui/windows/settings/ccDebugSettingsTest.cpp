/*
 * Checks the debug settings pane against the preference store in both directions: stored values
 * fill the controls, and changing a control writes its key at once. The tests also cover which
 * tabs are shown, where texts come from and how controls follow the pane's width. A test seeds
 * values, translations and the store tab switch first and then calls Open, which loads the
 * preferences, builds the pane and shows it. The switch and the translations are shared by the
 * whole process, so the fixture puts them back after each test.
 */
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "foundation/LocalizedStrings.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/ResetRegistry.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/windows/settings/ccDebugSettings.h"

namespace {

class ccDebugSettingsTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    // With an empty English table the pane has to fall back on its built-in texts, which the tests
    // quote.
    LocalizedStrings::SetTranslations("en", {});
    LocalizedStrings::SetCurrentLanguage("en");
    // A copy sold through a store, with every tab, unless a test says not.
    savedStoreTab = ccDebugSettings::showStoreTab();
    // The accessor returns a reference to the shared switch, so this assignment changes it for
    // every pane built afterwards.
    ccDebugSettings::showStoreTab() = true;
  }
  void TearDown() override {
    // The pane goes first, while the preferences and translations it was built with are still in
    // place.
    pane.reset();
    ccDebugSettings::showStoreTab() = savedStoreTab;
    // One test fills the German table; emptying it keeps those texts out of later tests.
    LocalizedStrings::SetTranslations("de", {});
    LocalizedStrings::SetCurrentLanguage({});
    PreferencesFixture::TearDown();
  }
  // A new settings window's pane: loaded, as the host places it.
  ccDebugSettings& Open() {
    CorePreferences::Load();
    pane = std::make_unique<ccDebugSettings>();
    pane->resize(481, 431);
    pane->show();
    return *pane;
  }
  std::unique_ptr<ccDebugSettings> pane;
  bool savedStoreTab = false;
};

// The pane shows defaults for keys that are not stored, such as port 80 and the ticked search box.
// Filling the controls must not be taken for a change by the user, so all eight keys have to be
// absent afterwards.
TEST_F(ccDebugSettingsTest, FreshPreferencesShowTheDefaultsAndOpeningWritesNothing) {
  ccDebugSettings& p = Open();
  EXPECT_EQ(p.height(), 441) << "the opening step restores the designed height";
  EXPECT_TRUE(p.chkEnableLiveSearch()->Value());
  for (CheckboxTQR* box :
       {p.chkAppStoreRateDontAskAgain(), p.chkAppStoreRateHasRated(), p.chkShowDebugMenu(),
        p.chkWebNoticesCheckDisabled(), p.chkEnableProxy()})
    EXPECT_FALSE(box->Value()) << box->text().toStdString();
  EXPECT_EQ(p.txtProxyAddress()->text(), "");
  EXPECT_EQ(p.txtProxyPort()->text(), "80");
  EXPECT_FALSE(p.txtProxyAddress()->isEnabled() || p.txtProxyPort()->isEnabled());
  for (const char* key :
       {"EnableLiveSearch", "AppStoreRateDontAskAgain", "HasRated", "ShowDebugMenu",
        "WebNoticesCheckDisabled", "ProxyEnabled", "ProxyAddress", "ProxyPort"})
    EXPECT_EQ(Stored(key), nullptr) << key;
}

// The rows run in order on one pane, and some need the state left by the row before: a box is
// ticked and then unticked, a field filled and then cleared. Unticking stores an explicit false,
// while clearing a text removes its key. The address keeps its outer spaces.
TEST_F(ccDebugSettingsTest, EachControlWritesItsKeyTheMomentItChanges) {
  ccDebugSettings& p = Open();
  struct Row {
    std::function<void()> change;
    const char* key;
    PlistRef stored;  // null: removed
  } rows[] = {
      {[&] { p.chkEnableLiveSearch()->SetValue(false); }, "EnableLiveSearch",
       PlistValue::NewBoolean(false)},
      {[&] { p.chkAppStoreRateDontAskAgain()->SetValue(true); }, "AppStoreRateDontAskAgain",
       PlistValue::NewBoolean(true)},
      {[&] { p.chkAppStoreRateDontAskAgain()->SetValue(false); }, "AppStoreRateDontAskAgain",
       PlistValue::NewBoolean(false)},
      {[&] { p.chkAppStoreRateHasRated()->click(); }, "HasRated", PlistValue::NewBoolean(true)},
      {[&] { p.chkShowDebugMenu()->SetValue(true); }, "ShowDebugMenu",
       PlistValue::NewBoolean(true)},
      {[&] { p.chkWebNoticesCheckDisabled()->SetValue(true); }, "WebNoticesCheckDisabled",
       PlistValue::NewBoolean(true)},
      {[&] { p.chkEnableProxy()->SetValue(true); }, "ProxyEnabled", PlistValue::NewBoolean(true)},
      {[&] { p.txtProxyAddress()->setText(" proxy.example "); }, "ProxyAddress",
       PlistValue::NewString(" proxy.example ")},
      {[&] { p.txtProxyAddress()->clear(); }, "ProxyAddress", nullptr},
      {[&] { p.txtProxyPort()->setText("8080"); }, "ProxyPort", PlistValue::NewString("8080")},
      {[&] { p.txtProxyPort()->clear(); }, "ProxyPort", nullptr},
      {[&] { p.chkEnableProxy()->SetValue(false); }, "ProxyEnabled", PlistValue::NewBoolean(false)},
  };
  for (const Row& row : rows) {
    row.change();
    const PlistRef stored = Stored(row.key);
    if (!row.stored) {
      EXPECT_EQ(stored, nullptr) << row.key;
      continue;
    }
    ASSERT_NE(stored, nullptr) << row.key;
    // The kind is compared before the value, because the value is then read by the accessor for
    // that kind. It also pins down that the port is stored as text, "8080", and not as an integer.
    EXPECT_EQ(stored->GetKind(), row.stored->GetKind()) << row.key;
    if (stored->Is(PlistValue::Kind::Boolean))
      EXPECT_EQ(stored->BooleanValue(), row.stored->BooleanValue()) << row.key;
    else
      EXPECT_EQ(stored->StringValue(), row.stored->StringValue()) << row.key;
  }
}

TEST_F(ccDebugSettingsTest, TypingIntoThePortFieldStoresEveryStepAndOnlyDigits) {
  ccDebugSettings& p = Open();
  // A disabled field takes no key presses, and the proxy box is what enables this one.
  p.chkEnableProxy()->SetValue(true);
  // Clearing comes before the recorder is connected, so removing the default 80 is not counted as
  // a step.
  p.txtProxyPort()->clear();
  QStringList steps;
  // Qt calls slots in the order they were connected. This one comes after the pane's own, so it
  // sees the store as the pane left it for that key press.
  QObject::connect(p.txtProxyPort(), &QLineEdit::textChanged, [&] {
    const PlistRef stored = Stored("ProxyPort");
    steps << (stored ? stored->StringValue() : QString("absent"));
  });
  p.txtProxyPort()->setFocus();
  // The letters a and x change nothing and so record no step. The digits 8, 0, 8, 0, 1 and 2 give
  // six steps ending at 808012, and the final 3 would be the seventh character.
  QTest::keyClicks(p.txtProxyPort(), "8a0x80123");
  EXPECT_EQ(steps, (QStringList{"8", "80", "808", "8080", "80801", "808012"}))
      << "letters are refused, a seventh character too";
  // A QLineEdit holds 32767 characters unless told otherwise, so 40000 would be cut short if the
  // pane had not raised the limit.
  const QString longAddress(40000, u'a');
  p.txtProxyAddress()->setText(longAddress);
  EXPECT_EQ(Stored("ProxyAddress")->StringValue(), longAddress) << "the address has no limit";
}

// A stored port may be text or an integer, and both are shown. Text that is no number falls back
// to 80, but 70000 is shown as it stands although it is above the highest port, 65535.
TEST_F(ccDebugSettingsTest, StoredValuesAreShownAndTheProxyBoxEnablesTheFields) {
  struct Row {
    PlistRef port;
    QString shown;
  } rows[] = {
      {PlistValue::NewString("8080"), "8080"},
      {PlistValue::NewInteger(3128), "3128"},
      {PlistValue::NewString("abc"), "80"},
      {PlistValue::NewString("70000"), "70000"},
  };
  for (const Row& row : rows) {
    // Each round seeds its values between Relaunch and Open, so the Load in Open reads this
    // round's values and not those of the last.
    Relaunch();
    Seed("ProxyPort", row.port);
    Seed("ProxyEnabled", PlistValue::NewBoolean(true));
    Seed("ProxyAddress", PlistValue::NewString("host with spaces"));
    Seed("HasRated", PlistValue::NewBoolean(true));
    Seed("EnableLiveSearch", PlistValue::NewBoolean(false));
    ccDebugSettings& p = Open();
    EXPECT_EQ(p.txtProxyPort()->text(), row.shown);
    EXPECT_EQ(p.txtProxyAddress()->text(), "host with spaces");
    EXPECT_TRUE(p.txtProxyAddress()->isEnabled() && p.txtProxyPort()->isEnabled());
    EXPECT_TRUE(p.chkAppStoreRateHasRated()->Value());
    EXPECT_FALSE(p.chkEnableLiveSearch()->Value());
    // The integer row matters most here: the pane writes ports as text, so writing 3128 back would
    // change its kind.
    EXPECT_EQ(Stored("ProxyPort")->GetKind(), row.port->GetKind()) << "loading writes nothing";
  }
  // The loop's reference is out of scope, but the fixture still owns the last round's pane, whose
  // proxy box is ticked. Unticking it disables the two fields and leaves their labels enabled.
  pane->chkEnableProxy()->SetValue(false);
  EXPECT_FALSE(pane->txtProxyAddress()->isEnabled() || pane->txtProxyPort()->isEnabled());
  EXPECT_TRUE(pane->lblBigInfoAt(2)->isEnabled() && pane->lblBigInfoAt(3)->isEnabled());
}

TEST_F(ccDebugSettingsTest, FieldsAreDisabledUntilTheSettingsLoad) {
  Seed("ProxyEnabled", PlistValue::NewBoolean(true));
  CorePreferences::Load();
  // Built directly and never shown, because Open would run the opening step along with it. The
  // fields stay disabled despite the stored true until that step is called by hand.
  ccDebugSettings p;
  EXPECT_FALSE(p.txtProxyAddress()->isEnabled() || p.txtProxyPort()->isEnabled());
  p.Event_Opening();
  EXPECT_TRUE(p.txtProxyAddress()->isEnabled() && p.txtProxyPort()->isEnabled());
}

// Lists only the tabs in view, in order. A hidden tab still counts towards the indexes, so a
// position in this list need not be the tab's index.
QStringList TabCaptions(const ccDebugSettings& p) {
  QStringList captions;
  for (int tab = 0; tab < p.tabAdvanced()->count(); ++tab)
    if (p.tabAdvanced()->isTabVisible(tab)) captions << p.tabAdvanced()->tabText(tab);
  return captions;
}

TEST_F(ccDebugSettingsTest, EnglishTextsWithoutTranslations) {
  ccDebugSettings& p = Open();
  EXPECT_EQ(TabCaptions(p), (QStringList{"General", "App Store", "Errors", "Debugging", "Web"}));
  // The tab is present and has its caption, but its page holds no controls.
  EXPECT_TRUE(p.tabAdvanced()->widget(2)->children().isEmpty()) << "Errors is empty";
  EXPECT_EQ(p.chkEnableLiveSearch()->text(), "Search as you type");
  // The program has no search field: the switch is shown off limits, with why.
  EXPECT_FALSE(p.chkEnableLiveSearch()->isEnabled());
  EXPECT_EQ(p.chkAppStoreRateDontAskAgain()->text(), "Do not ask to rate product again");
  EXPECT_EQ(p.chkAppStoreRateHasRated()->text(), "User has rated this product on App Store");
  EXPECT_EQ(p.chkShowDebugMenu()->text(), "Debugging mode");
  EXPECT_EQ(p.chkWebNoticesCheckDisabled()->text(), "Disable checking for web notices");
  EXPECT_EQ(p.chkEnableProxy()->text(), "Enable proxy support for web connections");
  EXPECT_EQ(p.lblSmallInfoAt(0)->text(),
            "Lumetra has no search field, so this setting changes nothing here.");
  EXPECT_EQ(p.lblSmallInfoAt(5)->text(),
            "Will no longer ask the user to rate the product on the App Store after a period of "
            "time passes.");
  EXPECT_EQ(p.lblSmallInfoAt(6)->text(),
            "If the user has clicked the button to rate this app on the App Store. Enabling this "
            "feature will prevent the prompt from being shown again.");
  EXPECT_EQ(p.lblSmallInfoAt(13)->text(),
            "May require a restart. Will show more errors and log more detail to the system "
            "journal and show this pane in Settings.");
  EXPECT_EQ(p.lblSmallInfoAt(3)->text(),
            "Prevents pinging our web server for important announcements that are displayed to "
            "the user.");
  EXPECT_EQ(p.lblSmallInfoAt(14)->text(),
            "Used when checking for web notices, software updates, reporting bugs, and virtually "
            "any other time this product needs to connect to the web.");
  EXPECT_EQ(p.lblBigInfoAt(2)->text(), "Address:");
  EXPECT_EQ(p.lblBigInfoAt(3)->text(), "Port:");
  // Labels are asked for by number and the numbers have gaps; one that is not used gives null.
  EXPECT_EQ(p.lblSmallInfoAt(1), nullptr);
  EXPECT_EQ(ccDebugSettings::Constant("kGUI_IntialSetupComplete"), "Initial setup complete");
}

TEST_F(ccDebugSettingsTest, ACopyNotSoldThroughAStoreHasNoStoreTabButKeepsItsFlags) {
  // SetUp turned the store tab on, so it is turned off before the pane is built.
  ccDebugSettings::showStoreTab() = false;
  Seed("HasRated", PlistValue::NewBoolean(true));
  ccDebugSettings& p = Open();
  EXPECT_EQ(TabCaptions(p), (QStringList{"General", "Errors", "Debugging", "Web"}));
  EXPECT_TRUE(p.tabAdvanced()->widget(2)->children().isEmpty()) << "Errors is empty";
  // The store tab is hidden, not removed, so the others keep their indexes: Errors 2, Debugging 3
  // and Web 4, the same as with the tab in view.
  EXPECT_EQ(p.chkShowDebugMenu()->parentWidget(), p.tabAdvanced()->widget(3));
  EXPECT_EQ(p.chkEnableProxy()->parentWidget(), p.tabAdvanced()->widget(4));
  // Whichever tab is shown, no store text is in sight.
  for (int tab = 0; tab < p.tabAdvanced()->count(); ++tab) {
    if (!p.tabAdvanced()->isTabVisible(tab)) continue;
    // A label counts as visible only while its page is the current one, so each tab is brought to
    // the front before its texts are checked.
    p.tabAdvanced()->setCurrentIndex(tab);
    for (const QLabel* label : p.findChildren<QLabel*>())
      if (label->isVisible()) {
        EXPECT_FALSE(label->text().contains("Store")) << label->text().toStdString();
      }
    EXPECT_FALSE(p.chkAppStoreRateHasRated()->isVisible());
    EXPECT_FALSE(p.chkAppStoreRateDontAskAgain()->isVisible());
  }
  // The flags are still read and written where they are kept.
  EXPECT_TRUE(p.chkAppStoreRateHasRated()->Value());
  // The box is out of sight, yet a change to it still reaches the store.
  p.chkAppStoreRateDontAskAgain()->SetValue(true);
  ASSERT_NE(Stored("AppStoreRateDontAskAgain"), nullptr);
}

// Some keys have a translation here that the pane must not use: the help texts for the proxy and
// the search, and the caption for web notices, stay in English. This separates the texts that are
// looked up from the fixed ones.
TEST_F(ccDebugSettingsTest, TranslationsReachOnlyTheTextsLookedUp) {
  QHash<QString, QString> german;
  const char* const keys[] = {"kGUI_General",
                              "kGUI_AppStore",
                              "kGUI_Errors",
                              "kGUI_Debugging",
                              "kGUI_Web",
                              "kGUI_LiveSearch",
                              "kGUI_Address",
                              "kGUI_Port",
                              "kGUI_DebuggingModeHelp",
                              "kGUI_EnableProxiesHelp",
                              "kGUI_LiveSearchHelp",
                              "kGUI_AllowCheckingWebNotices"};
  // Each translation contains its own key, so the text on a control shows which key was looked up
  // for it.
  for (const char* key : keys)
    german.insert(QStringLiteral("ccDebugSettings.") + key, QStringLiteral("DE ") + key);
  // A second entry for the address, with a control's name in its key. The label must show "DE
  // kGUI_Address" and not "copy", so the shorter key is the one in use.
  german.insert("ccDebugSettings.lblBigInfo.kGUI_Address", "copy");
  LocalizedStrings::SetTranslations("de", german);
  // There is no table for de_CH, so the lookup has to fall back to plain de.
  LocalizedStrings::SetCurrentLanguage("de_CH");
  ccDebugSettings& p = Open();
  EXPECT_EQ(TabCaptions(p), (QStringList{"DE kGUI_General", "DE kGUI_AppStore", "DE kGUI_Errors",
                                         "DE kGUI_Debugging", "DE kGUI_Web"}));
  EXPECT_EQ(p.chkEnableLiveSearch()->text(), "DE kGUI_LiveSearch");
  EXPECT_EQ(p.lblBigInfoAt(2)->text(), "DE kGUI_Address");
  EXPECT_EQ(p.lblBigInfoAt(3)->text(), "DE kGUI_Port");
  EXPECT_EQ(p.lblSmallInfoAt(13)->text(), "DE kGUI_DebuggingModeHelp");
  EXPECT_TRUE(p.lblSmallInfoAt(14)->text().startsWith("Used when checking")) << "a fixed text";
  EXPECT_TRUE(p.lblSmallInfoAt(0)->text().startsWith("Lumetra has no search")) << "a fixed text";
  EXPECT_EQ(p.chkWebNoticesCheckDisabled()->text(), "Disable checking for web notices");
  EXPECT_EQ(p.chkAppStoreRateDontAskAgain()->text(), "Do not ask to rate product again");
  // A language passed to Constant goes before the current one, which is still German here.
  EXPECT_EQ(ccDebugSettings::Constant("kGUI_Web", "en"), "Web") << "another language";
}

// The rectangles are in the pane's coordinates at its opening width of 481. The port field ends at
// 391 + 58 = 449, as do the check boxes with 32 + 417.
TEST_F(ccDebugSettingsTest, ControlsSitWhereTheLayoutPutsThemAndFollowTheRightEdge) {
  ccDebugSettings& p = Open();
  struct Row {
    QWidget* control;
    QRect designed;
  } rows[] = {
      {p.chkEnableLiveSearch(), {32, 47, 417, 20}},
      {p.lblSmallInfoAt(0), {52, 71, 397, 28}},
      {p.chkAppStoreRateHasRated(), {32, 103, 417, 20}},
      {p.lblSmallInfoAt(13), {52, 71, 397, 42}},
      {p.lblBigInfoAt(2), {53, 170, 60, 17}},
      {p.txtProxyAddress(), {121, 167, 217, 22}},
      {p.lblBigInfoAt(3), {350, 170, 33, 17}},
      {p.txtProxyPort(), {391, 167, 58, 22}},
  };
  // Brings the control's tab to the front before measuring, since a page that is not current need
  // not have its final size. The position is then converted from the page to the pane, so controls
  // on different tabs can be compared.
  auto placed = [&p](QWidget* control) {
    p.tabAdvanced()->setCurrentWidget(control->parentWidget());
    return QRect(control->parentWidget()->mapTo(&p, control->pos()), control->size());
  };
  for (const Row& row : rows) EXPECT_EQ(placed(row.control), row.designed);
  // Only the width changes, by 100, as 441 is already the height after opening. The address field
  // takes up the 100, from 217 to 317, and the port field moves by it, from 391 to 491, at the
  // same width.
  p.resize(581, 441);
  EXPECT_EQ(placed(p.txtProxyAddress()), QRect(121, 167, 317, 22)) << "stretches";
  EXPECT_EQ(placed(p.txtProxyPort()), QRect(491, 167, 58, 22)) << "moves";
  EXPECT_EQ(placed(p.chkEnableProxy()), QRect(32, 103, 417, 20)) << "stays";
}

}  // namespace
