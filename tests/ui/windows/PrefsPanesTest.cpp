// The settings window's Updates pane on its own: what it shows when it opens,
// the two display states of a check, its launch option and Check Now.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/CoreBasicUI.h"
#include "foundation/CorePreferences.h"
#include "foundation/ExtensionDate.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/ServiceUrl.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/windows/PrefsPanes.h"

namespace {

// The window openers are shared by the whole program, so a test that installs one must not leave
// it behind, and the preferences are loaded before any pane is built because a pane reads them as
// it is constructed.
class PrefsPanesTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    CorePreferences::Load();
  }
  void TearDown() override {
    // The Check Now test installs an opener that captures its own local list by reference; kept
    // past that test, it would refer to a destroyed object.
    CoreBasicUI::ResetWindowOpeners();
    PreferencesFixture::TearDown();
  }
};

TEST_F(PrefsPanesTest, AFreshPaneShowsNoCheckYetAndWritesNothing) {
  ccSoftwareUpdate pane(nullptr);
  EXPECT_EQ(pane.lblDescription->text(),
            "Software Update checks for new and updated versions of Lumetra 6 by requesting "
            "information from our website.");
  EXPECT_EQ(pane.lblBigInfo(1)->text(), "Last check:");
  EXPECT_EQ(pane.lblSoftwareUpdateBigStatus->text(), "Not checked.");
  EXPECT_EQ(pane.lblSoftwareUpdateSmallStatus->text(), "Never");
  EXPECT_TRUE(pane.progUpdates->isHidden());
  EXPECT_TRUE(pane.chkSUCheckAtStartup->Value());
  EXPECT_EQ(pane.height(), 215);
  EXPECT_EQ(pane.btnUpdateCheck->x(), 185);
  // Saving before the look at the store gives a value the pane might have set its chance to
  // arrive, so the null below means that opening set nothing. The ticked box above therefore shows
  // a default, not a stored value.
  CorePreferences::Save();
  EXPECT_EQ(Stored("CheckUpdatesAtStartup"), nullptr);
}

TEST_F(PrefsPanesTest, TheStoredOutcomeAndTimeAreShownAndAnUnreadableTimeIsNever) {
  const QDateTime when(QDate(2026, 3, 4), QTime(5, 6));
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg",
                                 QString("No new software updates were available."));
  CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", when);
  {
    // The scope ends this pane before the stored time changes, so the second half tests what a new
    // pane reads, not whether an open one refreshes.
    ccSoftwareUpdate pane(nullptr);
    EXPECT_EQ(pane.lblSoftwareUpdateBigStatus->text(), "No new software updates were available.");
    // The expected text comes from the formatter itself, so the test does not depend on how a date
    // is written.
    EXPECT_EQ(pane.lblSoftwareUpdateSmallStatus->text(),
              ExtensionDate::NiceDateTQR(when, false, true));
  }
  CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", QString("yesterday-ish"));
  ccSoftwareUpdate pane(nullptr);
  EXPECT_EQ(pane.lblSoftwareUpdateSmallStatus->text(), "Never");
}

TEST_F(PrefsPanesTest, ACheckShowsItsProgressAndItsEndPutsThePaneAtRest) {
  ccSoftwareUpdate pane(nullptr);
  pane.UpdateFromStatus(0, 100, true, "Checking...");
  EXPECT_FALSE(pane.btnUpdateCheck->isEnabled());
  EXPECT_TRUE(pane.lblSoftwareUpdateSmallStatus->isHidden());
  EXPECT_FALSE(pane.progUpdates->isHidden());
  EXPECT_EQ(pane.lblSoftwareUpdateBigStatus->text(), "Checking...");
  // In Qt a range of 0 to 0 turns a progress bar into a busy indicator, the display for a check
  // whose length is not known.
  pane.UpdateFromStatus(0, 0, true, "Checking...");
  EXPECT_EQ(pane.progUpdates->maximum(), 0);  // indeterminate
  // The closing call below passes an empty text, so the final status has to come from the stored
  // message, which must be in place before that call.
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", QString("Error: Host not found"));
  pane.UpdateFromStatus(0, 0, false, QString());
  EXPECT_TRUE(pane.btnUpdateCheck->isEnabled());
  EXPECT_TRUE(pane.progUpdates->isHidden());
  // The busy range is undone as well as hidden, so the next check does not start with a maximum of
  // 0.
  EXPECT_EQ(pane.progUpdates->maximum(), 100);
  EXPECT_EQ(pane.lblSoftwareUpdateBigStatus->text(), "Error: Host not found");
  // No reply ever arrived: no time is made up.
  EXPECT_EQ(pane.lblSoftwareUpdateSmallStatus->text(), "Never");
}

TEST_F(PrefsPanesTest, CheckNowAsksForAnInteractiveCheckAndTheBoxWritesAtOnce) {
  QList<std::pair<QString, bool>> asked;
  CoreBasicUI::windowOpeners().showCheckForUpdates = [&](const QString& text, bool silent) {
    asked.append({text, silent});
  };
  ccSoftwareUpdate pane(nullptr);
  pane.btnUpdateCheck->click();
  // Comparing the whole list checks the count too: one click makes one request, with no text and
  // with silent false.
  EXPECT_EQ(asked, (QList<std::pair<QString, bool>>{{QString(), false}}));
  // The box starts ticked by default, so one click unticks it; the value is read back with no Save
  // between.
  pane.chkSUCheckAtStartup->click();
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup", {}, false));
  // Qt holds back the resize event of a hidden widget until it is shown, so the pane is shown
  // before its width changes. The button then moves from 185 to 245.
  pane.show();
  pane.resize(601, 215);
  EXPECT_EQ(pane.btnUpdateCheck->x(), 245);
}

TEST_F(PrefsPanesTest, ABuildWithoutTheServiceSaysSoAndOffersNoCheck) {
  // The base address is shared, so the pane's answers are gathered in locals while it is empty and
  // the address is put back before the checks.
  const QString base = ServiceUrl::Base();
  ServiceUrl::SetBase(QString());
  // Ticked by default and stored ticked: still shown off, as no check runs.
  CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", true, false, QString());
  ccSoftwareUpdate pane(nullptr);
  const QString description = pane.lblDescription->text();
  const bool checked = pane.chkSUCheckAtStartup->Value();
  const bool boxOn = pane.chkSUCheckAtStartup->isEnabled();
  // With a service, the end of a check enables the button again; here the same call must leave it
  // off.
  pane.UpdateFromStatus(0, 0, false, QString());
  const bool buttonOn = pane.btnUpdateCheck->isEnabled();
  ServiceUrl::SetBase(base);
  EXPECT_EQ(description,
            "This build of Lumetra 6 has no update service, so it never checks for updates.");
  EXPECT_FALSE(checked);
  EXPECT_FALSE(boxOn);
  EXPECT_FALSE(buttonOn);
}

}  // namespace
