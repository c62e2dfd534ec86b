#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "platform/display/ModeRevertWatcher.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "support/ModeRevertMachine.h"
#include "support/SocketNotifierWatch.h"

namespace {

using namespace ModeRevertMachine;

PendingModeRevert::Entry EntryFor(SimulatedDisplayServices& sim, DisplayID display) {
  return {sim.StableIdentity(display), PendingModeRevert::DescribeMode(*sim.CurrentMode(display))};
}

// Watch with the clock standing at now. A watcher that would wait on where
// it should not finds its input ended after a while instead, and tells
// ProgramEnded.
ModeRevertWatcher::Outcome WatchAtMost(ModeRevertWatcher& watcher, int socket, qint64 now) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    if (!returned.wait_for(lock, std::chrono::seconds(5), [&] { return done; }))
      ::shutdown(socket, SHUT_RD);
  });
  const ModeRevertWatcher::Outcome outcome = watcher.Watch(socket, [now] { return now; });
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_one();
  guard.join();
  return outcome;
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
  watcher.Restore(*display, folder.path());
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
    watcher.Restore(*display, folder.path());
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

// The watcher ends unasked (killed) while the confirmation counts down: a new
// one is started at once, holding the same modes until the same deadline, so
// that a program that hangs afterwards still gets its mode back. One that
// keeps ending is not started over and over; one that reverted is not
// replaced. Each watcher's end is heard without destroying the notifier
// that tells of it.
TEST_F(ModeRevertWatcherTest, AWatcherThatEndsDuringTheCountdownIsReplacedAtOnce) {
  const SocketNotifierWatch notifiers;
  const auto launchesAfterTheEnd = [this] {
    const int before = launches;
    CloseWatcherEnd();
    for (int i = 0; i < 100 && launches == before; ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return launches;
  };
  Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
  sim->SetSessionModesDeadline(15000);
  ASSERT_FALSE(Read());
  const ModeRevertWatcher first = watcher;
  ASSERT_TRUE(first.DueIn(0));

  EXPECT_EQ(launchesAfterTheEnd(), 2);
  EXPECT_FALSE(Read());
  EXPECT_EQ(watcher.Held(), first.Held());
  EXPECT_EQ(watcher.DueIn(0), first.DueIn(0));
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra: the display-mode watcher ended; starting a new one."))
      << GlobalMethods::DebugLog().join('\n').toStdString();

  EXPECT_EQ(launchesAfterTheEnd(), 3);
  EXPECT_EQ(launchesAfterTheEnd(), 4);
  EXPECT_EQ(launchesAfterTheEnd(), 4);
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "Lumetra: the display-mode watcher keeps ending; the record keeps the modes to restore."));
  EXPECT_TRUE(QFile::exists(Record()));

  // A new change starts a new watcher; one that reverted and ended is not
  // replaced.
  Apply(*sim, kLaptop, 1, DisplayTransaction::kForAppOnly);
  sim->SetSessionModesDeadline(15000);
  EXPECT_EQ(launches, 5);
  ASSERT_FALSE(Read());
  ASSERT_EQ(ModeRevertWatcher::Send(watcherEnd, ModeRevertWatcher::kReverted), 0);
  EXPECT_EQ(launchesAfterTheEnd(), 5);
  EXPECT_FALSE(notifiers.DestroyedInItsOwnSignal());
}

