#include "platform/instance/InstanceGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSocketNotifier>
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
// Connections of later starts waiting to be taken.
constexpr int kBacklog = 50;

// A socket that the notifier watches and closes when it goes.
class OwnedSocket : public QSocketNotifier {
 public:
  OwnedSocket(int descriptor, QObject* parent)
      : QSocketNotifier(descriptor, QSocketNotifier::Read, parent) {}
  ~OwnedSocket() override {
    setEnabled(false);
    ::close(int(socket()));
  }
};

// The address of a socket file; false when the path is too long for one.
bool SocketAddress(const QByteArray& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return true;
}

// Waits until the socket is ready for events or the deadline passes.
bool WaitFor(int descriptor, short events, const QDeadlineTimer& until) {
  for (;;) {
    pollfd watched{descriptor, events, 0};
    const int ready = ::poll(&watched, 1, int(std::max<qint64>(0, until.remainingTime())));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Closes a descriptor when it goes out of scope.
struct Closer {
  int descriptor;
  ~Closer() {
    if (descriptor >= 0) ::close(descriptor);
  }
};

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
  const QByteArray path = QFile::encodeName(SocketPath());
  sockaddr_un address;
  if (!SocketAddress(path, address)) return;
  // A socket file left by a copy that was killed answers nobody; the lock
  // says no other copy uses it now.
  ::unlink(path.constData());
  // Bound in a private folder beside it, made owner-only there and then
  // moved into place: no other user can connect in between.
  QByteArray scratch = QFile::encodeName(QFileInfo(SocketPath()).path()) + "/.XXXXXX";
  if (!::mkdtemp(scratch.data())) return;
  const QByteArray bound = scratch + "/s";
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un scratchAddress;
  const bool listening = descriptor >= 0 && SocketAddress(bound, scratchAddress) &&
                         ::bind(descriptor, reinterpret_cast<sockaddr*>(&scratchAddress),
                                sizeof scratchAddress) == 0 &&
                         ::listen(descriptor, kBacklog) == 0 &&
                         ::chmod(bound.constData(), 0700) == 0 &&
                         ::rename(bound.constData(), path.constData()) == 0;
  if (!listening) {
    ::unlink(bound.constData());
    if (descriptor >= 0) ::close(descriptor);
  }
  ::rmdir(scratch.constData());
  if (!listening) return;
  mListener = new OwnedSocket(descriptor, nullptr);
  QObject::connect(mListener, &QSocketNotifier::activated, mListener, [this] { Accept(); });
}

void LinuxInstanceGuard::Accept() {
  for (;;) {
    const int descriptor =
        ::accept4(int(mListener->socket()), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Anything but an empty queue would come back at once, forever.
      if (errno != EAGAIN && errno != EWOULDBLOCK) mListener->setEnabled(false);
      return;
    }
    auto* socket = new OwnedSocket(descriptor, mListener);
    auto line = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSocketNotifier::activated, socket,
                     [this, socket, line] { Answer(socket, *line); });
  }
}

void LinuxInstanceGuard::Answer(QSocketNotifier* socket, QByteArray& line) {
  const int descriptor = int(socket->socket());
  const auto hangUp = [socket] {
    socket->setEnabled(false);
    socket->deleteLater();
  };
  char bytes[kLongestLine + 1];
  const ssize_t got = ::recv(descriptor, bytes, sizeof bytes, 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) return hangUp();
  line.append(bytes, got);
  const qsizetype end = line.indexOf('\n');
  if (end < 0) {
    if (line.size() > kLongestLine) hangUp();
    return;
  }
  hangUp();
  if (line.left(end + 1) != kRequest) return;
  const char* answer = Quitting() ? kQuittingAnswer : kAnswer;
  ::send(descriptor, answer, std::strlen(answer), MSG_NOSIGNAL);
  if (Quitting()) return;
  // Opening the menu may wait in a loop of its own: the answer goes out
  // first.
  QTimer::singleShot(0, mListener, [this] { Asked(); });
}

void LinuxInstanceGuard::Release() {
  if (mListener) {
    delete mListener;
    mListener = nullptr;
    ::unlink(QFile::encodeName(SocketPath()).constData());
  }
  if (mDescriptor >= 0) {
    // The lock file stays: removing it could let two copies lock two files.
    ::close(mDescriptor);
    mDescriptor = -1;
  }
}

bool LinuxInstanceGuard::AskRunningCopy() {
  sockaddr_un address;
  if (!SocketAddress(QFile::encodeName(SocketPath()), address)) return false;
  const QDeadlineTimer connectBy(kConnectMs);
  Closer socket{-1};
  // The holder listens just after it takes the lock.
  for (;;) {
    socket.descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket.descriptor < 0) return false;
    if (::connect(socket.descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      break;
    ::close(std::exchange(socket.descriptor, -1));
    if (connectBy.hasExpired()) return false;
    QThread::msleep(100);
  }
  const QDeadlineTimer answerBy(kAnswerMs);
  if (!WaitFor(socket.descriptor, POLLOUT, answerBy) ||
      ::send(socket.descriptor, kRequest, std::strlen(kRequest), MSG_NOSIGNAL) !=
          ssize_t(std::strlen(kRequest)))
    return false;
  QByteArray line;
  while (!line.contains('\n')) {
    if (line.size() > kLongestLine || !WaitFor(socket.descriptor, POLLIN, answerBy)) return false;
    char bytes[kLongestLine + 1];
    const ssize_t got = ::recv(socket.descriptor, bytes, sizeof bytes, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return false;
    line.append(bytes, got);
  }
  return line.left(line.indexOf('\n') + 1) == kAnswer;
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
