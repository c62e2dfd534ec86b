#include "platform/instance/InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/DebugLog.h"
#include "platform/ServiceSlot.h"

// After Qt: Xlib defines names Qt uses.
#include <X11/Xlib.h>

namespace {
// What a later start sends, and what the holder answers.
constexpr char kRequest[] = "menu\n";
constexpr char kAnswer[] = "ok\n";
// The holder is on its way out: the asker waits for it to end.
constexpr char kQuittingAnswer[] = "quitting\n";
// A request line is a few bytes; anything longer is no request of ours.
constexpr qint64 kLongestLine = 64;
// The holder may still be starting (or busy): how long a later start waits.
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 3000;
// How often a later start looks whether a quitting copy has ended.
constexpr qint64 kPollMs = 50;

// The display the application shows on, by the name its connection was
// opened with; the platform's name where there is no X display.
QString ApplicationDisplayName() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 && x11->display()) return QString::fromLocal8Bit(DisplayString(x11->display()));
  return QGuiApplication::platformName();
}
}  // namespace

LinuxInstanceGuard::LinuxInstanceGuard(QList<Place> places) : mPlaces(std::move(places)) {}

LinuxInstanceGuard::LinuxInstanceGuard(QString folder, QString key)
    : LinuxInstanceGuard(QList<Place>{{std::move(folder), std::move(key)}}) {}

LinuxInstanceGuard::~LinuxInstanceGuard() { Release(); }

std::unique_ptr<LinuxInstanceGuard> LinuxInstanceGuard::ForApplication(const QString& program) {
  const QString key = program + QLatin1Char('-') + DisplayKey(ApplicationDisplayName());
  // Qt makes the folder owner-only when it has to create it, and gives none
  // when the one it would use is another user's.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return std::make_unique<LinuxInstanceGuard>(
      QList<Place>{{runtime, key, false},
                   {state + QLatin1Char('/') + program,
                    key + QLatin1Char('@') + DisplayKey(QSysInfo::machineHostName()), true}});
}

QString LinuxInstanceGuard::DisplayKey(const QString& displayName) {
  const auto digits = [](QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  };
  QStringView server = displayName;
  // ":0.1" is screen 1 of server :0.
  const qsizetype colon = server.lastIndexOf(u':');
  const qsizetype dot = colon < 0 ? -1 : server.indexOf(u'.', colon + 1);
  if (dot > 0 && digits(server.sliced(colon + 1, dot - colon - 1)) &&
      digits(server.sliced(dot + 1)))
    server.truncate(dot);
  QString name;
  name.reserve(server.size());
  for (qsizetype i = 0; i < server.size(); ++i) {
    const QChar c = server[i];
    const bool safe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                      (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u':' || c == u'-';
    name += safe ? c : QChar(u'_');
    // A character beyond the first plane is one character, not two.
    if (c.isHighSurrogate() && i + 1 < server.size() && server[i + 1].isLowSurrogate()) ++i;
  }
  return name.isEmpty() ? QStringLiteral("none") : name;
}

QString LinuxInstanceGuard::LockPath() const {
  const Place& place = mPlaces.value(mInUse);
  return place.folder + QLatin1Char('/') + place.key + ".lock";
}

QString LinuxInstanceGuard::SocketPath() const {
  const Place& place = mPlaces.value(mInUse);
  return place.folder + QLatin1Char('/') + place.key + ".socket";
}

LinuxInstanceGuard::Outcome LinuxInstanceGuard::TryPlace(const Place& place, QString* why) {
  const auto refuse = [why](const QString& reason) {
    *why = reason;
    return Outcome::Unusable;
  };
  if (place.folder.isEmpty()) return refuse(QStringLiteral("no folder"));
  if (place.make && !QFileInfo::exists(place.folder)) {
    QDir().mkpath(QFileInfo(place.folder).path());
    ::mkdir(QFile::encodeName(place.folder).constData(), 0700);
  }
  // Opened without following a link, then checked as opened: nothing can
  // swap the folder between the test and the use.
  const int folder = ::open(QFile::encodeName(place.folder).constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return refuse(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat info {};
  if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(folder);
    return refuse(QStringLiteral("the folder is not this user's own"));
  }
  const QByteArray name = QFile::encodeName(place.key + ".lock");
  const int descriptor = ::openat(folder, name.constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  const int openError = errno;
  ::close(folder);
  if (descriptor < 0) return refuse(QString::fromLocal8Bit(std::strerror(openError)));
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(descriptor);
    return refuse(QStringLiteral("the lock is no file of this user's"));
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) return Outcome::TakenByOther;
    return refuse(QString::fromLocal8Bit(std::strerror(error)));
  }
  mDescriptor = descriptor;
  return Outcome::Held;
}

bool LinuxInstanceGuard::Acquire() {
  if (mDescriptor >= 0) return true;
  QStringList reasons;
  for (qsizetype i = 0; i < mPlaces.size(); ++i) {
    QString why;
    const Outcome outcome = TryPlace(mPlaces[i], &why);
    if (outcome == Outcome::Unusable) {
      reasons << mPlaces[i].folder + QStringLiteral(": ") + why;
      continue;
    }
    mInUse = i;
    if (outcome == Outcome::TakenByOther) return false;
    Listen();
    return true;
  }
  mInUse = 0;
  // Nowhere to keep a lock: the copy runs unguarded rather than not at all,
  // and says so once.
  if (!std::exchange(mToldNoLock, true)) {
    const QString line = QStringLiteral("No lock keeps this copy the only one on this display (") +
                         reasons.join(QStringLiteral("; ")) +
                         QStringLiteral("): another copy may run beside it.");
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    CoreBasicUI::DebugLogTQR(line);
  }
  return true;
}

bool LinuxInstanceGuard::AcquireOnceFree(int ms) {
  const QDeadlineTimer until(ms);
  for (;;) {
    if (Acquire()) return true;
    if (until.hasExpired()) return false;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kPollMs, until.remainingTime())));
  }
}

