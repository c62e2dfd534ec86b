#pragma once
// One running copy per user and X display. The copy that starts first holds
// a lock that the kernel lets go when the process ends, however it ends; a
// later start finds it held, asks the holder to open its menu, and leaves,
// unless the holder is quitting: then it waits for it to end and runs.

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // True when this process is (now) the one copy; false when another copy
  // holds the lock. A guard that can find no place for a lock at all says so
  // on stderr and in the log, and lets the copy run.
  virtual bool Acquire() = 0;
  // After Acquire said no: waits up to ms for the holder to end, and takes
  // its place. False when it was still there.
  virtual bool AcquireOnceFree(int ms) = 0;
  // Lets the lock go; harmless when it is not held.
  virtual void Release() = 0;
  // Asks the copy that holds the lock to open its menu. False when it did
  // not answer, or answered that it is quitting; WhyUnanswered says which.
  virtual bool AskRunningCopy() = 0;
  // Why the last AskRunningCopy had no "ok" from the holder, in a few words.
  QString WhyUnanswered() const { return mWhyUnanswered; }
  // What the holder does when a later start asks; nothing until set.
  void SetRequestHandler(std::function<void()> handler) { mHandler = std::move(handler); }
  // From the start of the quit on, a later start is told so and waits for
  // this copy to end instead of leaving.
  void SetQuitting() { mQuitting = true; }
  bool Quitting() const { return mQuitting; }

 protected:
  void Asked() {
    if (mHandler) mHandler();
  }
  QString mWhyUnanswered;

 private:
  std::function<void()> mHandler;
  bool mQuitting = false;
};

// An flock(2) on "<key>.lock" in private folders, and a Unix-domain socket
// (owner-only) on which the holder listens: a later start sends "menu\n",
// and the holder answers "ok\n", or "quitting\n" when it is on its way out.
// The holder listens beside each lock it holds and writes into each lock the
// path of the socket beside it, so a later start finds it through whichever
// lock it meets, also when the other lock's folder was removed under the
// holder. A later start that gets no answer there tries the sockets beside
// the other locks. A later start calls only the socket beside one of its
// places' locks, a socket file of its user's in an owner-only folder of its
// user's, reached through the folder as checked, and talks only to a
// listener of its user's, whatever path a lock names; it changes nothing in
// the folders it looks into. A socket's
// name is the key's, or a digest of the key where the whole path would not
// fit in a socket address; a path of any length is reached through its open
// folder. The kernel drops a lock with the last descriptor, so a copy killed
// with SIGKILL blocks nothing; its socket files are replaced by the next
// holder's.
class LinuxInstanceGuard : public InstanceGuard {
 public:
  // A folder the lock may go in, and the name of this user's copy there.
  struct Place {
    QString folder;
    QString key;
    // Made (owner-only) when it is needed and missing.
    bool make = false;
  };

  // A place is used when its folder is a folder, not a link, that this user
  // owns (made owner-only where others may use it), and a lock file can be
  // opened (made if missing) and locked there. A start locks every place it can use and is
  // refused when any of them is held: two starts meet wherever both could
  // lock, even when one of them could not use the first place. The holder
  // listens beside every lock it holds where it can, and names in a lock
  // without a socket beside it the first socket it has.
  explicit LinuxInstanceGuard(QList<Place> places);
  LinuxInstanceGuard(QString folder, QString key);
  ~LinuxInstanceGuard() override;

  // The guard of the program on the display the application shows on, for
  // the user the process runs as: ForUser with the home the user database
  // gives, /tmp and the machine's host name.
  static std::unique_ptr<LinuxInstanceGuard> ForApplication(const QString& program);
  // The lock goes in the program's folder in the state folder of home and
  // in <temporary>/<program>-<uid> (each made owner-only), named by display
  // and host: the same for every start of this user on this display,
  // whatever its environment.
  static std::unique_ptr<LinuxInstanceGuard> ForUser(const QString& program,
                                                     const QString& displayName,
                                                     const QString& home, const QString& temporary,
                                                     const QString& host);
  // A display name as a file-name part: ":0.0", "unix:0" and ":0" are one
  // server.
  static QString DisplayKey(const QString& displayName);

