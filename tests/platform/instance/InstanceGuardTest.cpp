// The one-copy guard on the real system: a lock in a private folder and the
// socket on which its holder listens. Later starts are other guards on the
// same folder and key; the asking side runs on a thread of its own while the
// holder answers on the main one, as two processes would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "base/DebugLog.h"
#include "platform/instance/InstanceGuard.h"
#include "support/ScopedEnvironment.h"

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
  // Beside the lock of kKey in the folder, with the file name's end.
  QString Beside(const char* end) const { return folder.path() + "/" + kKey + end; }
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
  holder.start(flock, {"--no-fork", Beside(".lock"), "sleep", "60"});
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
  const QByteArray path = QFile::encodeName(Beside(".socket"));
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
  Running();
  const QString socketPath = Beside(".socket");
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

// The holder's socket is a socket file only its user may use.
TEST_F(InstanceGuardTest, TheSocketIsOwnerOnly) {
  Running();
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(Beside(".socket")).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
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
      {"unix:0", ":0"},
      {"unix:0.0", ":0"},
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

// Sets or clears the immutable flag: not even root may make a file in the
// folder then, as on a read-only mount. False where the file system cannot.
bool SetImmutable(const QString& path, bool on) {
  const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
  if (folder < 0) return false;
  int flags = 0;
  bool done = ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(folder);
  return done;
}

// Whatever is wrong with the first place, the lock goes to the next one (its
// folder made owner-only), and a second copy is refused there. A foreign or
// linked folder is never used: with no place left there is no lock, and the
// log says so. Two starts meet wherever either could lock, also when the
// first place was unusable to one start only.
TEST(InstanceGuardPlacesTest, AnUnusablePlaceSendsTheLockToTheNextAndCopiesStillMeet) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString root = scratch.path();
  const QString outside = root + "/outside.txt";
  QFile target(outside);
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write("kept");
  target.close();
  // A folder of this user's, owner-only.
  const auto own = [](const QString& path) {
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path), 0700) == 0;
  };
  const auto anotherUsers = [](const QString& path) {
    return ::chown(QFile::encodeName(path), ::geteuid() + 4242, ::getegid()) == 0;
  };
  using Arrange = std::function<bool(const QString& first, const QString& next)>;
  const struct Row {
    const char* name;
    // Makes the first place's folder and the next one's parent as the row
    // needs; false: the system cannot set this case up.
    Arrange arrange;
    bool locked;
    // What changes between the first start and the second.
    Arrange between = nullptr;
  } rows[] = {
      {"no folder", nullptr, true},
      {"missing", [](const QString&, const QString&) { return true; }, true},
      {"a file",
       [](const QString& first, const QString&) {
         QFile file(first);
         return file.open(QIODevice::WriteOnly);
       },
       true},
      {"read-only",
       [&](const QString& first, const QString&) {
         return own(first) && SetImmutable(first, true);
       },
       true},
      {"another user's",
       [&](const QString& first, const QString&) { return own(first) && anotherUsers(first); },
       true},
      {"a link at the lock path",
       [&](const QString& first, const QString&) {
         return own(first) && QFile::link(outside, first + "/" + kKey + ".lock");
       },
       true},
      {"a link as the folder",
       [&](const QString& first, const QString&) {
         return own(root + "/private") && QFile::link(root + "/private", first);
       },
       true},
      {"and the next folder a link too",
       [&](const QString& first, const QString& next) {
         return QDir().mkpath(root + "/elsewhere") && QDir().mkpath(QFileInfo(next).path()) &&
                QFile::link(root + "/elsewhere", next) && QFile::link(root + "/elsewhere", first);
       },
       false},
      {"and the next folder another user's",
       [&](const QString&, const QString& next) { return own(next) && anotherUsers(next); }, false},
      // As a full disk: no file can be made there at the first start, and
      // one can at the second.
      {"read-only at the first start only",
       [&](const QString& first, const QString&) {
         return own(first) && SetImmutable(first, true);
       },
       true, [](const QString& first, const QString&) { return SetImmutable(first, false); }},
      {"another user's at the second start only",
       [&](const QString& first, const QString&) { return own(first); }, true,
       [&](const QString& first, const QString&) { return anotherUsers(first); }},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString base = root + "/" + QString::number(++index);
    ASSERT_TRUE(QDir().mkpath(base));
    const QString first = base + "/first";
    const QString next = base + "/state/com.tesmer.lumetra";
    if (row.arrange && !row.arrange(first, next)) {
      ADD_FAILURE() << "could not set up (needs root on a file system with chattr)";
      continue;
    }
    const QList<LinuxInstanceGuard::Place> places{{row.arrange ? first : QString(), kKey},
                                                  {next, kKey + "@host", true}};
    GlobalMethods::ClearDebugLog();
    LinuxInstanceGuard running(places);
    EXPECT_TRUE(running.Acquire());
    const bool told = GlobalMethods::DebugLog().join('\n').contains("No lock keeps this copy");
    if (row.between && !row.between(first, next)) {
      ADD_FAILURE() << "could not change the place between the starts";
      continue;
    }
    LinuxInstanceGuard later(places);
    if (row.locked) {
      EXPECT_TRUE(QFileInfo(next + "/" + kKey + "@host.lock").isFile());
      EXPECT_FALSE(later.Acquire()) << "two copies run";
      EXPECT_EQ(QFileInfo(next).permissions() & 0x0077, 0) << "the next folder is not private";
      EXPECT_FALSE(told);
      int asked = 0;
      running.SetRequestHandler([&] { ++asked; });
      EXPECT_TRUE(AskFromAnotherCopy(later)) << later.WhyUnanswered().toStdString();
      EXPECT_EQ(asked, 1);
    } else {
      EXPECT_TRUE(told);
      EXPECT_FALSE(QFileInfo::exists(root + "/elsewhere/" + kKey + "@host.lock"));
    }
    SetImmutable(first, false);
  }
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "kept");
}