// The program stopped at its confirmation: the watcher reads the deadline the
// program told it, sets the mode back once it has passed and says so; the
// program, running again, finds the change settled, unless the watcher could
// not set it back.
TEST_F(ModeRevertWatcherTest, TheWatcherRevertsAtTheDeadlineAndTheProgramLearnsIt) {
  for (const bool displayThere : {true, false}) {
    SCOPED_TRACE(displayThere ? "reverted" : "the display was gone");
    Begin();
    Apply(*sim, kMonitor, kUnsafeMode, DisplayTransaction::kForAppOnly);
    const qint64 before = Scheduler::MonotonicNowMs();
    sim->SetSessionModesDeadline(15000);
    const qint64 after = Scheduler::MonotonicNowMs();
    ASSERT_FALSE(Read());
    // Due 15 seconds and the grace after the deadline was set, not before.
    const qint64 due = after + 15000 + ModeRevertWatcher::kGraceMs;
    EXPECT_GT(watcher.DueIn(before + 15000 + ModeRevertWatcher::kGraceMs - 1).value_or(0), 0);
    EXPECT_EQ(watcher.DueIn(due), 0);
    EXPECT_FALSE(sim->RevertedByWatcher(kMonitor));

    // The watcher's own look at the clock, past the deadline and its grace.
    ASSERT_EQ(WatchAtMost(watcher, watcherEnd, due), ModeRevertWatcher::Outcome::DeadlinePassed);
    auto display = Machine();
    display->SetCurrentMode(kMonitor, kUnsafeMode);
    if (!displayThere) display->Unplug(kMonitor);
    watcher.Restore(*display, folder.path());
    if (displayThere) {
      EXPECT_EQ(display->CurrentModeIndex(kMonitor), kStartMode);
    }
    ASSERT_EQ(ModeRevertWatcher::Send(watcherEnd, ModeRevertWatcher::kReverted), 0);
    CloseWatcherEnd();

    EXPECT_EQ(sim->RevertedByWatcher(kMonitor), displayThere);
    EXPECT_EQ(QFile::exists(Record()), !displayThere);
    EXPECT_FALSE(sim->RevertedByWatcher(kLaptop));
    // Settled: the quit has nothing to set back; a change still pending is
    // set back at the quit.
    sim->ClearSteps();
    sim->RevertSessionModes();
    EXPECT_EQ(sim->Steps().isEmpty(), displayThere);
    EXPECT_TRUE(GlobalMethods::DebugLog().contains(
        "Lumetra: the display-mode watcher restored the previous mode at the end of the "
        "confirmation."));
  }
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

// When the watcher sets the held modes back: at the deadline and its grace,
// unless the program settled them first, or at the program's end. What the
// program wrote is read before the deadline is looked at.
TEST(ModeRevertWatcherProtocolTest, TheHeldModesGoBackAtTheDeadline) {
  using Outcome = ModeRevertWatcher::Outcome;
  const PendingModeRevert::Entry first{"DP-2/a", QJsonObject{{"width", 1920}}};
  const PendingModeRevert::Entry second{"eDP-1/b", QJsonObject{{"width", 1280}}};
  constexpr qint64 kDeadline = 50000;
  constexpr qint64 kDue = kDeadline + ModeRevertWatcher::kGraceMs;
  const QByteArray one = ModeRevertWatcher::Message({first}, kDeadline);
  const QByteArray both = ModeRevertWatcher::Message({first, second});
  const QByteArray none = ModeRevertWatcher::Message({}, kDeadline);
  // The line of both displays with another deadline, as written.
  const auto bothUntil = [&](const char* deadline) {
    return both.chopped(2) + ",\"deadline\":" + deadline + "}\n";
  };
  const struct {
    const char* name;
    QList<QByteArray> lines;
    bool programEnds;
    qint64 now;
    Outcome outcome;
    QList<PendingModeRevert::Entry> held;
  } cases[] = {
      {"the deadline passed", {one}, false, kDue, Outcome::DeadlinePassed, {first}},
      {"long after the deadline", {one}, false, kDue + 3600000, Outcome::DeadlinePassed, {first}},
      {"within the grace: only the program's end",
       {one},
       true,
       kDue - 1,
       Outcome::ProgramEnded,
       {first}},
      {"kept before the deadline", {one, none}, false, kDue, Outcome::StoodDown, {}},
      {"a damaged line keeps the deadline",
       {one, "{\"displays\": [\n", both.first(20) + '\n'},
       false,
       kDue,
       Outcome::DeadlinePassed,
       {first}},
      {"a damaged deadline keeps the last line",
       {one, bothUntil("\"soon\""), bothUntil("-5"), bothUntil("1.5"), bothUntil("null")},
       false,
       kDue,
       Outcome::DeadlinePassed,
       {first}},
      {"a later deadline replaces",
       {one, bothUntil("90000")},
       true,
       kDue,
       Outcome::ProgramEnded,
       {first, second}},
      {"no deadline: only the program's end",
       {one, both},
       true,
       kDue,
       Outcome::ProgramEnded,
       {first, second}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    for (const QByteArray& line : c.lines) ASSERT_EQ(ModeRevertWatcher::Send(ends[0], line), 0);
    if (c.programEnds) ::close(ends[0]);
    ModeRevertWatcher watcher;
    EXPECT_EQ(WatchAtMost(watcher, ends[1], c.now), c.outcome);
    EXPECT_EQ(watcher.Held(), c.held);
    if (!c.programEnds) ::close(ends[0]);
    ::close(ends[1]);
  }
}

}  // namespace
