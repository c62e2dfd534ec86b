#pragma once
// Base class of the maker's worker threads: status fields for the owner, a
// pause gate the worker closes behind itself and the owner opens again, and a
// throttle that keeps user-interface pauses to about four a second.
//
// The hand-over needs no lock of the caller's: the worker writes its fields
// before it pauses, the owner reads them and writes PauseReasonFinished only
// while the worker is paused, and the gate orders the two.

#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;

// Thrown inside the worker to end its body when the thread is stopped; the
// base catches it. Bodies must let it pass.
class ThreadEndException {};

// Where a failure that ends a worker's body goes, on the main thread. The
// start-up installs the application's crash path; until then the failure is
// only kept (RunFailure).
using UnhandledThreadFailure = std::function<void(const std::exception_ptr&)>;
UnhandledThreadFailure& unhandledThreadFailure();
void ResetUnhandledThreadFailure();

class ThreadTQR {
 public:
  enum class ThreadStates { Running = 0, Waiting = 1, Paused = 2, Sleeping = 3, NotRunning = 4 };
  enum class OwnerTickResult { Waiting, Handled, Ended };

  ThreadTQR();
  // The owner stops and waits for the worker before the subclass is destroyed
  // (StopAndWait); this only makes sure no thread outlives the object.
  virtual ~ThreadTQR();
  ThreadTQR(const ThreadTQR&) = delete;
  ThreadTQR& operator=(const ThreadTQR&) = delete;

  // The thread's own operations.
  // Runs the body on a new thread; throws UnsupportedOperationException while it runs.
  void Start();
  // Worker only: blocks until the owner resumes or stops the thread.
  void Pause();
  // Worker only: blocks for ms, or until resumed or stopped.
  void Sleep(qint64 ms);
  // Opens the gate of a paused or sleeping worker; otherwise does nothing.
  void Resume();
  // Ends the worker at its next pause, sleep or stop check; a paused or
  // sleeping worker ends at once. From the worker itself it ends the body.
  void Stop();
  ThreadStates ThreadState() const;

  // Owner side: true once the worker has paused (and waits for the owner) or
  // ended, false when the deadline passed first.
  bool WaitForPauseOrEnd(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
  bool StopAndWait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
  // One tick of the owner's protocol: a worker paused for a reason not yet
  // handled gets handle(reason), PauseReasonFinished and a resume (Handled);
  // an ended worker gives Ended; anything else Waiting.
  OwnerTickResult OwnerTick(const std::function<void(qint64 reason)>& handle);
  // What the last body raised, if it failed.
  std::exception_ptr RunFailure() const;

  virtual void RequestGUIUpdate(bool force);
  virtual void PauseForReason(qint64 reason);
  virtual bool Time2UpdateGUI();

  bool WantsToCloseWindow = false;
  std::atomic<bool> AskedToStop{false};
  QString LastMajorStatus;
  qint64 ProgressMaximum = 0;
  qint64 ProgressValue = 0;
  QString LastMinorStatus;
  qint64 PauseReason = 0;
  bool PauseReasonFinished = false;
  double GUILastUpdateMicroseconds = 0;
  std::atomic<bool> Finished{false};
  std::atomic<bool> Fresh{true};  // until the body starts
  bool HadErrors = false;
  QString ErrorMessage;
  bool GUIUpdatePending = false;

  static constexpr double kGUIUpdateIntervalMicroseconds = 250000.0;

 protected:
  // The worker's body.
  virtual void Run() {}
  // For long bodies: true once the owner has asked the thread to stop.
  bool StopRequested() const;

 private:
  void RunHandler();
  bool OnWorker() const;
  // Callers hold mMutex.
  void BlockAt(ThreadStates state, QDeadlineTimer deadline);

  std::unique_ptr<QThread> mThread;
  mutable QMutex mMutex;
  QWaitCondition mGate;
  QWaitCondition mStateChanged;
  ThreadStates mState = ThreadStates::NotRunning;
  bool mResumeRequested = false;
  bool mStopRequested = false;
  bool mThrottleStarted = false;
  std::exception_ptr mFailure;
};
