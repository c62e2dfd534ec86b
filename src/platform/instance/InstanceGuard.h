#pragma once
// One running copy per user and X display. The copy that starts first holds
// a lock that the kernel lets go when the process ends, however it ends; a
// later start finds it held, asks the holder to open its menu, and leaves.

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // True when this process is (now) the one copy; false when another copy
  // holds the lock. A guard that cannot work at all (no private runtime
  // folder) lets the copy run.
  virtual bool Acquire() = 0;
  // Lets the lock go; harmless when it is not held.
  virtual void Release() = 0;
  // Asks the copy that holds the lock to open its menu. False when it did
  // not answer.
  virtual bool AskRunningCopy() = 0;
  // What the holder does when a later start asks; nothing until set.
  void SetRequestHandler(std::function<void()> handler) { mHandler = std::move(handler); }

 protected:
  void Asked() {
    if (mHandler) mHandler();
  }

 private:
  std::function<void()> mHandler;
};

// An flock(2) on "<key>.lock" in the user's private runtime folder, and a
// local socket "<key>.socket" beside it on which the holder listens. The
// kernel drops the lock with the last descriptor, so a copy killed with
// SIGKILL blocks nothing; its socket file is removed by the next holder.
class LinuxInstanceGuard : public InstanceGuard {
 public:
  // folder: a folder only the user can enter; key: the name of this user's
  // copy on this display.
  LinuxInstanceGuard(QString folder, QString key);
  ~LinuxInstanceGuard() override;

  // The guard of the program on the display the application shows on, in
  // $XDG_RUNTIME_DIR (or Qt's private fall-back folder).
  static std::unique_ptr<LinuxInstanceGuard> ForApplication(const QString& program);
  // A display name as a file-name part: ":0.0" and ":0" are one server.
  static QString DisplayKey(const QString& displayName);

  bool Acquire() override;
  void Release() override;
  bool AskRunningCopy() override;

  QString LockPath() const;
  QString SocketPath() const;

 private:
  void Listen();
  QString mFolder;
  QString mKey;
  int mDescriptor = -1;
  QLocalServer* mServer = nullptr;
};

// For tests: copies are told apart by their key, within one process.
class SimulatedInstanceGuard : public InstanceGuard {
 public:
  explicit SimulatedInstanceGuard(QString key = QStringLiteral("simulated"));
  ~SimulatedInstanceGuard() override;

  bool Acquire() override;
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
