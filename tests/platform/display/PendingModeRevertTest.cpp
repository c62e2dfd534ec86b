#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "app/CoreBasicUI.h"
#include "foundation/RuntimeException.h"
#include "platform/display/PendingModeRevert.h"
#include "platform/display/SimulatedDisplayServices.h"

namespace {

constexpr DisplayID kMonitor = 2;
constexpr int kStartMode = 2;   // 1920 × 1080 HiDPI at 60 Hz
constexpr int kUnsafeMode = 9;  // 3840 × 2160 at 30 Hz, valid but not safe

std::unique_ptr<SimulatedDisplayServices> Machine() {
  return SimulatedDisplayServices::FromFixtureFile(QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays/laptop-4k-monitor.json"));
}

void Apply(SimulatedDisplayServices& sim, int modeIndex, int option) {
  auto transaction = sim.BeginConfiguration();
  transaction->Configure(kMonitor, sim.AllModes(kMonitor, {})->at(modeIndex));
  transaction->Complete(option);
}

QJsonArray RecordedDisplays(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object().value("displays").toArray();
}

class PendingModeRevertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    sim = Machine();
    sim->SetPendingRevertFolder(folder.path());
    record = QDir(folder.path()).filePath(PendingModeRevert::kRecordFileName);
    GlobalMethods::ClearDebugLog();
  }
  QTemporaryDir folder;
  std::unique_ptr<SimulatedDisplayServices> sim;
  QString record;
};

TEST_F(PendingModeRevertTest, ChangeForTheRunningAppIsRecordedUntilMadePermanent) {
  Apply(*sim, kUnsafeMode, DisplayTransaction::kForAppOnly);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
  const QJsonArray displays = RecordedDisplays(record);
  ASSERT_EQ(displays.size(), 1);
  EXPECT_EQ(displays[0]["display"].toString(), "DP-2/10ac40ec/810299980");
  EXPECT_EQ(displays[0]["mode"]["width"].toInteger(), 1920);
  EXPECT_EQ(displays[0]["mode"]["pixelWidth"].toInteger(), 3840);
  EXPECT_EQ(QFile(record).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

  // Keeping the mode: it is applied again permanently, which settles it.
  Apply(*sim, kUnsafeMode, DisplayTransaction::kPermanently);
  EXPECT_FALSE(QFile::exists(record));
  sim->RevertSessionModes();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
}

TEST_F(PendingModeRevertTest, QuitRevertsToTheModeBeforeTheFirstChange) {
  Apply(*sim, kUnsafeMode, DisplayTransaction::kForAppOnly);
  Apply(*sim, 10, DisplayTransaction::kForAppOnly);
  sim->ClearSteps();
  sim->RevertSessionModes();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
  ASSERT_EQ(sim->Steps().size(), 3);
  EXPECT_EQ(sim->Steps().at(2).option, DisplayTransaction::kPermanently);
  EXPECT_FALSE(QFile::exists(record));
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra: restored a display mode that was applied for the running application only."));
}

TEST_F(PendingModeRevertTest, NoChangeWithoutARecord) {
  // A file where the folder should be: the record cannot be written.
  QTemporaryDir parent;
  const QString blocker = QDir(parent.path()).filePath("blocked");
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  sim->SetPendingRevertFolder(QDir(blocker).filePath("support"));
  EXPECT_THROW(Apply(*sim, kUnsafeMode, DisplayTransaction::kForAppOnly), PlatformException);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
}

TEST_F(PendingModeRevertTest, NextStartReplaysWhatAnEndedRunLeft) {
  Apply(*sim, kUnsafeMode, DisplayTransaction::kForAppOnly);
  // The run ends without reverting; the display keeps the mode.
  auto nextStart = Machine();
  nextStart->SetCurrentMode(kMonitor, kUnsafeMode);
  nextStart->SetPendingRevertFolder(folder.path());
  nextStart->ReplayPendingRevert();
  EXPECT_EQ(nextStart->CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_FALSE(QFile::exists(record));
}

TEST_F(PendingModeRevertTest, RecordOfAnAbsentDisplayWaitsForItsReturn) {
  Apply(*sim, kUnsafeMode, DisplayTransaction::kForAppOnly);
  auto nextStart = Machine();
  nextStart->Unplug(kMonitor);
  nextStart->SetPendingRevertFolder(folder.path());
  nextStart->ReplayPendingRevert();
  EXPECT_EQ(RecordedDisplays(record).size(), 1);

  nextStart->Plug(kMonitor);
  nextStart->SetCurrentMode(kMonitor, kUnsafeMode);
  nextStart->RevertSessionModes();
  EXPECT_EQ(nextStart->CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_FALSE(QFile::exists(record));
}

TEST_F(PendingModeRevertTest, FailedRevertStaysInTheRecord) {
  Apply(*sim, kUnsafeMode, DisplayTransaction::kForAppOnly);
  sim->FailStep("Complete", 1003);
  sim->RevertSessionModes();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
  EXPECT_EQ(RecordedDisplays(record).size(), 1);
  EXPECT_TRUE(GlobalMethods::DebugLog().contains("Lumetra: unable to restore a display mode, error 1003"));
}

TEST_F(PendingModeRevertTest, UnreadableRecordIsDroppedWithALogLine) {
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{ not json");
  file.close();
  sim->ReplayPendingRevert();
  EXPECT_FALSE(QFile::exists(record));
  EXPECT_TRUE(GlobalMethods::DebugLog().contains("Lumetra: ignored an unreadable pending display-mode record: " +
                                                 record));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
}

TEST(PendingModeRevertFindMode, PrefersTheSameModeIDAmongEqualModes) {
  auto sim = Machine();
  const QList<DisplayModeRef> modes = *sim->AllModes(kMonitor, {});
  // Modes 0 and 12 differ only in encoding; 5 and 11 only in ID and flags.
  for (int index : {0, 2, 3, 5, 11, 12}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(PendingModeRevert::FindMode(modes, PendingModeRevert::DescribeMode(*modes[index])), modes[index]);
  }
  QJsonObject renumbered = PendingModeRevert::DescribeMode(*modes[3]);
  renumbered["modeID"] = 9999;
  EXPECT_EQ(PendingModeRevert::FindMode(modes, renumbered), modes[3]);
  renumbered["refreshRate"] = 75.0;
  EXPECT_FALSE(PendingModeRevert::FindMode(modes, renumbered));
}

}  // namespace