void LinuxInstanceGuard::Listen() {
  // A socket file left by a copy that was killed answers nobody; the lock
  // says no other copy uses it now.
  QLocalServer::removeServer(SocketPath());
  mServer = new QLocalServer();
  mServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!mServer->listen(SocketPath())) return;
  QObject::connect(mServer, &QLocalServer::newConnection, mServer, [this] {
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > kLongestLine) socket->abort();
          return;
        }
        const QByteArray line = socket->readLine(kLongestLine);
        if (line != kRequest) return socket->abort();
        if (Quitting()) {
          socket->write(kQuittingAnswer);
          socket->flush();
          socket->disconnectFromServer();
          return;
        }
        socket->write(kAnswer);
        socket->flush();
        socket->disconnectFromServer();
        // Opening the menu may wait in a loop of its own: the answer goes
        // out first.
        QTimer::singleShot(0, mServer, [this] { Asked(); });
      });
    }
  });
}

void LinuxInstanceGuard::Release() {
  if (mServer) {
    mServer->close();
    delete mServer;
    mServer = nullptr;
  }
  if (mDescriptor >= 0) {
    // The lock file stays: removing it could let two copies lock two files.
    ::close(mDescriptor);
    mDescriptor = -1;
  }
}

bool LinuxInstanceGuard::AskRunningCopy() {
  QLocalSocket socket;
  const QDeadlineTimer connectBy(kConnectMs);
  // The holder listens just after it takes the lock.
  for (;;) {
    socket.connectToServer(SocketPath());
    if (socket.waitForConnected(static_cast<int>(connectBy.remainingTime()))) break;
    if (connectBy.hasExpired()) return false;
    QThread::msleep(100);
  }
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(kAnswerMs)) return false;
  const QDeadlineTimer answerBy(kAnswerMs);
  while (!socket.canReadLine()) {
    if (socket.bytesAvailable() > kLongestLine || answerBy.hasExpired() ||
        !socket.waitForReadyRead(static_cast<int>(answerBy.remainingTime())))
      return false;
  }
  return socket.readLine(kLongestLine) == kAnswer;
}

namespace {
QHash<QString, SimulatedInstanceGuard*>& SimulatedHolders() {
  // Never destroyed: the installed guard may let go after static destruction began.
  static auto* holders = new QHash<QString, SimulatedInstanceGuard*>();
  return *holders;
}
}  // namespace

SimulatedInstanceGuard::SimulatedInstanceGuard(QString key) : mKey(std::move(key)) {}

SimulatedInstanceGuard::~SimulatedInstanceGuard() { Release(); }

bool SimulatedInstanceGuard::Acquire() {
  ++acquireCalls;
  SimulatedInstanceGuard*& holder = SimulatedHolders()[mKey];
  if (holder && holder != this) return false;
  holder = this;
  held = true;
  return true;
}

void SimulatedInstanceGuard::Release() {
  if (!held) return;
  SimulatedHolders().remove(mKey);
  held = false;
}

bool SimulatedInstanceGuard::AcquireOnceFree(int) { return Acquire(); }

bool SimulatedInstanceGuard::AskRunningCopy() {
  SimulatedInstanceGuard* holder = SimulatedHolders().value(mKey);
  if (!holder || holder == this || holder->Quitting()) return false;
  holder->Asked();
  return true;
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<InstanceGuard, SimulatedInstanceGuard>(); }
}  // namespace

InstanceGuard& instanceGuard() { return *Current(); }
void SetInstanceGuard(std::unique_ptr<InstanceGuard> guard) { Current() = std::move(guard); }
}  // namespace Platform
