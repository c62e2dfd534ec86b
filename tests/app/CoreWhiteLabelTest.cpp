/*
 * Tests the Help submenu that lists the maker's other applications. A test seeds preference
 * domains, which name the candidates, and fills the simulated launcher with what is installed;
 * CreateBusinessMenu then joins the two, and the checks read the submenu, the launcher's records
 * and the debug log. The fixture must register the menu bar and the simulated platform parts
 * before that call, since the code under test reaches them through global accessors.
 */
#include <gtest/gtest.h>

#include "app/BusinessNSStatusMenuItemTQR.h"
#include "app/CoreWhiteLabel.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "base/DebugLog.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/QtPrinters.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/launcher/InstalledApplications.h"
#include "platform/preferences/PlistValue.h"

namespace {

class CoreWhiteLabelTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    SetApplicationMenuBar(&bar);
    auto simulated = std::make_unique<SimulatedInstalledApplications>();
    // The plain pointer is taken before the move, because ownership then passes to Platform. It
    // serves the test until TearDown installs a replacement.
    launcher = simulated.get();
    Platform::SetInstalledApplications(std::move(simulated));
    auto bundle = std::make_unique<SimulatedApplicationBundle>();
    // Stands for the running program. An installed entry with the product's identifier and this
    // path is left out of the submenu.
    bundle->executablePath = "/usr/bin/lumetra";
    Platform::SetApplicationBundle(std::move(bundle));
  }
  void TearDown() override {
    // The bar is a member and dies with the fixture, so the global pointer to it is cleared first.
    // Fresh simulated parts keep this test's installed applications from the next one.
    SetApplicationMenuBar(nullptr);
    Platform::SetInstalledApplications(std::make_unique<SimulatedInstalledApplications>());
    Platform::SetApplicationBundle(std::make_unique<SimulatedApplicationBundle>());
    PreferencesFixture::TearDown();
  }

  // A domain with a stored value, as the application of that identifier
  // leaves behind.
  void Domain(const QString& domain) { Seed("LastVersion", PlistValue::NewString("1.0"), domain); }
  void Install(const QString& id, const QString& executable, const QString& name) {
    launcher->installed << InstalledApplication{id, executable, {}, name, {}, {}, {}};
  }
  // Keeps the order of the submenu, so comparing the result checks the sorting as well as the
  // texts.
  QStringList Captions() {
    QStringList captions;
    for (MenuItemTQR* entry : HelpTesmer()->Children()) captions << entry->text();
    return captions;
  }

  MenuBarMain bar;
  SimulatedInstalledApplications* launcher = nullptr;
};

TEST_F(CoreWhiteLabelTest, TheMakersOtherApplicationsAreListedByDisplayNameWithTheirFileNames) {
  // Four of the six match the namespace, one of them in capitals, so letter case does not count.
  // The shorter "com.tes" fails the prefix. The absent one is looked up but yields no entry, as
  // nothing is installed for it.
  for (const char* domain : {"com.tesmer.zeta", "COM.TESMER.Beta", "com.tesmer.lumetra",
                             "com.tesmer.absent", "com.apple.finder", "com.tes"})
    Domain(domain);
  // The names are chosen to sort against the file names: "Alpha Cleaner" puts zeta-tool before
  // beta, where sorting by caption would do the reverse.
  Install("com.tesmer.zeta", "/opt/zeta/zeta-tool", "Alpha Cleaner");
  // The caption loses the ".bin" ending and has its ampersand doubled, which gives "beta&&co".
  Install("com.tesmer.beta", "/usr/bin/beta&co.bin", "Zulu Backup");
  // The product itself, and a second copy of it installed elsewhere.
  Install("com.tesmer.lumetra", "/usr/bin/lumetra", "Lumetra");

  CoreWhiteLabel::CreateBusinessMenu();

  // Ordered by the names the desktop shows, captioned with the file names;
  // an ampersand in a name is shown, not taken as an access key.
  EXPECT_EQ(Captions(), QStringList({"zeta-tool", "beta&&co"}));
  // The entry keeps the identifier as the preference domain spells it, not as the installed
  // application does.
  EXPECT_EQ(qobject_cast<BusinessNSStatusMenuItemTQR*>(HelpTesmer()->Children()[1])->BundleUID,
            "COM.TESMER.Beta");
  EXPECT_TRUE(HelpTesmer()->Visible());
  EXPECT_TRUE(HelpTesmerDivider()->Visible());
  // Only domains of the maker's namespace are looked up.
  EXPECT_EQ(launcher->lookups.size(), 4);
  EXPECT_FALSE(launcher->lookups.contains("com.apple.finder"));
}

