#pragma once
// One running copy per user and X display. The copy that starts first holds
// a lock that the kernel lets go when the process ends, however it ends; a
// later start finds it held, asks the holder to open its menu, and leaves,
// unless the holder is quitting: then it waits for it to end and runs.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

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
  // not answer, or answered that it is quitting.
  virtual bool AskRunningCopy() = 0;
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

 private:
  std::function<void()> mHandler;
  bool mQuitting = false;
};

// An flock(2) on "<key>.lock" in a private folder, and a Unix-domain socket
// "<key>.socket" (owner-only) beside it on which the holder listens: a later
// start sends "menu\n", and the holder answers "ok\n", or "quitting\n" when
// it is on its way out. The kernel drops the lock with the last descriptor,
// so a copy killed with SIGKILL blocks nothing; its socket file is removed by
// the next holder.
class LinuxInstanceGuard : public InstanceGuard {
 public:
  // A folder the lock may go in, and the name of this user's copy there.
  struct Place {
    QString folder;
    QString key;
    // Made (owner-only) when it is needed and missing.
    bool make = false;
  };

  // places: first choice first. A place is used when its folder is a folder,
  // not a link, that this user owns and no other may write in, and a lock
  // file can be made and locked there.
  explicit LinuxInstanceGuard(QList<Place> places);
  LinuxInstanceGuard(QString folder, QString key);
  ~LinuxInstanceGuard() override;

  // The guard of the program on the display the application shows on: in
  // $XDG_RUNTIME_DIR (or Qt's private fall-back folder), else in a folder
  // of the program's own under $XDG_STATE_HOME (~/.local/state), made
  // owner-only, and named with the host too, as a home may be shared.
  static std::unique_ptr<LinuxInstanceGuard> ForApplication(const QString& program);
  // A display name as a file-name part: ":0.0" and ":0" are one server.
  static QString DisplayKey(const QString& displayName);

  bool Acquire() override;
  bool AcquireOnceFree(int ms) override;
  void Release() override;
  bool AskRunningCopy() override;

  // Of the place in use: where the lock was taken or found held, else the
  // first.
  QString LockPath() const;
  QString SocketPath() const;

 private:
  enum class Outcome { Held, TakenByOther, Unusable };
  Outcome TryPlace(const Place& place, QString* why);
  void Listen();
  void Accept();
  // Reads what a later start sent on socket, into line, and answers it.
  void Answer(QSocketNotifier* socket, QByteArray& line);
  QList<Place> mPlaces;
  qsizetype mInUse = 0;
  int mDescriptor = -1;
  // The listening socket while the lock is held; the connections of later
  // starts are its children.
  QSocketNotifier* mListener = nullptr;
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