// A copy that is quitting tells a later start so; the later start waits for
// it to end and takes its place.
TEST_F(InstanceGuardTest, ALaterStartWaitsForAQuittingCopyAndRuns) {
  Running().SetQuitting();
  LinuxInstanceGuard later(folder.path(), kKey);
  EXPECT_FALSE(later.Acquire());
  EXPECT_FALSE(AskFromAnotherCopy(later));
  EXPECT_EQ(asked, 0) << "a quitting copy opens no menu";
  // The later start's sockets are made, used and closed on a thread Qt
  // knows, as its main thread would.
  bool replaced = false;
  const std::unique_ptr<QThread> waiting(QThread::create([&] {
    replaced = later.AcquireOnceFree(30000);
    later.Release();
  }));
  waiting->start();
  running->Release();
  ASSERT_TRUE(waiting->wait(QDeadlineTimer(30000)));
  EXPECT_TRUE(replaced);
}

// Two starts of one user on one display that see their environment
// differently: the later one still finds the running copy and reaches it.
TEST(InstanceGuardPlacesTest, OneCopyWhateverTheEnvironmentSays) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString run = scratch.path() + "/run";
  ASSERT_TRUE(QDir().mkpath(run));
  ASSERT_EQ(::chmod(QFile::encodeName(run), 0700), 0);
  ASSERT_TRUE(QFile::link(run, scratch.path() + "/run-link"));
  const struct Row {
    const char* name;
    // The runtime folder each start is given (none: the variable is unset),
    // and the display it names.
    std::optional<QString> runtime;
    const char* display;
    std::optional<QString> laterRuntime;
    const char* laterDisplay;
  } rows[] = {
      {"set, then unset", run, ":0", std::nullopt, ":0"},
      {"unset, then set", std::nullopt, ":0", run, ":0"},
      {"a link to the folder, then the folder", scratch.path() + "/run-link", ":0", run, ":0"},
      {"the folder, then a link to it", run, ":0", scratch.path() + "/run-link", ":0"},
      {"screen 0 named", run, ":0", run, ":0.0"},
      {"the local socket named", run, "unix:0", std::nullopt, ":0.0"},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString home = scratch.path() + "/home-" + QString::number(++index);
    const QString tmp = scratch.path() + "/tmp-" + QString::number(index);
    std::unique_ptr<LinuxInstanceGuard> running;
    {
      const ScopedEnvironment runtime("XDG_RUNTIME_DIR", row.runtime);
      running = LinuxInstanceGuard::ForUser("com.tesmer.lumetra", row.display, home, tmp,
                                            QSysInfo::machineHostName());
    }
    int asked = 0;
    running->SetRequestHandler([&] { ++asked; });
    ASSERT_TRUE(running->Acquire());
    // In the home's state folder and in the temporary folder.
    const QString name = "com.tesmer.lumetra-:0@" +
                         LinuxInstanceGuard::DisplayKey(QSysInfo::machineHostName()) + ".lock";
    EXPECT_TRUE(QFileInfo(home + "/.local/state/com.tesmer.lumetra/" + name).isFile());
    EXPECT_TRUE(QFileInfo(tmp + "/com.tesmer.lumetra-" + QString::number(::geteuid()) + "/" + name)
                    .isFile());
    std::unique_ptr<LinuxInstanceGuard> later;
    {
      const ScopedEnvironment runtime("XDG_RUNTIME_DIR", row.laterRuntime);
      later = LinuxInstanceGuard::ForUser("com.tesmer.lumetra", row.laterDisplay, home, tmp,
                                          QSysInfo::machineHostName());
    }
    EXPECT_FALSE(later->Acquire()) << "two copies run";
    EXPECT_TRUE(AskFromAnotherCopy(*later)) << later->WhyUnanswered().toStdString();
    EXPECT_EQ(asked, 1);
  }
}

