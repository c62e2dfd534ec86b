/*
 * Provides a file manager backend that refuses all scripting, and a simulated one that plays back
 * prepared answers. A simulated script takes its outcome from the service's queue when it compiles
 * and reports it when it executes. A simulated target works on a mutex-guarded block it shares
 * with the service, so one thread can ask for permission while another holds, sets or releases the
 * answers.
 */
#include "platform/automation/FileManagerAutomation.h"

#include <QMutexLocker>

#include "base/RuntimeException.h"
#include "platform/ServiceSlot.h"

namespace {

// A script that never compiles: there is nothing to run it.
class UnavailableScript : public FileManagerScript {
 public:
  void Compile(const QString&) override { mLastError = -1; }
  void Execute() override { mLastError = -1; }
  qint64 LastError() const override { return mLastError; }
  QString ResultText() const override { return {}; }

 private:
  // Zero until the first step, so a fresh script shows no error before it is compiled.
  qint64 mLastError = 0;
};

class UnavailableTarget : public AutomationTarget {
 public:
  explicit UnavailableTarget(QString bundleIdentifier)
      : mBundleIdentifier(std::move(bundleIdentifier)) {}
  QString BundleIdentifier() const override { return mBundleIdentifier; }
  qint64 DeterminePermission(const QString&, const QString&, bool) const override {
    // Raised instead of returned, so that -1 is not taken for a status the system answered with.
    throw PlatformException(LinuxFileManagerAutomation::kUnavailable, -1);
  }

 private:
  QString mBundleIdentifier;
};

}  // namespace

std::unique_ptr<FileManagerScript> LinuxFileManagerAutomation::NewScript() {
  return std::make_unique<UnavailableScript>();
}

AutomationTargetRef LinuxFileManagerAutomation::TargetForBundleIdentifier(
    const QString& bundleIdentifier) {
  // Never null: the failure comes only when the target is asked for its permission.
  return std::make_shared<UnavailableTarget>(bundleIdentifier);
}

// ---- Simulated

class SimulatedFileManagerAutomation::Script : public FileManagerScript {
 public:
  explicit Script(SimulatedFileManagerAutomation& owner) : mOwner(owner) {}
  void Compile(const QString& source) override {
    mOwner.mSources.append(source);
    // Each compile uses up one queued run, even one whose compile error is set; with an empty
    // queue the default run applies.
    mRun = mOwner.mScriptRuns.isEmpty() ? ScriptRun{} : mOwner.mScriptRuns.takeFirst();
    mLastError = mRun.compileError;
    mCompiled = mLastError == 0;
  }
  void Execute() override {
    // Running after a failed compile replaces the compile error with -1, so read LastError between
    // the two steps.
    if (!mCompiled) {
      mLastError = -1;
      return;
    }
    mLastError = mRun.executeError;
    mResult = mLastError == 0 ? mRun.result : QString();
  }
  qint64 LastError() const override { return mLastError; }
  QString ResultText() const override { return mResult; }

 private:
  // A plain reference, unlike the targets' shared block: Compile must not be called once the
  // service is gone.
  SimulatedFileManagerAutomation& mOwner;
  ScriptRun mRun;
  bool mCompiled = false;
  qint64 mLastError = 0;
  QString mResult;
};

class SimulatedFileManagerAutomation::Target : public AutomationTarget {
 public:
  Target(QString bundleIdentifier, std::shared_ptr<Permissions> permissions)
      : mBundleIdentifier(std::move(bundleIdentifier)), mPermissions(std::move(permissions)) {}
  QString BundleIdentifier() const override { return mBundleIdentifier; }
  qint64 DeterminePermission(const QString& eventClass, const QString& eventID,
                             bool askUserIfNeeded) const override {
    Permissions& p = *mPermissions;
    QMutexLocker lock(&p.mutex);
    p.questions.append({mBundleIdentifier, eventClass, eventID, askUserIfNeeded});
    // Recorded and announced before the wait below, so WaitForPermissionQuestions also counts
    // questions that are still held.
    p.asked.wakeAll();
    while (p.held) p.released.wait(&p.mutex);
    // Chosen after the wait, so an answer set during the hold still counts: hold, ask with
    // consent, set -1743 for consent questions, release, and the question returns -1743. A failure
    // text wins over the status.
    const int kind = askUserIfNeeded ? 1 : 0;
    if (!p.failures[kind].isEmpty()) throw PlatformException(p.failures[kind], -1);
    return p.answers[kind];
  }

