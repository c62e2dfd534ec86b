#include "platform/instance/InstanceGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/DebugLog.h"
#include "platform/OwnFolder.h"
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
// How often a later start looks whether a quitting copy has ended.
constexpr qint64 kPollMs = 50;
// Connections of later starts waiting to be taken.
constexpr int kBacklog = 50;
// How long a later start waits for the holder's answer once it has called.
constexpr int kAnswerMs = 3000;
// How much of the key a socket's name keeps where the key is too long for
// the whole: enough to tell by eye whose it is.
constexpr qsizetype kKeptOfKey = 20;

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

// The address of the socket name in an open folder whose path is path:
// through the descriptor, so that the folder reached is the one checked and
// its path may be of any length; through the path where the system shows
// no descriptors as files or that address would not fit.
bool SocketAddressIn(int folder, const QByteArray& name, const QByteArray& path,
                     sockaddr_un& address) {
  const QByteArray descriptors = "/proc/self/fd";
  return (::access(descriptors.constData(), X_OK) == 0 &&
          SocketAddress(descriptors + '/' + QByteArray::number(folder) + '/' + name, address)) ||
         SocketAddress(path + '/' + name, address);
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

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The user who listens on the other end of a connected socket, as the
// kernel recorded when it began to listen.
std::optional<uid_t> ListeningUser(int connected) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return {};
  return credentials.uid;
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

LinuxInstanceGuard::LinuxInstanceGuard(QList<Place> places)
    : mPlaces(std::move(places)), mListenerUser(&ListeningUser) {}

LinuxInstanceGuard::LinuxInstanceGuard(QString folder, QString key)
    : LinuxInstanceGuard(QList<Place>{{std::move(folder), std::move(key)}}) {}

LinuxInstanceGuard::~LinuxInstanceGuard() { Release(); }

std::unique_ptr<LinuxInstanceGuard> LinuxInstanceGuard::ForApplication(const QString& program) {
  // The user database's home, not $HOME: every start of this user agrees on
  // it.
  QString home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    home = QFile::decodeName(found->pw_dir);
  return ForUser(program, ApplicationDisplayName(), home, QStringLiteral("/tmp"),
                 QSysInfo::machineHostName());
}

std::unique_ptr<LinuxInstanceGuard> LinuxInstanceGuard::ForUser(const QString& program,
                                                                const QString& displayName,
                                                                const QString& home,
                                                                const QString& temporary,
                                                                const QString& host) {
  // A home may be shared between hosts.
  const QString key =
      program + QLatin1Char('-') + DisplayKey(displayName) + QLatin1Char('@') + DisplayKey(host);
  QList<Place> places;
  if (QDir::isAbsolutePath(home))
    places.append({home + QStringLiteral("/.local/state/") + program, key, true});
  places.append(
      {temporary + QLatin1Char('/') + program + QLatin1Char('-') + QString::number(::geteuid()),
       key, true});
  return std::make_unique<LinuxInstanceGuard>(std::move(places));
}

QString LinuxInstanceGuard::DisplayKey(const QString& displayName) {
  const auto digits = [](QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  };
  QStringView server = displayName;
  // "unix:0" names the local socket of ":0".
  if (server.startsWith(u"unix:")) server = server.sliced(4);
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

QString LinuxInstanceGuard::BesideLock(qsizetype place, const char* end) const {
  return mPlaces[place].folder + QLatin1Char('/') + mPlaces[place].key + QLatin1String(end);
}

QString LinuxInstanceGuard::SocketName(qsizetype place) const {
  // The key's name wherever it fits, as copies before the digest look for
  // it.
  const QString& key = mPlaces[place].key;
  sockaddr_un address;
  if (SocketAddress(QFile::encodeName(BesideLock(place, ".socket")), address))
    return key + QStringLiteral(".socket");
  const QByteArray digest =
      QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
  return key.left(kKeptOfKey) + QLatin1Char('-') + QLatin1String(digest) +
         QStringLiteral(".socket");
}

QString LinuxInstanceGuard::SocketPath(qsizetype place) const {
  return mPlaces[place].folder + QLatin1Char('/') + SocketName(place);
}

void LinuxInstanceGuard::SetListenerUser(ListenerUser user) {
  mListenerUser = user ? std::move(user) : ListenerUser(&ListeningUser);
}

LinuxInstanceGuard::Outcome LinuxInstanceGuard::TryPlace(const Place& place, int* opened,
                                                         QString* why) const {
  const auto refuse = [why](const QString& reason) {
    *why = reason;
    return Outcome::Unusable;
  };
  if (place.folder.isEmpty()) return refuse(QStringLiteral("no folder"));
  if (place.make && !QFileInfo::exists(place.folder)) {
    QDir().mkpath(QFileInfo(place.folder).path());
    ::mkdir(QFile::encodeName(place.folder).constData(), 0700);
  }
  // Checked as opened: nothing can swap the folder between the test and
  // the use.
  QString folderWhy;
  const int folder = OwnFolder::Open(place.folder, &folderWhy);
  if (folder < 0) return refuse(folderWhy);
  struct stat info {};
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
  const int error = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  if (error == 0 || error == EWOULDBLOCK) {
    // Held by another copy, the lock tells where that copy listens.
    *opened = descriptor;
    return error == 0 ? Outcome::Held : Outcome::TakenByOther;
  }
  ::close(descriptor);
  return refuse(QString::fromLocal8Bit(std::strerror(error)));
}

void LinuxInstanceGuard::LetLocksGo() {
  for (const Lock& lock : std::exchange(mLocks, {})) ::close(lock.descriptor);
}

bool LinuxInstanceGuard::Acquire() {
  if (!mLocks.isEmpty()) return true;
  QStringList reasons;
  for (qsizetype i = 0; i < mPlaces.size(); ++i) {
    QString why;
    int descriptor = -1;
    switch (TryPlace(mPlaces[i], &descriptor, &why)) {
      case Outcome::Unusable:
        reasons << mPlaces[i].folder + QStringLiteral(": ") + why;
        break;
      case Outcome::Held:
        mLocks.append({i, descriptor});
        break;
      case Outcome::TakenByOther:
        // Another copy runs: its socket is read from its lock, and this
        // start keeps none.
        LetLocksGo();
        if (mFoundDescriptor >= 0) ::close(mFoundDescriptor);
        mFoundDescriptor = descriptor;
        mFoundPlace = i;
        return false;
    }
  }
  if (!mLocks.isEmpty()) {
    Listen();
    return true;
  }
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

int LinuxInstanceGuard::Bind(qsizetype place, struct stat* bound, QString* why) const {
  const Closer folder{OwnFolder::Open(mPlaces[place].folder, why)};
  if (folder.descriptor < 0) return -1;
  const QByteArray name = QFile::encodeName(SocketName(place));
  // A socket left by a copy that was killed answers nobody, and the lock
  // says no other copy uses it now; anything else is not ours to remove.
  struct stat info {};
  if (::fstatat(folder.descriptor, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISSOCK(info.st_mode)) {
    *why = S_ISDIR(info.st_mode) ? QStringLiteral("a folder is in the way")
                                 : QStringLiteral("a file that is no socket is in the way");
    return -1;
  }
  // Bound in a private folder beside it, made owner-only there and then
  // moved into place: no other user can connect in between.
  const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray scratch;
  for (int tries = 0;; ++tries) {
    scratch = ".";
    for (int i = 0; i < 6; ++i)
      scratch += letters[int(QRandomGenerator::system()->bounded(quint32(letters.size())))];
    if (::mkdirat(folder.descriptor, scratch.constData(), 0700) == 0) break;
    if (errno != EEXIST || tries == 100) {
      *why = SystemError();
      return -1;
    }
  }
  const Closer inside{::openat(folder.descriptor, scratch.constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address;
  const bool listening =
      inside.descriptor >= 0 && descriptor >= 0 &&
      SocketAddressIn(inside.descriptor, "s",
                      QFile::encodeName(mPlaces[place].folder) + '/' + scratch, address) &&
      ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(descriptor, kBacklog) == 0 && ::fchmodat(inside.descriptor, "s", 0700, 0) == 0 &&
      ::renameat(inside.descriptor, "s", folder.descriptor, name.constData()) == 0 &&
      ::fstatat(folder.descriptor, name.constData(), bound, AT_SYMLINK_NOFOLLOW) == 0;
  if (!listening) *why = SystemError();
  if (inside.descriptor >= 0) ::unlinkat(inside.descriptor, "s", 0);
  ::unlinkat(folder.descriptor, scratch.constData(), AT_REMOVEDIR);
  if (listening) return descriptor;
  if (descriptor >= 0) ::close(descriptor);
  return -1;
}

int LinuxInstanceGuard::Connect(const QString& path, QString* why) const {
  // Only a socket beside a lock of this guard's, whatever a lock names: a
  // later start looks into the holder's folders and changes nothing there.
  qsizetype place = 0;
  while (place < mPlaces.size() && SocketPath(place) != path) ++place;
  if (place == mPlaces.size()) {
    *why = path + QStringLiteral(" is beside no lock of this program's");
    return -1;
  }
  // The folder and the socket file checked as the folder is opened, and the
  // connection made through it: no other user can put anything there.
  const QString& folderPath = mPlaces[place].folder;
  QString folderWhy;
  const Closer folder{OwnFolder::OpenToLook(folderPath, &folderWhy)};
  if (folder.descriptor < 0) {
    *why = folderPath + QStringLiteral(": ") + folderWhy;
    return -1;
  }
  const QByteArray name = QFile::encodeName(SocketName(place));
  struct stat info {};
  if (::fstatat(folder.descriptor, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    *why = QStringLiteral("nothing listens at ") + path;
    return -1;
  }
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
    *why = path + QStringLiteral(" is no socket of this user's");
    return -1;
  }
  sockaddr_un address;
  if (!SocketAddressIn(folder.descriptor, name, QFile::encodeName(folderPath), address)) {
    *why = path + QStringLiteral(": the path is too long for a socket");
    return -1;
  }
  Closer connected{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (connected.descriptor < 0 ||
      ::connect(connected.descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *why = QStringLiteral("nothing listens at ") + path;
    return -1;
  }
  // The file may be this user's while another user listens on it.
  if (mListenerUser(connected.descriptor) != ::geteuid()) {
    *why = QStringLiteral("another user listens at ") + path;
    return -1;
  }
  return std::exchange(connected.descriptor, -1);
}

void LinuxInstanceGuard::WriteSocketPath(const Lock& lock, const QByteArray& line) {
  // In place: a new file at the lock's path would be another lock.
  if (::ftruncate(lock.descriptor, 0) != 0 ||
      ::pwrite(lock.descriptor, line.constData(), size_t(line.size()), 0) != line.size())
    CoreBasicUI::DebugLogTQR(QStringLiteral("The one-copy lock could not name its socket in ") +
                             BesideLock(lock.place, ".lock") + QStringLiteral(": ") +
                             QString::fromLocal8Bit(std::strerror(errno)));
}

void LinuxInstanceGuard::Listen() {
  // A socket beside every lock: a later start reaches this copy through
  // whichever lock it meets, also after the other one's folder is removed.
  QStringList reasons;
  QStringList paths;
  for (const Lock& lock : mLocks) {
    const QString path = SocketPath(lock.place);
    QString why;
    struct stat info {};
    const int descriptor = Bind(lock.place, &info, &why);
    if (descriptor < 0) {
      reasons << path + QStringLiteral(": ") + why;
      continue;
    }
    auto* notifier = new OwnedSocket(descriptor, nullptr);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [this, notifier] { Accept(notifier); });
    mListeners.append({lock.place, path, quint64(info.st_dev), quint64(info.st_ino), notifier});
    paths << path;
  }
  if (!mListeners.isEmpty()) {
    // Each lock names the socket beside it, else the first there is.
    for (const Lock& lock : mLocks) {
      const auto beside =
          std::find_if(mListeners.cbegin(), mListeners.cend(),
                       [&lock](const Listener& listener) { return listener.place == lock.place; });
      const QString& path = beside != mListeners.cend() ? beside->path : mListeners.first().path;
      WriteSocketPath(lock, QFile::encodeName(path) + '\n');
    }
    if (!reasons.isEmpty())
      CoreBasicUI::DebugLogTQR(QStringLiteral("Later starts reach this copy at ") +
                               paths.join(QStringLiteral(" and ")) + QStringLiteral(" (") +
                               reasons.join(QStringLiteral("; ")) + QStringLiteral(")."));
    return;
  }
  // An empty line: later starts need not wait for a socket.
  for (const Lock& lock : mLocks) WriteSocketPath(lock, "\n");
  const QString line = QStringLiteral("Later starts on this display cannot reach this copy (") +
                       reasons.join(QStringLiteral("; ")) + QStringLiteral(").");
  std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  CoreBasicUI::DebugLogTQR(line);
}

void LinuxInstanceGuard::Accept(QSocketNotifier* listener) {
  for (;;) {
    const int descriptor =
        ::accept4(int(listener->socket()), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Anything but an empty queue would come back at once, forever.
      if (errno != EAGAIN && errno != EWOULDBLOCK) listener->setEnabled(false);
      return;
    }
    auto* socket = new OwnedSocket(descriptor, listener);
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
  QTimer::singleShot(0, socket->parent(), [this] { Asked(); });
}

void LinuxInstanceGuard::Release() {
  for (const Listener& listener : std::exchange(mListeners, {})) {
    delete listener.notifier;
    // The folder may have been removed and another copy listen there now.
    const QByteArray path = QFile::encodeName(listener.path);
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && quint64(info.st_dev) == listener.device &&
        quint64(info.st_ino) == listener.inode)
      ::unlink(path.constData());
  }
  // The lock files stay: removing one could let two copies lock two files.
  LetLocksGo();
  if (mFoundDescriptor >= 0) ::close(std::exchange(mFoundDescriptor, -1));
  mFoundPlace = -1;
}

QString LinuxInstanceGuard::CalledPath(QString* why) const {
  if (mFoundDescriptor < 0) {
    *why = QStringLiteral("no running copy was found");
    return {};
  }
  // A path of any length: it is reached through its folder.
  char bytes[PATH_MAX + 1];
  const ssize_t got = ::pread(mFoundDescriptor, bytes, sizeof bytes, 0);
  const QByteArray text(bytes, std::max<ssize_t>(got, 0));
  const qsizetype end = text.indexOf('\n');
  // Nothing written yet: a holder that is just starting.
  if (end < 0) return {};
  if (end == 0) *why = QStringLiteral("it listens nowhere");
  return QFile::decodeName(text.left(end));
}

QStringList LinuxInstanceGuard::SocketsBesideLocks() const {
  QList<qsizetype> order;
  if (mFoundPlace >= 0) order << mFoundPlace;
  for (qsizetype i = 0; i < mPlaces.size(); ++i)
    if (i != mFoundPlace) order << i;
  QStringList paths;
  for (const qsizetype place : order) {
    QString why;
    const int folder = OwnFolder::OpenToLook(mPlaces[place].folder, &why);
    if (folder < 0) continue;
    const QByteArray name = QFile::encodeName(SocketName(place));
    struct stat info {};
    const bool own = ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
    ::close(folder);
    if (own) paths << SocketPath(place);
  }
  return paths;
}

bool LinuxInstanceGuard::AskRunningCopy() {
  const auto unanswered = [this](const QString& why) {
    mWhyUnanswered = why;
    return false;
  };
  mWhyUnanswered.clear();
  const QDeadlineTimer connectBy(mConnectMs);
  Closer socket{-1};
  // The holder names its socket just after it takes the lock.
  for (;;) {
    QString why;
    const QString named = CalledPath(&why);
    if (!why.isEmpty()) return unanswered(why);
    QStringList tried;
    if (!named.isEmpty()) tried << named;
    // Where a folder was removed under the holder, the path it named may
    // answer nobody while another socket of it does.
    for (const QString& path : SocketsBesideLocks())
      if (!tried.contains(path)) tried << path;
    QStringList refused;
    for (const QString& path : tried) {
      if ((socket.descriptor = Connect(path, &why)) >= 0) break;
      refused << why;
    }
    if (socket.descriptor >= 0) break;
    if (connectBy.hasExpired())
      return unanswered(named.isEmpty() ? QStringLiteral("it named no socket")
                                        : refused.join(QStringLiteral("; ")));
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(100, connectBy.remainingTime())));
  }
  const QString noAnswer = QStringLiteral("no answer within %1 s").arg(kAnswerMs / 1000.0);
  const QDeadlineTimer answerBy(kAnswerMs);
  if (!WaitFor(socket.descriptor, POLLOUT, answerBy) ||
      ::send(socket.descriptor, kRequest, std::strlen(kRequest), MSG_NOSIGNAL) !=
          ssize_t(std::strlen(kRequest)))
    return unanswered(noAnswer);
  QByteArray line;
  while (!line.contains('\n')) {
    if (line.size() > kLongestLine) return unanswered(QStringLiteral("an answer of another kind"));
    if (!WaitFor(socket.descriptor, POLLIN, answerBy)) return unanswered(noAnswer);
    char bytes[kLongestLine + 1];
    const ssize_t got = ::recv(socket.descriptor, bytes, sizeof bytes, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return unanswered(QStringLiteral("it hung up without an answer"));
    line.append(bytes, got);
  }
  line = line.left(line.indexOf('\n') + 1);
  if (line == kAnswer) return true;
  return unanswered(line == kQuittingAnswer ? QStringLiteral("it is quitting")
                                            : QStringLiteral("an answer of another kind"));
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
  mWhyUnanswered = !holder || holder == this ? QStringLiteral("no copy runs")
                   : holder->Quitting()      ? QStringLiteral("it is quitting")
                                             : QString();
  if (!mWhyUnanswered.isEmpty()) return false;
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
