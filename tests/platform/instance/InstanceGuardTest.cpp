// The one-copy guard on the real system: a lock in a private folder and the
// socket on which its holder listens. Later starts are other guards on the
// same folder and key; the asking side runs on a thread of its own while the
// holder answers on the main one, as two processes would.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <future>
#include <memory>

#include "platform/instance/InstanceGuard.h"

namespace {

const QString kKey = QStringLiteral("com.tesmer.lumetra-:7");

// Asks the holder from another thread and keeps the main thread's events
// going until the answer is in.
bool AskFromAnotherCopy(LinuxInstanceGuard& later) {
  std::future<bool> answer = std::async(std::launch::async, [&] { return later.AskRunningCopy(); });
  const QDeadlineTimer limit(15000);
  while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
         !limit.hasExpired())
    QCoreApplication::processEvents();
  const bool answered = answer.get();
  // The holder opens its menu once its answer has gone out.
  QCoreApplication::processEvents();
  return answered;
}

class InstanceGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  // The copy that runs: it holds the guard and counts the requests it gets.
  LinuxInstanceGuard& Running() {
    running = std::make_unique<LinuxInstanceGuard>(folder.path(), kKey);
    running->SetRequestHandler([this] { ++asked; });
    EXPECT_TRUE(running->Acquire());
    return *running;
  }
  QTemporaryDir folder;
  std::unique_ptr<LinuxInstanceGuard> running;
  int asked = 0;
};

TEST_F(InstanceGuardTest, ALaterCopyIsRefusedAndItsRequestReachesTheRunningOne) {
  Running();
  EXPECT_TRUE(running->Acquire()) << "taking the guard again is no second copy";

  LinuxInstanceGuard later(folder.path(), kKey);
  EXPECT_FALSE(later.Acquire());
  EXPECT_TRUE(AskFromAnotherCopy(later));
  EXPECT_EQ(asked, 1);

  // Another display is another copy.
  LinuxInstanceGuard otherDisplay(folder.path(), QStringLiteral("com.tesmer.lumetra-:8"));
  EXPECT_TRUE(otherDisplay.Acquire());

  // Once the running copy ends, the next start is the one copy.
  running->Release();
  EXPECT_TRUE(later.Acquire());
  EXPECT_EQ(asked, 1);
}

TEST_F(InstanceGuardTest, AKilledHolderBlocksNothingAndItsSocketIsTakenOver) {
  const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
  if (flock.isEmpty()) GTEST_SKIP() << "flock(1) is not installed";
  LinuxInstanceGuard probe(folder.path(), kKey);

  // Another process (the locker itself, not a child of it) holds the lock,
  // then dies by SIGKILL and leaves its socket file behind, which nobody
  // answers.
  QProcess holder;
  holder.start(flock, {"--no-fork", probe.LockPath(), "sleep", "60"});
  ASSERT_TRUE(holder.waitForStarted());
  const QDeadlineTimer held(10000);
  while (probe.Acquire()) {
    probe.Release();
    ASSERT_FALSE(held.hasExpired()) << "the other process never took the lock";
    QThread::msleep(20);
  }
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(probe.SocketPath());
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);
  EXPECT_FALSE(probe.AskRunningCopy()) << "a socket without a listener answers nobody";
  holder.kill();
  holder.waitForFinished();

  Running();
  LinuxInstanceGuard later(folder.path(), kKey);
  EXPECT_FALSE(later.Acquire());
  EXPECT_TRUE(AskFromAnotherCopy(later));
  EXPECT_EQ(asked, 1);
}

TEST_F(InstanceGuardTest, OnlyTheRequestLineOpensTheMenu) {
  const QString socketPath = Running().SocketPath();
  for (const QByteArray& bytes : {QByteArray("quit\n"), QByteArray(200, 'm')}) {
    std::future<void> sent = std::async(std::launch::async, [&] {
      QLocalSocket socket;
      socket.connectToServer(socketPath);
      if (!socket.waitForConnected(5000)) return;
      socket.write(bytes);
      socket.waitForBytesWritten(5000);
      socket.waitForDisconnected(5000);
    });
    while (sent.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
      QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(asked, 0);
}

TEST_F(InstanceGuardTest, DisplayNamesBecomeSafeFileNameParts) {
  const struct {
    const char* display;
    const char* key;
  } rows[] = {
      {":0", ":0"},
      {":0.1", ":0"},
      {"localhost:10.0", "localhost:10"},
      {"offscreen", "offscreen"},
      {"../../x y", ".._.._x_y"},
      {"host:0.1x", "host:0.1x"},
      {"host.1:0", "host.1:0"},
      {"h\u00f6st:1.2", "h_st:1"},
      {"\U0001F600:0", "_:0"},
      {"", "none"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(LinuxInstanceGuard::DisplayKey(QString::fromUtf8(row.display)), row.key)
        << row.display;
}

TEST_F(InstanceGuardTest, TheSimulatedTwinTellsCopiesApartByTheirKey) {
  SimulatedInstanceGuard running(QStringLiteral("twin"));
  int asked = 0;
  running.SetRequestHandler([&] { ++asked; });
  ASSERT_TRUE(running.Acquire());
  SimulatedInstanceGuard later(QStringLiteral("twin"));
  EXPECT_FALSE(later.Acquire());
  EXPECT_TRUE(later.AskRunningCopy());
  EXPECT_EQ(asked, 1);
  running.Release();
  EXPECT_FALSE(later.AskRunningCopy());
  EXPECT_TRUE(later.Acquire());
}

}  // namespace