 private:
  QString mBundleIdentifier;
  // Keeps the mutex and wait conditions alive for a question that is still waking up after the
  // service's destructor released it.
  std::shared_ptr<Permissions> mPermissions;
};

SimulatedFileManagerAutomation::SimulatedFileManagerAutomation()
    : mPermissions(std::make_shared<Permissions>()) {}

SimulatedFileManagerAutomation::~SimulatedFileManagerAutomation() {
  // A question still waiting must not wait for a service that is gone.
  ReleasePermissionAnswers();
}

std::unique_ptr<FileManagerScript> SimulatedFileManagerAutomation::NewScript() {
  return std::make_unique<Script>(*this);
}

AutomationTargetRef SimulatedFileManagerAutomation::TargetForBundleIdentifier(
    const QString& bundleIdentifier) {
  // The failure text is checked first, so it wins when noTarget is set as well.
  if (!targetFailure.isEmpty()) throw PlatformException(targetFailure, -1);
  if (noTarget) return nullptr;
  return std::make_shared<Target>(bundleIdentifier, mPermissions);
}

void SimulatedFileManagerAutomation::SetPermissionAnswer(bool askUserIfNeeded, qint64 status) {
  QMutexLocker lock(&mPermissions->mutex);
  mPermissions->answers[askUserIfNeeded ? 1 : 0] = status;
}

void SimulatedFileManagerAutomation::SetPermissionFailure(bool askUserIfNeeded,
                                                          const QString& failure) {
  QMutexLocker lock(&mPermissions->mutex);
  mPermissions->failures[askUserIfNeeded ? 1 : 0] = failure;
}

QList<SimulatedFileManagerAutomation::PermissionQuestion>
SimulatedFileManagerAutomation::PermissionQuestions() const {
  QMutexLocker lock(&mPermissions->mutex);
  // Copied under the lock, as workers may be appending to the list.
  return mPermissions->questions;
}

void SimulatedFileManagerAutomation::HoldPermissionAnswers() {
  QMutexLocker lock(&mPermissions->mutex);
  mPermissions->held = true;
}

void SimulatedFileManagerAutomation::ReleasePermissionAnswers() {
  QMutexLocker lock(&mPermissions->mutex);
  mPermissions->held = false;
  // Wakes all waiters, since several targets may be held at once; each rechecks the flag cleared
  // above under the same mutex.
  mPermissions->released.wakeAll();
}

bool SimulatedFileManagerAutomation::WaitForPermissionQuestions(qsizetype count,
                                                                int timeoutMs) const {
  QMutexLocker lock(&mPermissions->mutex);
  // One deadline for the whole loop: when waiting for two questions, the first one's wake-up does
  // not restart the timeout.
  QDeadlineTimer deadline(timeoutMs);
  while (mPermissions->questions.size() < count)
    if (!mPermissions->asked.wait(&mPermissions->mutex, deadline)) break;
  return mPermissions->questions.size() >= count;
}

namespace Platform {
FileManagerAutomation& fileManagerAutomation() {
  return *ServiceSlot<FileManagerAutomation, SimulatedFileManagerAutomation>();
}
void SetFileManagerAutomation(std::unique_ptr<FileManagerAutomation> service) {
  ServiceSlot<FileManagerAutomation, SimulatedFileManagerAutomation>() = std::move(service);
}
}  // namespace Platform
