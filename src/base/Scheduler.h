#pragma once
// One scheduler for every timer and call-later of the program, on a clock that
// tests replace: they advance time instead of sleeping.
//
// All calls are made on the main thread. Callbacks run from the event loop
// (real clock) or from ManualClock::Advance (tests), never re-entrantly inside
// the call that scheduled them.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace Scheduler {

// Identifies a pending call so that it can be cancelled: the object it acts on
// and the name of the action, like a method address.
struct CallKey {
  const void* owner = nullptr;
  const char* name = "";
  bool operator==(const CallKey& other) const;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds.
  virtual qint64 NowMs() const = 0;
  // Wall-clock date and time, local zone.
  virtual QDateTime CurrentDateTime() const = 0;
};

// The clock of tests. Advance moves time forward and runs every entry that
// falls due, in order of due time, with the clock standing at that time.
class ManualClock : public Clock {
 public:
  explicit ManualClock(QDateTime start);
  qint64 NowMs() const override { return mNow; }
  QDateTime CurrentDateTime() const override { return mStart.addMSecs(mNow); }
  void Advance(qint64 ms);

 private:
  friend void AdvanceTo(ManualClock&, qint64);
  QDateTime mStart;
  qint64 mNow = 0;
};

Clock& CurrentClock();
// CLOCK_MONOTONIC in milliseconds: the clock every process of the machine
// reads alike, for a deadline told to another process. Tests do not replace
// it.
qint64 MonotonicNowMs();
// Replaces the clock with a manual one for the rest of the test and drops every
// pending entry. Returns it for advancing.
ManualClock& UseManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
// Back to the system clock; pending entries are dropped.
void UseSystemClock();

// Runs fn once after ms milliseconds. Several calls with one key are all kept.
void CallLater(qint64 ms, CallKey key, std::function<void()> fn);
// Cancels every pending call with this key.
void CancelCallLater(CallKey key);
bool IsCallPending(CallKey key);
// Cancels every pending call whose key has this owner.
void CancelCallsFor(const void* owner);

// One action for a stream of requests: it runs quietMs after the latest
// request, but no later than longestMs after the earliest one it answers,
// and never sooner than gapMs after its previous run. A request made while
// the action runs is answered by another run. A clock change drops what is
// pending, as for any call-later.
class CoalescedCall {
 public:
  struct Timing {
    qint64 quietMs = 0;
    qint64 longestMs = 0;
    qint64 gapMs = 0;
  };
  CoalescedCall(CallKey key, Timing timing, std::function<void()> action);
  ~CoalescedCall();
  CoalescedCall(const CoalescedCall&) = delete;
  CoalescedCall& operator=(const CoalescedCall&) = delete;

  void Request();
  // Drops the pending run and forgets the previous one.
  void Cancel();
  bool IsPending() const;

 private:
  CallKey mKey;
  Timing mTiming;
  std::function<void()> mAction;
  qint64 mFirstMs = 0;
  std::optional<qint64> mLastRunMs;
};

// A timer in the framework's manner: a mode, a period and an action.
class Timer {
 public:
  enum class Mode { Off, Single, Multiple };
  Timer();
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetPeriod(qint64 ms);
  qint64 Period() const { return mPeriod; }
  // Setting a mode other than Off (re)starts the countdown from the full period.
  void SetRunMode(Mode mode);
  Mode RunMode() const { return mMode; }
  // Starts the countdown again from the full period without changing the mode;
  // an Off timer stays off.
  void Reset();
  void SetAction(std::function<void()> action) { mAction = std::move(action); }
  bool IsScheduled() const;

 protected:
  virtual void Action();

 private:
  void Schedule();
  void Fire();
  qint64 mPeriod = 1000;
  Mode mMode = Mode::Off;
  std::function<void()> mAction;
  quint64 mGeneration = 0;
};

}  // namespace Scheduler