TEST_F(CoreWhiteLabelTest, AnotherCopyOfTheProductIsListedButTheRunningOneIsNot) {
  Domain("com.tesmer.lumetra");
  // Same identifier and file name as the running program but another folder: the path is what
  // tells the copies apart.
  Install("com.tesmer.lumetra", "/opt/lumetra-beta/lumetra", "Lumetra");
  CoreWhiteLabel::CreateBusinessMenu();
  EXPECT_EQ(Captions(), QStringList({"lumetra"}));
}

TEST_F(CoreWhiteLabelTest, WithNothingInstalledTheSubmenuAndItsDividerAreHiddenAndStayOff) {
  Domain("com.tesmer.absent");
  CoreWhiteLabel::CreateBusinessMenu();
  EXPECT_FALSE(HelpTesmer()->Visible());
  EXPECT_FALSE(HelpTesmerDivider()->Visible());

  // Switched off by hand first, so the check shows that the hook does not switch an empty submenu
  // on again.
  HelpTesmer()->setEnabled(false);
  CoreWhiteLabel::EnableHelpMenus();
  EXPECT_FALSE(HelpTesmer()->Enabled());
}

TEST_F(CoreWhiteLabelTest, AnEntryIsAlwaysAvailableAndStartsItsApplication) {
  Domain("com.tesmer.zeta");
  Install("com.tesmer.zeta", "/opt/zeta/zeta-tool", "Zeta");
  CoreWhiteLabel::CreateBusinessMenu();
  MenuItemTQR* entry = HelpTesmer()->Children().first();

  bar.Prepare();
  EXPECT_TRUE(entry->Enabled());

  // Triggered twice to show that an entry is not used up: each time starts the application again.
  entry->trigger();
  entry->trigger();
  ASSERT_EQ(launcher->launched.size(), 2);
  EXPECT_EQ(launcher->launched[0].executable, "/opt/zeta/zeta-tool");

  // A program that will not start is logged; this one goes on.
  launcher->failLaunch = "not executable";
  entry->trigger();
  // The log has its newest line first. The message uses the display name, although the entry's
  // caption is the file name.
  EXPECT_EQ(GlobalMethods::DebugLog().first(), "Lumetra: could not open Zeta: not executable");
}

TEST_F(CoreWhiteLabelTest, TheHelpHookSwitchesOnWhatIsThere) {
  Domain("com.tesmer.zeta");
  Install("com.tesmer.zeta", "/opt/zeta/zeta-tool", "Zeta");
  CoreWhiteLabel::CreateBusinessMenu();
  QMenu* help = bar.FindItem("HelpMenu")->SubMenu();
  // A missing update item must be tolerated by the hook, whereas a missing About item, tried at
  // the end, raises an exception.
  help->removeAction(HelpCheckforUpdates());
  // Runs the items' own menu bar event first, so the states checked below are those the hook
  // leaves after it.
  for (MenuItemTQR* item : bar.AllItems()) item->Event_MenuBarSelected();

  CoreWhiteLabel::EnableHelpMenus();

  for (const char* on :
       {"HelpAbout", "HelpTesmer", "HelpHelp", "HelpReleaseNotes", "HelpReportaBug"})
    EXPECT_TRUE(bar.FindItem(on)->Enabled()) << on;
  for (const char* off : {"HelpDebugLog", "HelpMenu"})
    EXPECT_FALSE(bar.FindItem(off)->Enabled()) << off;

  help->removeAction(HelpAbout());
  EXPECT_THROW(CoreWhiteLabel::EnableHelpMenus(), NilObjectException);
}

}  // namespace