// Whatever stands at the socket's usual path, the holder listens beside its
// next lock and later starts find it there; where it can listen nowhere, it
// says so and later starts are told at once.
TEST(InstanceGuardPlacesTest, AFolderAtTheSocketPathMovesTheSocket) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString own = scratch.path() + "/state";
  const QString next = scratch.path() + "/tmp";
  const QList<LinuxInstanceGuard::Place> places{{own, kKey, true}, {next, kKey, true}};
  const QString socket = own + "/" + kKey + ".socket";
  ASSERT_TRUE(QDir().mkpath(socket));
  ASSERT_EQ(::chmod(QFile::encodeName(own), 0700), 0);
  GlobalMethods::ClearDebugLog();
  {
    LinuxInstanceGuard running(places);
    int asked = 0;
    running.SetRequestHandler([&] { ++asked; });
    ASSERT_TRUE(running.Acquire());
    EXPECT_TRUE(GlobalMethods::DebugLog().join('\n').contains("a folder is in the way"));
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(next + "/" + kKey + ".socket").constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    LinuxInstanceGuard later(places);
    EXPECT_FALSE(later.Acquire());
    EXPECT_TRUE(AskFromAnotherCopy(later)) << later.WhyUnanswered().toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo(socket).isDir()) << "the folder in the way was removed";
  }

  // Also beside the next lock: told at once, never waiting for a socket.
  ASSERT_TRUE(QDir().mkpath(next + "/" + kKey + ".socket"));
  GlobalMethods::ClearDebugLog();
  LinuxInstanceGuard running(places);
  ASSERT_TRUE(running.Acquire());
  EXPECT_TRUE(GlobalMethods::DebugLog().join('\n').contains("cannot reach this copy"));
  LinuxInstanceGuard later(places);
  EXPECT_FALSE(later.Acquire());
  EXPECT_FALSE(later.AskRunningCopy());
  EXPECT_EQ(later.WhyUnanswered(), "it listens nowhere");
}

