#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "base/DebugLog.h"
#include "platform/display/ModeRevertWatcher.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "support/ModeRevertMachine.h"

namespace {

using namespace ModeRevertMachine;

PendingModeRevert::Entry EntryFor(SimulatedDisplayServices& sim, DisplayID display) {
  return {sim.StableIdentity(display), PendingModeRevert::DescribeMode(*sim.CurrentMode(display))};
}

// The program with watchers that are this test's ends of socket pairs, read
// as the real watcher reads its standard input.
class ModeRevertWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    Begin();
  }
  void TearDown() override { CloseWatcherEnd(); }

  // A fresh program on the same support folder.
  void Begin() {
    CloseWatcherEnd();
    launches = 0;
    standingBy = true;
    sim = Machine();
    sim->SetPendingRevertFolder(folder.path());
    sim->SetRevertWatcherLauncher([this](const QString& given) {
      ++launches;
      launchFolder = given;
      modeAtLaunch = sim->CurrentModeIndex(kMonitor);
      if (failLaunch) {
        errno = EMFILE;
        return -1;
      }
      int ends[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
      CloseWatcherEnd();
      watcherEnd = ends[1];
      watcher = ModeRevertWatcher();
      return ends[0];
    });
    GlobalMethods::ClearDebugLog();
  }

  void CloseWatcherEnd() {
    if (watcherEnd >= 0) ::close(watcherEnd);
    watcherEnd = -1;
  }

  // Feeds the watcher what the program wrote; true when the program's end is
  // closed behind it.
  bool Read() {
    char buffer[512];
    for (;;) {
      const ssize_t got = ::recv(watcherEnd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0) return true;
      if (got < 0) return false;
      standingBy = watcher.Take(QByteArrayView(buffer, got));
    }
  }

  QString Record() const {
    return QDir(folder.path()).filePath(PendingModeRevert::kRecordFileName);
  }

  QTemporaryDir folder;
  std::unique_ptr<SimulatedDisplayServices> sim;
  int launches = 0;
  QString launchFolder;
  int modeAtLaunch = -1;
  bool failLaunch = false;
  int watcherEnd = -1;
  ModeRevertWatcher watcher;
  bool standingBy = true;
};

TEST_F(ModeRevertWatcherTest, HoldsThePreviousModeFromBeforeTheChange) {
  const PendingModeRevert::Entry before = EntryFor(*sim, kMonitor);
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  EXPECT_EQ(launches, 1);
  EXPECT_EQ(launchFolder, folder.path());
  EXPECT_EQ(modeAtLaunch, kStartMode);
  EXPECT_FALSE(Read());
  EXPECT_EQ(watcher.Held(), QList<PendingModeRevert::Entry>{before});
  EXPECT_TRUE(standingBy);
}

TEST_F(ModeRevertWatcherTest, ProgramEndRestoresTheModeAndSettlesTheRecord) {
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  ASSERT_TRUE(QFile::exists(Record()));
  // The program ends without settling: its end of the socket closes.
  sim.reset();
  ASSERT_TRUE(Read());
  ASSERT_TRUE(standingBy);

  // What the watcher reaches: the display still in the unconfirmed mode.
  auto display = Machine();
  display->SetCurrentMode(kMonitor, kUnsafeMode);
  watcher.ProgramEnded(*display, folder.path());
  EXPECT_EQ(display->CurrentModeIndex(kMonitor), kStartMode);
  ASSERT_FALSE(display->Steps().isEmpty());
  EXPECT_EQ(display->Steps().last().option, DisplayTransaction::kPermanently);
  // The next start has nothing left to replay.
  EXPECT_FALSE(QFile::exists(Record()));
}

