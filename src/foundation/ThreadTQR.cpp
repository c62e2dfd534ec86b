/*
 * Runs a body on its own thread and lets it wait at a gate until its owner answers. Both sides
 * meet in one mutex-guarded state with a resume and a stop flag: BlockAt parks the worker on
 * mGate, and mStateChanged wakes owners waiting for it to pause or end. PauseForReason posts a
 * reason and pauses; OwnerTick handles that reason and resumes. A stop travels as a
 * ThreadEndException, thrown in the worker and caught in RunHandler.
 */
#include "foundation/ThreadTQR.h"

#include <QCoreApplication>
#include <QThread>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"

UnhandledThreadFailure& unhandledThreadFailure() {
  static UnhandledThreadFailure handler = [](const std::exception_ptr&) {};
  return handler;
}

void ResetUnhandledThreadFailure() {
  unhandledThreadFailure() = [](const std::exception_ptr&) {};
}

// Out of line: the thread member needs the full QThread type.
ThreadTQR::ThreadTQR() = default;

ThreadTQR::~ThreadTQR() { StopAndWait(); }

void ThreadTQR::Start() {
  {
    QMutexLocker lock(&mMutex);
    if (mState != ThreadStates::NotRunning)
      throw UnsupportedOperationException(QStringLiteral("The thread is already running."));
    mState = ThreadStates::Running;
    mResumeRequested = false;
    mStopRequested = false;
  }
  // The previous run reports NotRunning shortly before its QThread has really ended, and
  // destroying a QThread that still runs aborts the process.
  if (mThread) mThread->wait();
  mThread.reset(QThread::create([this] { RunHandler(); }));
  mThread->start();
}

void ThreadTQR::RunHandler() {
  Fresh = false;
  try {
    Run();
    Finished = true;
  } catch (const ThreadEndException&) {
    // Stopped by its owner: an orderly end, but not a finished one.
  } catch (...) {
    // A failure of the body goes where every unhandled failure goes, on the
    // main thread; letting it leave the thread would end the process.
    std::exception_ptr failure = std::current_exception();
    {
      // Stored before the state turns NotRunning, so an owner that sees the end also finds the
      // failure.
      QMutexLocker lock(&mMutex);
      mFailure = failure;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [failure] { unhandledThreadFailure()(failure); }, Qt::QueuedConnection);
  }
  QMutexLocker lock(&mMutex);
  mState = ThreadStates::NotRunning;
  mStateChanged.wakeAll();
}

bool ThreadTQR::OnWorker() const { return mThread && QThread::currentThread() == mThread.get(); }

void ThreadTQR::BlockAt(ThreadStates state, QDeadlineTimer deadline) {
  // A stop asked for while the body was busy takes effect here, before the worker blocks.
  if (mStopRequested) throw ThreadEndException();
  mState = state;
  mResumeRequested = false;
  mStateChanged.wakeAll();
  // The wait releases the mutex while blocked and may wake without cause, hence the loop. A passed
  // deadline breaks out, which is how a sleep ends normally.
  while (!mResumeRequested && !mStopRequested) {
    if (!mGate.wait(&mMutex, deadline)) break;
  }
  mResumeRequested = false;
  mState = ThreadStates::Running;
  mStateChanged.wakeAll();
  if (mStopRequested) throw ThreadEndException();
}

void ThreadTQR::Pause() {
  if (!OnWorker())
    throw UnsupportedOperationException(QStringLiteral("Only the thread itself can pause."));
  QMutexLocker lock(&mMutex);
  BlockAt(ThreadStates::Paused, QDeadlineTimer(QDeadlineTimer::Forever));
}

void ThreadTQR::Sleep(qint64 ms) {
  if (!OnWorker())
    throw UnsupportedOperationException(QStringLiteral("Only the thread itself can sleep."));
  QMutexLocker lock(&mMutex);
  BlockAt(ThreadStates::Sleeping, QDeadlineTimer(ms));
}

void ThreadTQR::Resume() {
  QMutexLocker lock(&mMutex);
  if (mState != ThreadStates::Paused && mState != ThreadStates::Sleeping) return;
  // The state stays Paused or Sleeping until the worker wakes, so this flag marks the pause as
  // already answered.
  mResumeRequested = true;
  mGate.wakeAll();
}