  bool Acquire() override;
  bool AcquireOnceFree(int ms) override;
  void Release() override;
  bool AskRunningCopy() override;
  // How long AskRunningCopy waits for a socket of the holder to take its
  // call: a holder that has just taken its locks may not listen yet.
  void SetConnectWait(int ms) { mConnectMs = ms; }
  // The user who listens on a connected socket; none when it cannot be
  // told. The kernel's record unless a test says otherwise.
  using ListenerUser = std::function<std::optional<uid_t>(int connected)>;
  void SetListenerUser(ListenerUser user);

 private:
  enum class Outcome { Held, TakenByOther, Unusable };
  // A lock held, and its place.
  struct Lock {
    qsizetype place;
    int descriptor;
  };
  // Opens and locks the place's lock file into *opened: held by this guard,
  // or by another copy, or unusable (why says why).
  Outcome TryPlace(const Place& place, int* opened, QString* why) const;
  // The path beside the lock of a place, with the file name's end.
  QString BesideLock(qsizetype place, const char* end) const;
  // The name of the socket beside the lock of a place, and its path.
  QString SocketName(qsizetype place) const;
  QString SocketPath(qsizetype place) const;
  // Where a later start calls: the path the holder wrote into the lock;
  // empty while the holder has written nothing yet. why: set when there is
  // no holder to call, or it wrote that it listens nowhere.
  QString CalledPath(QString* why) const;
  // The sockets beside the locks, the found one's first, in folders that
  // are this user's own: where the holder may listen when the path it
  // named answers nobody.
  QStringList SocketsBesideLocks() const;
  void Listen();
  // Binds a socket beside the lock of a place, its file's status in
  // *bound; why says what stood in the way.
  int Bind(qsizetype place, struct stat* bound, QString* why) const;
  // A connection to a listener of this user's at path, the socket beside
  // one of the places' locks, or -1 (why says why).
  int Connect(const QString& path, QString* why) const;
  void WriteSocketPath(const Lock& lock, const QByteArray& line);
  void Accept(QSocketNotifier* listener);
  // Reads what a later start sent on socket, into line, and answers it.
  void Answer(QSocketNotifier* socket, QByteArray& line);
  // Closes the lock files this guard holds.
  void LetLocksGo();
  QList<Place> mPlaces;
  // The locks held, in the places' order.
  QList<Lock> mLocks;
  // The lock file another copy holds, from which its socket is read, and
  // its place.
  int mFoundDescriptor = -1;
  qsizetype mFoundPlace = -1;
  // A socket listened on while the locks are held; the connections of later
  // starts are children of its notifier.
  struct Listener {
    qsizetype place;
    QString path;
    // The socket file as bound: only that one is removed at the end, not
    // one another copy made at its path after the folder was removed.
    quint64 device;
    quint64 inode;
    QSocketNotifier* notifier;
  };
  QList<Listener> mListeners;
  int mConnectMs = 2000;
  ListenerUser mListenerUser;
  bool mToldNoLock = false;
};

// For tests: copies are told apart by their key, within one process.
class SimulatedInstanceGuard : public InstanceGuard {
 public:
  explicit SimulatedInstanceGuard(QString key = QStringLiteral("simulated"));
  ~SimulatedInstanceGuard() override;

  bool Acquire() override;
  bool AcquireOnceFree(int ms) override;
  void Release() override;
  bool AskRunningCopy() override;

  bool held = false;
  int acquireCalls = 0;

 private:
  QString mKey;
};

namespace Platform {
// The simulated guard until start-up installs the real one.
InstanceGuard& instanceGuard();
void SetInstanceGuard(std::unique_ptr<InstanceGuard> guard);
}  // namespace Platform
