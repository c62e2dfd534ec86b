#pragma once
// Scripting the desktop's file manager, and the user's permission to do so:
// a script object that compiles and runs a source text, and the address of
// an application that can be asked whether this program may automate it.
//
// Scripts are made and run on the main thread. A target is made on the main
// thread and asked its permission on any one thread at a time: targets hold
// what they need and share nothing unguarded with their service.

#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <memory>

// Result codes of a permission question.
namespace AutomationStatus {
inline constexpr qint64 kAllowed = 0;
inline constexpr qint64 kNotPermitted = -1743;
inline constexpr qint64 kWouldAskUser = -1744;
inline constexpr qint64 kNotRunning = -600;
inline constexpr qint64 kPrivilegeError = -10004;
inline constexpr qint64 kTimedOut = -1712;
}  // namespace AutomationStatus

// One script of the file manager. Each step sets LastError: 0 when it
// succeeded, else the error number the step ended with (after a failed run,
// the number the script raised).
class FileManagerScript {
 public:
  virtual ~FileManagerScript() = default;
  // The source as Unicode (UTF-16) text.
  virtual void Compile(const QString& source) = 0;
  virtual void Execute() = 0;
  virtual qint64 LastError() const = 0;
  // The result of the last run as plain text: a text result exactly as the
  // script produced it, without quotes or escapes.
  virtual QString ResultText() const = 0;
};

// The address of one application for permission questions.
class AutomationTarget {
 public:
  virtual ~AutomationTarget() = default;
  virtual QString BundleIdentifier() const = 0;
  // Whether this program may send the target events of that class and ID
  // ("****" for any): an AutomationStatus code or another code of the
  // system. Only with askUserIfNeeded may the system ask the user. Raises
  // PlatformException when the question cannot be asked. Any thread.
  virtual qint64 DeterminePermission(const QString& eventClass, const QString& eventID,
                                     bool askUserIfNeeded) const = 0;
};
using AutomationTargetRef = std::shared_ptr<const AutomationTarget>;

class FileManagerAutomation {
 public:
  virtual ~FileManagerAutomation() = default;
  // False where the desktop's file manager cannot be scripted at all, so no
  // question about permission is worth asking.
  virtual bool IsAvailable() const = 0;
  virtual std::unique_ptr<FileManagerScript> NewScript() = 0;
  // Null when the system cannot address that application. May raise
  // PlatformException.
  virtual AutomationTargetRef TargetForBundleIdentifier(const QString& bundleIdentifier) = 0;
};

// Linux desktops offer no scripting of icon positions: scripts never compile
// and every permission question fails, so the desktop-icon layouts stay off.
class LinuxFileManagerAutomation : public FileManagerAutomation {
 public:
  static inline const QString kUnavailable =
      QStringLiteral("Finder automation is not available on this system");
  bool IsAvailable() const override { return false; }
  std::unique_ptr<FileManagerScript> NewScript() override;
  AutomationTargetRef TargetForBundleIdentifier(const QString& bundleIdentifier) override;
};

// Scripted by tests. Every source compiled and every permission question is
// recorded; scripts answer from a queue of scripted runs (the default run
// succeeds with an empty result) and permission questions with the status
// scripted for silent and for consent questions. Permission answers can be
// held back until the test releases them, so a question stays pending.
class SimulatedFileManagerAutomation : public FileManagerAutomation {
 public:
  struct ScriptRun {
    qint64 compileError = 0;
    qint64 executeError = 0;
    QString result;
  };
  struct PermissionQuestion {
    QString bundleIdentifier;
    QString eventClass;
    QString eventID;
    bool askUserIfNeeded = false;
  };

  SimulatedFileManagerAutomation();
  ~SimulatedFileManagerAutomation() override;

  bool IsAvailable() const override { return available; }
  std::unique_ptr<FileManagerScript> NewScript() override;
  AutomationTargetRef TargetForBundleIdentifier(const QString& bundleIdentifier) override;

  // --- Scripts (main thread) --------------------------------------------
  void QueueScriptRun(ScriptRun run) { mScriptRuns.append(std::move(run)); }
  // Every source compiled so far, in order.
  const QStringList& Sources() const { return mSources; }
  void ClearSources() { mSources.clear(); }

  // Whether the simulated file manager can be scripted at all.
  bool available = true;

  // --- Targets (main thread) --------------------------------------------
  // No address for any application.
  bool noTarget = false;
  // Making a target raises with this text when it is not empty.
  QString targetFailure;

  // --- Permission (any thread) ------------------------------------------
  void SetPermissionAnswer(bool askUserIfNeeded, qint64 status);
  // Questions with askUserIfNeeded raise with this text when it is not empty.
  void SetPermissionFailure(bool askUserIfNeeded, const QString& failure);
  QList<PermissionQuestion> PermissionQuestions() const;
  // While held, a question waits for its answer until ReleasePermissionAnswers.
  void HoldPermissionAnswers();
  void ReleasePermissionAnswers();
  // Waits until `count` questions have been asked in all; false when they
  // have not after `timeoutMs`. Workers ask on their own threads.
  bool WaitForPermissionQuestions(qsizetype count, int timeoutMs = 5000) const;

 private:
  class Script;
  class Target;
  struct Permissions {
    mutable QMutex mutex;
    QWaitCondition released;
    mutable QWaitCondition asked;
    bool held = false;
    qint64 answers[2] = {AutomationStatus::kAllowed, AutomationStatus::kAllowed};
    QString failures[2];
    QList<PermissionQuestion> questions;
  };

  QList<ScriptRun> mScriptRuns;
  QStringList mSources;
  // Shared with the targets, which may outlive the service on a worker.
  std::shared_ptr<Permissions> mPermissions;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
FileManagerAutomation& fileManagerAutomation();
void SetFileManagerAutomation(std::unique_ptr<FileManagerAutomation> service);
}  // namespace Platform