void ThreadTQR::Stop() {
  if (OnWorker()) {
    {
      QMutexLocker lock(&mMutex);
      mStopRequested = true;
    }
    throw ThreadEndException();
  }
  QMutexLocker lock(&mMutex);
  if (mState == ThreadStates::NotRunning) return;
  mStopRequested = true;
  mGate.wakeAll();
}

bool ThreadTQR::StopRequested() const {
  QMutexLocker lock(&mMutex);
  return mStopRequested;
}

ThreadTQR::ThreadStates ThreadTQR::ThreadState() const {
  QMutexLocker lock(&mMutex);
  return mState;
}

bool ThreadTQR::WaitForPauseOrEnd(QDeadlineTimer deadline) {
  QMutexLocker lock(&mMutex);
  for (;;) {
    // Without the two flags, an owner calling right after Resume would take the old pause for a
    // new one.
    const bool waitingForOwner =
        (mState == ThreadStates::Paused || mState == ThreadStates::Sleeping) && !mResumeRequested &&
        !mStopRequested;
    if (waitingForOwner || mState == ThreadStates::NotRunning) return true;
    if (!mStateChanged.wait(&mMutex, deadline)) return false;
  }
}

bool ThreadTQR::StopAndWait(QDeadlineTimer deadline) {
  if (OnWorker()) return false;
  Stop();
  // Waits for the QThread itself, since NotRunning is set while RunHandler is still returning.
  return !mThread || mThread->wait(deadline);
}

ThreadTQR::OwnerTickResult ThreadTQR::OwnerTick(const std::function<void(qint64)>& handle) {
  qint64 reason = 0;
  {
    QMutexLocker lock(&mMutex);
    if (mState == ThreadStates::NotRunning) return OwnerTickResult::Ended;
    // Reason and flag are read together while the worker cannot change them.
    if (mState != ThreadStates::Paused || mResumeRequested || PauseReasonFinished)
      return OwnerTickResult::Waiting;
    reason = PauseReason;
  }
  // Called without the lock: the mutex is not recursive, so a handler calling ThreadState or Stop
  // would otherwise deadlock.
  if (handle) handle(reason);
  {
    QMutexLocker lock(&mMutex);
    PauseReasonFinished = true;
  }
  // Comes after the flag is set, so the worker wakes to a finished reason.
  Resume();
  return OwnerTickResult::Handled;
}

std::exception_ptr ThreadTQR::RunFailure() const {
  QMutexLocker lock(&mMutex);
  return mFailure;
}

void ThreadTQR::RequestGUIUpdate(bool force) {
  GUIUpdatePending = true;
  if (!force && !Time2UpdateGUI()) return;
  // Taken before the pause, so the time the owner spends handling it counts towards the interval.
  GUILastUpdateMicroseconds = double(Scheduler::CurrentClock().NowMs()) * 1000.0;
  mThrottleStarted = true;
  PauseForReason(-1);
}

bool ThreadTQR::Time2UpdateGUI() {
  const double last = GUILastUpdateMicroseconds;
  // With the last update at 1000 ms, a request at 1250 ms is still refused and one at 1251 ms
  // passes.
  const double now = double(Scheduler::CurrentClock().NowMs()) * 1000.0;
  // Our clock may start near zero, so the first request is let through
  // explicitly rather than by a large clock value.
  return !mThrottleStarted || now > last + kGUIUpdateIntervalMicroseconds;
}

void ThreadTQR::PauseForReason(qint64 reason) {
  // A pause from anywhere but the running worker's own body would block the
  // caller instead of the worker.
  if (ThreadState() != ThreadStates::Running || !OnWorker()) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("ThreadTQR: Tried to pause already paused thread."));
    throw UnsupportedOperationException();
  }
  CoreBasicUI::DebugLogTQR(QStringLiteral("Pause thread for reason: ") + QString::number(reason));
  {
    // Both fields are set before the state becomes Paused, so OwnerTick never pairs this pause
    // with an older reason. The lock ends with the block because Pause takes it again.
    QMutexLocker lock(&mMutex);
    PauseReason = reason;
    PauseReasonFinished = false;
  }
  Pause();
}
