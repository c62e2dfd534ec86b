#include "base/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace Scheduler {

bool CallKey::operator==(const CallKey& other) const {
  return owner == other.owner && std::strcmp(name, other.name) == 0;
}

namespace {

class SystemClock : public Clock {
 public:
  SystemClock() { mElapsed.start(); }
  qint64 NowMs() const override { return mElapsed.elapsed(); }
  QDateTime CurrentDateTime() const override { return QDateTime::currentDateTime(); }

 private:
  QElapsedTimer mElapsed;
};

struct Entry {
  CallKey key;
  std::function<void()> fn;
};

// Due time and sequence number order the entries; equal due times run in the
// order they were scheduled.
using Queue = std::map<std::pair<qint64, quint64>, Entry>;

struct State {
  std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
  ManualClock* manual = nullptr;
  Queue queue;
  quint64 sequence = 0;
  QPointer<QTimer> wake;
};

// Never destroyed: an owner released at the program's exit (a connection held
// by a static, say) still cancels its entries safely.
State& S() {
  static State* state = new State;
  return *state;
}

void RunDue(qint64 now);

void ArmWakeTimer() {
  State& s = S();
  if (s.manual) return;
  if (!QCoreApplication::instance()) return;
  if (!s.wake) {
    s.wake = new QTimer(QCoreApplication::instance());
    s.wake->setSingleShot(true);
    s.wake->setTimerType(Qt::PreciseTimer);
    QObject::connect(s.wake, &QTimer::timeout, [] { RunDue(S().clock->NowMs()); });
  }
  if (s.queue.empty()) {
    s.wake->stop();
    return;
  }
  qint64 wait = s.queue.begin()->first.first - s.clock->NowMs();
  s.wake->start(static_cast<int>(std::clamp<qint64>(wait, 0, 24LL * 3600 * 1000)));
}

// Runs every entry due at or before now, earliest first. An entry scheduled by
// a callback with zero delay runs in the same pass only if it is due.
void RunDue(qint64 now) {
  State& s = S();
  while (!s.queue.empty() && s.queue.begin()->first.first <= now) {
    auto node = s.queue.extract(s.queue.begin());
    node.mapped().fn();
  }
  ArmWakeTimer();
}

}  // namespace

ManualClock::ManualClock(QDateTime start) : mStart(std::move(start)) {}

void AdvanceTo(ManualClock& clock, qint64 target) {
  State& s = S();
  while (!s.queue.empty() && s.queue.begin()->first.first <= target) {
    clock.mNow = std::max(clock.mNow, s.queue.begin()->first.first);
    auto node = s.queue.extract(s.queue.begin());
    node.mapped().fn();
  }
  clock.mNow = std::max(clock.mNow, target);
}

void ManualClock::Advance(qint64 ms) { AdvanceTo(*this, mNow + ms); }

Clock& CurrentClock() { return *S().clock; }

qint64 MonotonicNowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ManualClock& UseManualClock(QDateTime start) {
  State& s = S();
  s.queue.clear();
  auto manual = std::make_unique<ManualClock>(std::move(start));
  s.manual = manual.get();
  s.clock = std::move(manual);
  if (s.wake) s.wake->stop();
  return *s.manual;
}

void UseSystemClock() {
  State& s = S();
  s.queue.clear();
  s.manual = nullptr;
  s.clock = std::make_unique<SystemClock>();
  ArmWakeTimer();
}

void CallLater(qint64 ms, CallKey key, std::function<void()> fn) {
  State& s = S();
  qint64 due = s.clock->NowMs() + std::max<qint64>(ms, 0);
  s.queue.emplace(std::make_pair(due, s.sequence++), Entry{key, std::move(fn)});
  ArmWakeTimer();
}

void CancelCallLater(CallKey key) {
  State& s = S();
  std::erase_if(s.queue, [&](const auto& item) { return item.second.key == key; });
  ArmWakeTimer();
}

bool IsCallPending(CallKey key) {
  for (const auto& item : S().queue)
    if (item.second.key == key) return true;
  return false;
}

void CancelCallsFor(const void* owner) {
  State& s = S();
  std::erase_if(s.queue, [&](const auto& item) { return item.second.key.owner == owner; });
  ArmWakeTimer();
}

CoalescedCall::CoalescedCall(CallKey key, Timing timing, std::function<void()> action)
    : mKey(key), mTiming(timing), mAction(std::move(action)) {}

CoalescedCall::~CoalescedCall() { CancelCallLater(mKey); }

void CoalescedCall::Request() {
  const qint64 now = S().clock->NowMs();
  if (!IsCallPending(mKey)) mFirstMs = now;
  qint64 due =
      std::min(now + mTiming.quietMs, mFirstMs + std::max(mTiming.longestMs, mTiming.quietMs));
  // A run remembered from another clock says nothing about this one.
  if (mLastRunMs && *mLastRunMs <= now) due = std::max(due, *mLastRunMs + mTiming.gapMs);
  CancelCallLater(mKey);
  CallLater(due - now, mKey, [this] {
    mLastRunMs = S().clock->NowMs();
    mAction();
  });
}

void CoalescedCall::Cancel() {
  CancelCallLater(mKey);
  mLastRunMs.reset();
}

bool CoalescedCall::IsPending() const { return IsCallPending(mKey); }

// Each timer schedules itself under its own address; the generation number
// makes a fire that was overtaken by Reset or a mode change a no-op.
static constexpr const char* kTimerFire = "Timer.Fire";

Timer::Timer() = default;

Timer::~Timer() { CancelCallLater({this, kTimerFire}); }

void Timer::SetPeriod(qint64 ms) { mPeriod = std::max<qint64>(ms, 0); }

void Timer::SetRunMode(Mode mode) {
  mMode = mode;
  Schedule();
}

void Timer::Reset() {
  if (mMode != Mode::Off) Schedule();
}

bool Timer::IsScheduled() const { return IsCallPending({this, kTimerFire}); }

void Timer::Schedule() {
  CancelCallLater({this, kTimerFire});
  ++mGeneration;
  if (mMode == Mode::Off) return;
  quint64 generation = mGeneration;
  CallLater(mPeriod, {this, kTimerFire}, [this, generation] {
    if (generation == mGeneration) Fire();
  });
}

void Timer::Fire() {
  if (mMode == Mode::Single) {
    mMode = Mode::Off;
  } else if (mMode == Mode::Multiple) {
    Schedule();
  }
  Action();
}

void Timer::Action() {
  if (mAction) mAction();
}

}  // namespace Scheduler
