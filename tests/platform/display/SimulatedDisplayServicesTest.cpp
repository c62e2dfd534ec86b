/*
 * Checks the simulated display services on a machine read from a fixture, with a laptop panel as
 * display 1 and a 4K monitor as display 2, the main one. A transaction stages a mode with
 * Configure and switches it with Complete; the services log each step, and listeners hear of the
 * change. Tests script failures beforehand and then look at the error number or exception that
 * comes out. Each test gets a newly loaded machine through Platform, so plugging, modes and
 * failures do not carry over.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "base/RuntimeException.h"
#include "platform/display/SimulatedDisplayServices.h"

namespace {

std::unique_ptr<SimulatedDisplayServices> Machine(const char* file) {
  return SimulatedDisplayServices::FromFixtureFile(
      QDir(QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays")).filePath(QString::fromLatin1(file)));
}

// The base class registers the object when it is built and removes it when it is destroyed, so its
// lifetime is its subscription.
class RecordingListener : public DisplayReconfigurationListener {
 public:
  void DisplayReconfiguration(qint64 display, qint64 flags) override {
    notices.append({display, flags});
  }
  QList<std::pair<qint64, qint64>> notices;
};

class SimulatedDisplayServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::SetDisplayServices(Machine("laptop-4k-monitor.json"));
    // The cast is unchecked and relies on the line above having just installed this very type. The
    // pointer dangles once other services are installed.
    sim = static_cast<SimulatedDisplayServices*>(&Platform::displayServices());
  }
  void TearDown() override {
    Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
  }
  SimulatedDisplayServices* sim = nullptr;
};

TEST_F(SimulatedDisplayServicesTest, CompletedTransactionSwitchesTheModeAndSendsNotices) {
  RecordingListener listener;
  // Display 2 starts on mode index 2, so index 0 is a real change.
  const DisplayModeRef target = sim->AllModes(2, {})->at(0);
  auto transaction = sim->BeginConfiguration();
  transaction->Configure(2, target);
  // Staged only: nothing has changed yet.
  EXPECT_EQ(sim->CurrentModeIndex(2), 2);
  EXPECT_TRUE(listener.notices.isEmpty());
  transaction->Complete(DisplayTransaction::kPermanently);
  EXPECT_EQ(transaction->LastError(), 0);
  EXPECT_EQ(sim->CurrentMode(2), target);
  const QList<std::pair<qint64, qint64>> expectedNotices = {
      {2, DisplayChangeFlags::kBeginConfiguration}, {2, DisplayChangeFlags::kSetMode}};
  EXPECT_EQ(listener.notices, expectedNotices);
  // Fields a step does not use keep their defaults: Complete names no display and no mode, which
  // reads as 0 and -1.
  const QList<SimulatedStep> expectedSteps = {
      {"Begin"}, {"Configure", 2, 0}, {"Complete", 0, -1, DisplayTransaction::kPermanently}};
  EXPECT_EQ(sim->Steps(), expectedSteps);
}

TEST_F(SimulatedDisplayServicesTest, ScriptedStepFailuresShowOnceAsErrorOrException) {
  const DisplayModeRef target = sim->AllModes(2, {})->at(0);
  // A scripted failure is used up by the step it hits; the second transaction below configures the
  // same mode without error.
  sim->FailStep("Configure", 1001);
  auto transaction = sim->BeginConfiguration();
  transaction->Configure(2, target);
  EXPECT_EQ(transaction->LastError(), 1001);
  transaction->Cancel();
  // A successful Cancel clears the error left by Configure, so a caller that needs the number must
  // read it first.
  EXPECT_EQ(transaction->LastError(), 0);

  sim->RaiseAtStep("Complete", "the display went away");
  auto second = sim->BeginConfiguration();
  second->Configure(2, target);
  EXPECT_EQ(second->LastError(), 0);
  try {
    second->Complete(DisplayTransaction::kForAppOnly);
    ADD_FAILURE() << "no exception";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.Message(), "the display went away");
  }
  EXPECT_EQ(sim->CurrentModeIndex(2), 2);
  ASSERT_FALSE(sim->Steps().isEmpty());
  EXPECT_TRUE(sim->Steps().last().raised);
  // Index 0 is the first Begin and index 1 the refused Configure: failed steps are logged too.
  EXPECT_EQ(sim->Steps().at(1).error, 1001);
}

TEST_F(SimulatedDisplayServicesTest, ConfiguringAModeOfAnotherDisplayIsRefused) {
  const DisplayModeRef laptopMode = sim->AllModes(1, {})->at(1);
  auto transaction = sim->BeginConfiguration();
  transaction->Configure(2, laptopMode);
  EXPECT_EQ(transaction->LastError(), 1001);
}

TEST_F(SimulatedDisplayServicesTest, UnfinishedTransactionIsCancelledWhenDropped) {
  {
    auto transaction = sim->BeginConfiguration();
    transaction->Configure(2, sim->AllModes(2, {})->at(0));
  }
  // Begin, Configure and the Cancel that the destructor adds; the staged mode is never switched
  // to.
  ASSERT_EQ(sim->Steps().size(), 3);
  EXPECT_EQ(sim->Steps().last().step, "Cancel");
  EXPECT_EQ(sim->CurrentModeIndex(2), 2);
}

TEST_F(SimulatedDisplayServicesTest, UnpluggedDisplayIsOfflineAndItsReadsFail) {
  sim->Unplug(1);
  EXPECT_EQ(sim->OnlineDisplays(), QList<DisplayID>{2});
  EXPECT_FALSE(sim->Flag(1, DisplayFlag::Online));
  EXPECT_THROW(sim->Number(1, DisplayNumber::Vendor), PlatformException);
  // An unplugged display and an id that never existed behave alike: the Online flag is false and
  // other reads throw.
  EXPECT_FALSE(sim->Flag(99, DisplayFlag::Online));
  EXPECT_THROW(sim->CurrentMode(99), PlatformException);
  sim->Plug(1);
  EXPECT_EQ(sim->OnlineDisplays(), (QList<DisplayID>{1, 2}));
  EXPECT_EQ(sim->Number(1, DisplayNumber::Vendor), 1552);
}

TEST_F(SimulatedDisplayServicesTest, SingleReadsFailWithTheirErrorNumber) {
  // The failure hits one read of one value: the next read of the serial succeeds.
  sim->FailRead(2, "Serial", {1004, "no serial", true, 1});
  try {
    sim->Number(2, DisplayNumber::Serial);
    ADD_FAILURE() << "no exception";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.ErrorNumber(), 1004);
    EXPECT_EQ(e.Message(), "no serial");
  }
  EXPECT_EQ(sim->Number(2, DisplayNumber::Serial), 810299980);
  EXPECT_EQ(sim->Number(2, DisplayNumber::Vendor), 4268);

  sim->Display(2).modes[3]->Fail("RefreshRate", {});
  const DisplayModeRef mode = sim->AllModes(2, {})->at(3);
  EXPECT_THROW(mode->RefreshRate(), PlatformException);
  EXPECT_EQ(mode->Width(), 1920);
  // The handle was fetched before the failures were cleared and still recovers, so it reads the
  // live mode and not a copy.
  sim->ClearFailures();
  EXPECT_DOUBLE_EQ(mode->RefreshRate(), 59.94);
}

TEST_F(SimulatedDisplayServicesTest, ListenersHearNoticesOnlyWhileTheyLive) {
  // Kept on the heap so that the test can end its life in the middle and then send another notice.
  auto listener = std::make_unique<RecordingListener>();
  EXPECT_EQ(sim->ListenerCount(), 1);
  sim->Notify(2, 0x3);
  EXPECT_EQ(listener->notices.size(), 1);
  listener.reset();
  EXPECT_EQ(sim->ListenerCount(), 0);
  sim->Notify(2, 0x2);  // must not reach the destroyed listener

  sim->FailServiceCall("Monitoring", {1001, "no notices today"});
  // A constructor that throws must not leave a half-built listener registered, or a later notice
  // would reach freed memory.
  EXPECT_THROW(RecordingListener(), PlatformException);
  EXPECT_EQ(sim->ListenerCount(), 0);
}

TEST_F(SimulatedDisplayServicesTest, ListenerOutlivingItsServicesIsSafe) {
  RecordingListener listener;
  // The listener is declared first and so outlives the services it registered with.
  Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
  // The old services are gone; destroying the listener must not touch them.
}

TEST_F(SimulatedDisplayServicesTest, ScreensAndMainDisplayFollowTheMachine) {
  const auto screens = sim->Screens();
  ASSERT_TRUE(screens);
  ASSERT_EQ(screens->size(), 2);
  EXPECT_EQ(screens->at(1)->DeviceDescription()->Value(kScreenNumberKey).toLongLong(), 2);
  EXPECT_EQ(screens->at(1)->LocalizedName(), "DELL U2720Q");
  EXPECT_TRUE(sim->Flag(2, DisplayFlag::Main));
  sim->Unplug(2);
  // With the main display unplugged, the remaining one takes over the role.
  EXPECT_EQ(sim->MainDisplay(), 1u);
  EXPECT_EQ(sim->Screens()->size(), 1);
  sim->SetScreens(std::nullopt);
  // No screen list at all is different from an empty one, and callers have to handle both.
  EXPECT_FALSE(sim->Screens());
}

TEST_F(SimulatedDisplayServicesTest, BoundsFollowTheCurrentMode) {
  sim->SetCurrentMode(2, 4);
  const DisplayBounds bounds = sim->Bounds(2);
  EXPECT_DOUBLE_EQ(bounds.width, 2560);
  EXPECT_DOUBLE_EQ(bounds.height, 1440);
  // The laptop lies to the left of the main display, hence the negative edge; changing the
  // monitor's mode does not move it.
  EXPECT_DOUBLE_EQ(sim->Bounds(1).left, -1440);
}

}  // namespace
