/*
 * Checks how a display mode applied for the running application only is written to a record on
 * disk, and how that record gives the earlier mode back at the quit or at the next start. The
 * fixture's tests drive a simulated machine whose record lies in a temporary folder; a second
 * machine set on the same folder plays the next start. Results are read from the simulated current
 * mode, the record file and the debug log. The last test needs no record and checks only how a
 * described mode is found again in a list.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "platform/display/PendingModeRevert.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "support/ModeRevertMachine.h"

namespace {

using namespace ModeRevertMachine;

// Gives an empty array alike for a file that cannot be opened, one that is not JSON and one
// without displays. Tests that expect the record to be gone therefore ask QFile::exists instead.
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
    // The log is shared by the whole process: without this, a line from an earlier test could
    // satisfy a later check.
    GlobalMethods::ClearDebugLog();
  }
  // Declared before sim, so it is destroyed after it: the folder outlasts the machine that writes
  // there.
  QTemporaryDir folder;
  std::unique_ptr<SimulatedDisplayServices> sim;
  QString record;
};

TEST_F(PendingModeRevertTest, ChangeForTheRunningAppIsRecordedUntilMadePermanent) {
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
  const QJsonArray displays = RecordedDisplays(record);
  // Fatal, because the lines below index the first entry.
  ASSERT_EQ(displays.size(), 1);
  EXPECT_EQ(displays[0]["display"].toString(), "DP-2/10ac40ec/810299980");
  // The entry describes the mode to go back to, not the one just applied; its width in pixels is
  // twice its width in points.
  EXPECT_EQ(displays[0]["mode"]["width"].toInteger(), 1920);
  EXPECT_EQ(displays[0]["mode"]["pixelWidth"].toInteger(), 3840);
  EXPECT_EQ(QFile(record).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

  // Keeping the mode: it is applied again permanently, which settles it.
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kPermanently);
  EXPECT_FALSE(QFile::exists(record));
  // With the change settled, the quit has nothing to set back, so the kept mode must survive it.
  sim->RevertSessionModes();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
}

TEST_F(PendingModeRevertTest, QuitRevertsToTheModeBeforeTheFirstChange) {
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  Apply(*sim, kMonitor, 10, DisplayTransaction::kForAppOnly);
  // Forgets the steps of the two changes, so that the three counted below are those of the revert
  // alone.
  sim->ClearSteps();
  sim->RevertSessionModes();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
  ASSERT_EQ(sim->Steps().size(), 3);
  // The revert is applied permanently; applied for the application only, it would itself be a
  // change waiting to be set back.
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
  // A path that runs through a regular file cannot be created even by root, so the test does not
  // depend on who runs it.
  sim->SetPendingRevertFolder(QDir(blocker).filePath("support"));
  EXPECT_THROW(Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly),
               PlatformException);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
}

TEST_F(PendingModeRevertTest, NextStartReplaysWhatAnEndedRunLeft) {
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  // The run ends without reverting; the display keeps the mode.
  auto nextStart = Machine();
  // A new machine stands in the start mode. Left there, it would pass the check below without any
  // replay.
  nextStart->SetCurrentMode(kMonitor, kUnsafeMode);
  nextStart->SetPendingRevertFolder(folder.path());
  nextStart->ReplayPendingRevert();
  EXPECT_EQ(nextStart->CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_FALSE(QFile::exists(record));
}

TEST_F(PendingModeRevertTest, RecordOfAnAbsentDisplayWaitsForItsReturn) {
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  auto nextStart = Machine();
  nextStart->Unplug(kMonitor);
  nextStart->SetPendingRevertFolder(folder.path());
  nextStart->ReplayPendingRevert();
  EXPECT_EQ(RecordedDisplays(record).size(), 1);

  nextStart->Plug(kMonitor);
  nextStart->SetCurrentMode(kMonitor, kUnsafeMode);
  // This machine changed nothing itself: the entry it sets back came from the earlier run's
  // record, which the replay kept while the display was absent.
  nextStart->RevertSessionModes();
  EXPECT_EQ(nextStart->CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_FALSE(QFile::exists(record));
}

TEST_F(PendingModeRevertTest, FailedRevertStaysInTheRecord) {
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  // The simulated failure comes at the completing step; its number is what the log line must
  // report.
  sim->FailStep("Complete", 1003);
  sim->RevertSessionModes();
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
  EXPECT_EQ(RecordedDisplays(record).size(), 1);
  EXPECT_TRUE(
      GlobalMethods::DebugLog().contains("Lumetra: unable to restore a display mode, error 1003"));
}

// This record opens but does not parse, so it is deleted. One that cannot even be opened is kept,
// as a later test checks.
TEST_F(PendingModeRevertTest, UnreadableRecordIsDroppedWithALogLine) {
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{ not json");
  file.close();
  sim->ReplayPendingRevert();
  EXPECT_FALSE(QFile::exists(record));
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra: ignored an unreadable pending display-mode record: " + record));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kStartMode);
}

TEST_F(PendingModeRevertTest, AChangeReplacesALinkAtTheRecordNotTheFileItPointsTo) {
  QTemporaryDir elsewhere;
  const QString target = QDir(elsewhere.path()).filePath("notes.json");
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("someone else's notes");
  file.close();
  // Set explicitly, so that the umask plays no part and any tightening of permissions through the
  // link would show at the end.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(target, record));

  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  EXPECT_FALSE(QFileInfo(record).isSymLink());
  EXPECT_EQ(RecordedDisplays(record).size(), 1);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "someone else's notes");
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(PendingModeRevertTest, ARecordThatCannotBeOpenedIsKeptAndNeverReplaced) {
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  QFile written(record);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  written.close();

  // Out of reach for now: a pair of links that point at each other stands
  // in its place (as another user's file or a lack of descriptors would).
  const QString kept = QDir(folder.path()).filePath("kept.json");
  ASSERT_TRUE(QFile::rename(record, kept));
  const QString loop = QDir(folder.path()).filePath("loop");
  ASSERT_TRUE(QFile::link(record, loop));
  ASSERT_TRUE(QFile::link(loop, record));

  auto nextStart = Machine();
  nextStart->SetCurrentMode(kMonitor, kUnsafeMode);
  nextStart->SetPendingRevertFolder(folder.path());
  nextStart->ReplayPendingRevert();
  // Reads the link itself. QFile::exists follows links and would report false for the loop,
  // whether or not it was still there.
  EXPECT_EQ(QFileInfo(record).symLinkTarget(), loop);
  const QStringList log = GlobalMethods::DebugLog();
  // Matched in parts, since the system's wording of the error stands between them; 40 is ELOOP on
  // Linux.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
    return line.startsWith("Lumetra: could not open the pending display-mode record " + record) &&
           line.contains("(40)") && line.endsWith("; it is left in place");
  })) << log.join("\n").toStdString();

  // The quit, with nothing of its own to revert, leaves it alone; a change
  // that would need a new record is refused while the old one is out of reach.
  nextStart->RevertSessionModes();
  EXPECT_EQ(QFileInfo(record).symLinkTarget(), loop);
  EXPECT_THROW(Apply(*nextStart, kMonitor, 10, DisplayTransaction::kForAppOnly), PlatformException);
  EXPECT_EQ(nextStart->CurrentModeIndex(kMonitor), kUnsafeMode);

  // Back within reach: the next change keeps the mode the record names.
  ASSERT_TRUE(QFile::remove(record));
  // QFile::rename does not overwrite, so the link had to be removed first.
  ASSERT_TRUE(QFile::rename(kept, record));
  Apply(*nextStart, kMonitor, 10, DisplayTransaction::kForAppOnly);
  // The display is in kUnsafeMode when this change starts, but the entry already recorded wins:
  // the record still names the start mode, and the quit returns to that.
  EXPECT_EQ(RecordedDisplays(record), QJsonDocument::fromJson(bytes)["displays"].toArray());
  nextStart->RevertSessionModes();
  EXPECT_EQ(nextStart->CurrentModeIndex(kMonitor), kStartMode);
  EXPECT_FALSE(QFile::exists(record));
}

// Out of descriptors, as a busy process can be: the record is kept.
TEST_F(PendingModeRevertTest, ARecordReadWithoutADescriptorLeftIsNotDeleted) {
#ifdef LUMETRA_SANITIZE
  GTEST_SKIP() << "the sanitizers need descriptors of their own to check memory";
#endif
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  const QJsonArray written = RecordedDisplays(record);
  auto nextStart = Machine();
  nextStart->SetPendingRevertFolder(folder.path());
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  // Lowers only the soft limit, which keeps the loop below short and lets the saved value be put
  // back without privileges.
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  // Takes descriptors until open fails, so that the replay finds none left.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  nextStart->ReplayPendingRevert();
  // Descriptors and limit are given back before any check, because reading the record needs a
  // descriptor too. No fatal check may stand between lowering the limit and restoring it.
  for (int fd : held) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(RecordedDisplays(record), written);
  EXPECT_TRUE(GlobalMethods::DebugLog().first().contains("(24); it is left in place"));
}

// The inode tells a replaced file from an untouched one even when the contents are equal. Uses
// lstat, so a link is not followed; 0 means nothing could be read.
ino_t InodeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Without a display each entry gets its own identity, gone/0, gone/1 and so on; with one, all
// entries share it. RecordOf(2, "gone/1") thus holds the same display twice, which the replay
// reduces to one entry.
QByteArray RecordOf(int entries, const QString& display = {}) {
  QJsonArray displays;
  for (int i = 0; i < entries; ++i)
    displays.append(QJsonObject{
        {"display", display.isEmpty() ? QStringLiteral("gone/%1").arg(i) : display},
        {"mode", QJsonObject{{"width", 1920}, {"height", 1080}, {"refreshRate", 60.0}}}});
  return QJsonDocument(QJsonObject{{"displays", displays}}).toJson();
}

TEST_F(PendingModeRevertTest, ReplayRewritesTheRecordOnlyWhenItChanges) {
  const struct {
    const char* what;
    QByteArray bytes;
    qsizetype keptEntries;  // -1: the record is not rewritten
  } rows[] = {
      {"entries of absent displays only", RecordOf(2000), -1},
      {"one display twice", RecordOf(2, "gone/1"), 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(row.bytes);
    file.close();
    // Taken after the test's own write, so that a difference can only come from the replay.
    const ino_t inode = InodeOf(record);
    auto nextStart = Machine();
    nextStart->SetPendingRevertFolder(folder.path());
    nextStart->ReplayPendingRevert();
    if (row.keptEntries < 0) {
      EXPECT_EQ(InodeOf(record), inode);
    } else {
      EXPECT_NE(InodeOf(record), inode);
      EXPECT_EQ(RecordedDisplays(record).size(), row.keptEntries);
    }
  }
}

TEST_F(PendingModeRevertTest, ARecordBeyondTheLimitIsDamaged) {
  QByteArray bytes = RecordOf(1, "DP-2/10ac40ec/810299980");
  // Spaces after the opening brace leave the JSON valid, so size alone makes the record
  // unreadable: it exceeds the limit by the length of the original text. The entry names the
  // connected monitor, yet its mode must stay as it is.
  bytes.insert(1, QByteArray(PendingModeRevert::kLargestRecord, ' '));
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  sim->SetCurrentMode(kMonitor, kUnsafeMode);
  sim->ReplayPendingRevert();
  EXPECT_FALSE(QFile::exists(record));
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra: ignored an unreadable pending display-mode record: " + record));
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
}

TEST(PendingModeRevertFindMode, PrefersTheSameModeIDAmongEqualModes) {
  auto sim = Machine();
  const QList<DisplayModeRef> modes = *sim->AllModes(kMonitor, {});
  // Modes 0 and 12 differ only in encoding; 5 and 11 only in ID and flags.
  for (int index : {0, 2, 3, 5, 11, 12}) {
    SCOPED_TRACE(index);
    // Each mode, described and looked up again, must come back as itself and not as its near twin.
    EXPECT_EQ(PendingModeRevert::FindMode(modes, PendingModeRevert::DescribeMode(*modes[index])),
              modes[index]);
  }
  QJsonObject renumbered = PendingModeRevert::DescribeMode(*modes[3]);
  // A changed ID alone does not prevent a match: the other values still lead to mode 3. Once the
  // refresh rate differs as well, nothing is found, rather than the nearest mode.
  renumbered["modeID"] = 9999;
  EXPECT_EQ(PendingModeRevert::FindMode(modes, renumbered), modes[3]);
  renumbered["refreshRate"] = 75.0;
  EXPECT_FALSE(PendingModeRevert::FindMode(modes, renumbered));
}

}  // namespace