// The path of the socket a connected socket's listener was bound at.
QString ListenerPath(int connected) {
  sockaddr_un address{};
  socklen_t size = sizeof address;
  if (::getpeername(connected, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  return QFile::decodeName(address.sun_path);
}

// Listens at path as another user would, where a folder of the copy's was
// removed: it takes every call and answers "ok".
class Impostor {
 public:
  explicit Impostor(const QString& path) : path(path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(size_t(name.size()), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    EXPECT_EQ(::bind(mListening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(mListening, 5), 0);
    mAnswering = std::thread([this] {
      for (;;) {
        const int call = ::accept(mListening, nullptr, nullptr);
        if (call < 0) return;
        ++calls;
        char bytes[64];
        (void)!::recv(call, bytes, sizeof bytes, 0);
        (void)!::send(call, "ok\n", 3, MSG_NOSIGNAL);
        ::close(call);
      }
    });
  }
  ~Impostor() {
    ::shutdown(mListening, SHUT_RDWR);
    mAnswering.join();
    ::close(mListening);
  }
  // As the kernel would tell a later start of the copy's user.
  LinuxInstanceGuard::ListenerUser User() const {
    return [path = path](int connected) -> std::optional<uid_t> {
      if (ListenerPath(connected) == path) return ::geteuid() + 4242;
      return ::geteuid();
    };
  }
  const QString path;
  std::atomic<int> calls = 0;

 private:
  int mListening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::thread mAnswering;
};

// Whatever is removed under a running copy, a later start is refused through
// the lock that is left and reaches the copy at its first call, with no wait
// for a socket, at any host name: the 63 characters Linux allows, where no
// socket path of the key's would fit, and 47, where only the temporary
// folder's would. With both folders gone a new copy runs, and the first
// one's end leaves the new one's sockets in place. A socket another user
// listens on where a folder was removed is never believed.
TEST(InstanceGuardPlacesTest, ALaterStartReachesTheCopyWhateverIsRemovedUnderIt) {
  // Short, as /tmp is.
  QTemporaryDir scratch(QStringLiteral("/tmp/lg-XXXXXX"));
  ASSERT_TRUE(scratch.isValid());
  const QString host63 = "build-agent-0042.ci.eu-west-1.engineering.example-corp.internal";
  const QString host47 = "build-agent-0042.ci.eu-west-1.example-corp.corp";
  ASSERT_EQ(host63.size(), 63);
  ASSERT_EQ(host47.size(), 47);
  const QString uid = QString::number(::geteuid());
  const struct Row {
    const char* name;
    // Under the copy's folders "state" and "tmp"; with a host name, those
    // of the program "lumetra" in the home "home/..." and the temporary
    // folder "tmp".
    QStringList removed;
    bool refused = true;
    QString host = {};
    // Whether the socket path of the key's would fit in the temporary
    // folder.
    bool temporaryFits = false;
    // Where another user listens once the removal is done.
    QString impostor = {};
  } rows[] = {
      {"the state folder", {"state"}},
      {"the temporary folder", {"tmp"}},
      {"the socket in the state folder", {"state/" + kKey + ".socket"}},
      {"the socket in the temporary folder", {"tmp/" + kKey + ".socket"}},
      {"both folders", {"state", "tmp"}, false},
      {"the temporary folder, at a 63-character host name", {"tmp"}, true, host63},
      {"the temporary folder, at a 47-character host name", {"tmp"}, true, host47, true},
      {"the state folder, at a 47-character host name", {"home"}, true, host47, true},
      {"the state folder and the temporary socket, where another user listens",
       {"state", "tmp/" + kKey + ".socket"},
       true,
       {},
       false,
       "tmp/" + kKey + ".socket"},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString base = scratch.path() + "/" + QString::number(++index);
    const auto guard = [&] {
      if (row.host.isEmpty())
        return std::make_unique<LinuxInstanceGuard>(QList<LinuxInstanceGuard::Place>{
            {base + "/state", kKey, true}, {base + "/tmp", kKey, true}});
      return LinuxInstanceGuard::ForUser("lumetra", ":0", base + "/home/" + QString(40, 'u'),
                                         base + "/tmp", row.host);
    };
    if (!row.host.isEmpty()) {
      // What the row stands for: with the key's name, the home's socket
      // path is too long, and the temporary folder's as the row says.
      const QString name = "/lumetra-:0@" + row.host + ".socket";
      EXPECT_GE(
          QFile::encodeName(base + "/home/" + QString(40, 'u') + "/.local/state/lumetra" + name)
              .size(),
          108);
      EXPECT_EQ(QFile::encodeName(base + "/tmp/lumetra-" + uid + name).size() < 108,
                row.temporaryFits);
    }
    std::unique_ptr<LinuxInstanceGuard> running = guard();
    int asked = 0;
    running->SetRequestHandler([&] { ++asked; });
    ASSERT_TRUE(running->Acquire());
    if (!row.host.isEmpty()) {
      // The temporary folder's lock names a socket path that fits in an
      // address: copies that call it by its path reach it too.
      QFile lock(base + "/tmp/lumetra-" + uid + "/lumetra-:0@" + row.host + ".lock");
      ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
      const QByteArray named = lock.readLine().trimmed();
      EXPECT_TRUE(named.startsWith(QFile::encodeName(base + "/tmp/"))) << named.constData();
      EXPECT_LT(named.size(), 108) << named.constData();
    }
    for (const QString& removed : row.removed) {
      const QString path = base + "/" + removed;
      ASSERT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }
    std::optional<Impostor> impostor;
    if (!row.impostor.isEmpty()) impostor.emplace(base + "/" + row.impostor);
    std::unique_ptr<LinuxInstanceGuard> later = guard();
    later->SetConnectWait(0);
    if (impostor) later->SetListenerUser(impostor->User());
    if (impostor) {
      EXPECT_FALSE(later->Acquire()) << "two copies run";
      EXPECT_FALSE(AskFromAnotherCopy(*later)) << "the other user's answer was believed";
      EXPECT_EQ(later->WhyUnanswered(), "another user listens at " + impostor->path);
      EXPECT_EQ(asked, 0);
      continue;
    }
    if (row.refused) {
      EXPECT_FALSE(later->Acquire()) << "two copies run";
      EXPECT_TRUE(AskFromAnotherCopy(*later)) << later->WhyUnanswered().toStdString();
      EXPECT_EQ(asked, 1);
      continue;
    }
    int laterAsked = 0;
    later->SetRequestHandler([&] { ++laterAsked; });
    ASSERT_TRUE(later->Acquire()) << "no lock of the first copy is left to meet";
    running->Release();
    std::unique_ptr<LinuxInstanceGuard> third = guard();
    third->SetConnectWait(0);
    EXPECT_FALSE(third->Acquire());
    EXPECT_TRUE(AskFromAnotherCopy(*third)) << third->WhyUnanswered().toStdString();
    EXPECT_EQ(laterAsked, 1);
  }
}

// A lock that names a socket anywhere but beside a lock of the program's (in
// a folder of this user's that others may read, or through ".."): a later
// start neither calls it nor changes that folder, and reaches the running
// copy beside its lock, or, with no socket left there, is refused as a
// damaged lock is.
TEST(InstanceGuardPlacesTest, ALaterStartCallsAndChangesNothingALockNamesElsewhere) {
  QTemporaryDir scratch(QStringLiteral("/tmp/lg-XXXXXX"));
  ASSERT_TRUE(scratch.isValid());
  const struct Row {
    const char* name;
    // The socket the lock names, under the row's folder.
    const char* named;
    bool socketsLeft;
  } rows[] = {
      {"a folder others may read", "shared/s", true},
      {"through ..", "state/../shared/s", true},
      {"a folder others may read, no socket beside the locks", "shared/s", false},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString base = scratch.path() + "/" + QString::number(++index);
    const QString shared = base + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    const QList<LinuxInstanceGuard::Place> places{{base + "/state", kKey, true},
                                                  {base + "/tmp", kKey, true}};
    LinuxInstanceGuard running(places);
    int asked = 0;
    running.SetRequestHandler([&] { ++asked; });
    ASSERT_TRUE(running.Acquire());
    const Impostor elsewhere(shared + "/s");
    const QString named = base + "/" + row.named;
    QFile lock(base + "/state/" + kKey + ".lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(QFile::encodeName(named) + '\n');
    lock.close();
    if (!row.socketsLeft) {
      for (const char* folder : {"/state/", "/tmp/"})
        ASSERT_TRUE(QFile::remove(base + folder + kKey + ".socket"));
    }

    LinuxInstanceGuard later(places);
    later.SetConnectWait(0);
    EXPECT_FALSE(later.Acquire()) << "two copies run";
    EXPECT_EQ(AskFromAnotherCopy(later), row.socketsLeft) << later.WhyUnanswered().toStdString();
    EXPECT_EQ(asked, row.socketsLeft ? 1 : 0);
    EXPECT_EQ(elsewhere.calls, 0) << "the socket the lock named was called";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u) << "the folder the lock named was changed";
    if (!row.socketsLeft) {
      EXPECT_EQ(later.WhyUnanswered(), named + " is beside no lock of this program's");
    }
  }
}

// A holder that takes a call but never answers: the later start gives up
// after its wait for the answer, and says why.
TEST_F(InstanceGuardTest, AHolderThatNeverAnswersIsToldApart) {
  Running();
  LinuxInstanceGuard later(folder.path(), kKey);
  EXPECT_FALSE(later.Acquire());
  // The holder's events are never run here: it never answers.
  EXPECT_FALSE(later.AskRunningCopy());
  EXPECT_EQ(later.WhyUnanswered(), "no answer within 3 s");
  EXPECT_EQ(asked, 0);
}

}  // namespace