TEST_F(ModeRevertWatcherTest, SettlingTheChangeStandsTheWatcherDown) {
  const struct {
    const char* name;
    std::function<void(SimulatedDisplayServices&)> settle;
  } cases[] = {
      {"kept", [](auto& s) { Apply(s, kMonitor, kUnsafeMode, DisplayTransaction::kPermanently); }},
      {"reverted",
       [](auto& s) { Apply(s, kMonitor, kStartMode, DisplayTransaction::kPermanently); }},
      {"quit", [](auto& s) { s.RevertSessionModes(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
    ASSERT_FALSE(Read());
    c.settle(*sim);
    EXPECT_TRUE(Read());
    EXPECT_FALSE(standingBy);
    EXPECT_TRUE(watcher.Held().isEmpty());
    // Told nothing more at the end of the program.
    sim.reset();
    auto display = Machine();
    display->SetCurrentMode(kMonitor, kUnsafeMode);
    watcher.ProgramEnded(*display, folder.path());
    EXPECT_TRUE(display->Steps().isEmpty());
    EXPECT_EQ(launches, 1);
  }
}

TEST_F(ModeRevertWatcherTest, HoldsEveryUnsettledDisplayOfThisRunOnly) {
  // A display an earlier run changed is absent: its entry stays in the
  // record for its return, the record's business, not the watcher's.
  {
    auto earlier = Machine();
    earlier->SetPendingRevertFolder(folder.path());
    Apply(*earlier, kLaptop, 1, DisplayTransaction::kForAppOnly);
  }
  sim->Unplug(kLaptop);
  sim->ReplayPendingRevert();
  ASSERT_TRUE(QFile::exists(Record()));
  EXPECT_EQ(launches, 0);

  const PendingModeRevert::Entry monitor = EntryFor(*sim, kMonitor);
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  Apply(*sim, kMonitor, 10, DisplayTransaction::kForAppOnly);
  ASSERT_FALSE(Read());
  // The first change of the run is the one to go back from.
  EXPECT_EQ(watcher.Held(), QList<PendingModeRevert::Entry>{monitor});
  Apply(*sim, kMonitor, 10, DisplayTransaction::kPermanently);
  EXPECT_TRUE(Read());
  EXPECT_FALSE(standingBy);
  EXPECT_TRUE(QFile::exists(Record()));
}

TEST_F(ModeRevertWatcherTest, WithoutAWatcherTheChangeGoesOnAndTheRecordRemains) {
  failLaunch = true;
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kUnsafeMode);
  EXPECT_TRUE(QFile::exists(Record()));
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra: unable to start the display-mode watcher: Too many open files (24)"))
      << GlobalMethods::DebugLog().join('\n').toStdString();
}

TEST_F(ModeRevertWatcherTest, AWatcherFoundGoneIsReplacedByTheNextChange) {
  Apply(*sim, kLaptop, 1, DisplayTransaction::kForAppOnly);
  CloseWatcherEnd();
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  EXPECT_EQ(launches, 2);
  ASSERT_FALSE(Read());
  EXPECT_EQ(watcher.Held().size(), 2);
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra: lost the display-mode watcher: Broken pipe (32)"))
      << GlobalMethods::DebugLog().join('\n').toStdString();
}

// What the watcher takes from the bytes the program wrote, however they come.
TEST(ModeRevertWatcherProtocolTest, TakesWholeLinesOnly) {
  const PendingModeRevert::Entry first{"DP-2/a", QJsonObject{{"width", 1920}}};
  const PendingModeRevert::Entry second{"eDP-1/b", QJsonObject{{"width", 1280}}};
  const QByteArray one = ModeRevertWatcher::Message({first});
  const QByteArray both = ModeRevertWatcher::Message({first, second});
  const QByteArray none = ModeRevertWatcher::Message({});
  const struct {
    const char* name;
    QList<QByteArray> reads;
    QList<PendingModeRevert::Entry> held;
    bool standingBy;
  } cases[] = {
      {"a line in pieces", {one.first(5), one.sliced(5)}, {first}, true},
      {"two lines in one read", {both + one}, {first}, true},
      {"a later line replaces", {one, both}, {first, second}, true},
      {"a line cut off by the end is not taken", {both, none.chopped(1)}, {first, second}, true},
      {"a damaged line changes nothing", {one, "{\"displays\": [\n", "[1, 2]\n"}, {first}, true},
      {"no displays stand it down", {one + none}, {}, false},
      {"nothing counts after standing down", {none, one}, {}, false},
      {"an endless line is passed over",
       {one, QByteArray(PendingModeRevert::kLargestRecord, ' '), QByteArray(4096, ' ') + '\n',
        both},
       {first, second},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModeRevertWatcher watcher;
    bool standingBy = true;
    for (const QByteArray& read : c.reads) standingBy = watcher.Take(read);
    EXPECT_EQ(watcher.Held(), c.held);
    EXPECT_EQ(standingBy, c.standingBy);
  }
}

}  // namespace
