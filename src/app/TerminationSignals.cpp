#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>

#include "base/RuntimeException.h"

namespace {
// The event loop's pipe and the watchdog's.
int gPipe[2] = {-1, -1};
int gWatch[2] = {-1, -1};
constexpr auto& kSignals = TerminationSignals::kHandled;
constexpr int kSignalCount = int(kSignals.size());
struct sigaction gPrevious[kSignalCount];
// Written to the watchdog's pipe when the orderly quit is over.
constexpr unsigned char kStop = 0;

// Async-signal-safe: two writes, errno kept for the interrupted code.
void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] ssize_t written = ::write(gPipe[1], &byte, 1);
  written = ::write(gWatch[1], &byte, 1);
  errno = savedErrno;
}

void ClosePipes() {
  for (int* pipe : {gPipe, gWatch})
    for (int i = 0; i < 2; ++i) {
      if (pipe[i] >= 0) ::close(pipe[i]);
      pipe[i] = -1;
    }
}

// Waits up to `milliseconds` (forever when negative) for a byte of the
// watchdog's pipe: the byte, or -1 when the time ran out.
int NextByte(int milliseconds) {
  for (;;) {
    unsigned char byte = 0;
    if (::read(gWatch[0], &byte, 1) == 1) return byte;
    pollfd fd{gWatch[0], POLLIN, 0};
    const int ready = ::poll(&fd, 1, milliseconds);
    if (ready == 0) return -1;
    if (ready < 0 && errno != EINTR) return kStop;
  }
}

// Has the kernel end the process by the signal after `after`, whatever its
// threads are doing then; nothing when no timer can be had.
void EndBySignalAfter(int signalNumber, std::chrono::milliseconds after) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signalNumber;
  timer_t timer{};
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(after.count() / 1000);
  when.it_value.tv_nsec = static_cast<long>(after.count() % 1000) * 1000000L;
  ::timer_settime(timer, 0, &when, nullptr);
}

// After the first signal the orderly quit has `grace` to end the program.
void Watch(std::chrono::milliseconds grace, const std::function<void()>* beforeForcedEnd) {
  int signalNumber = NextByte(-1);
  if (signalNumber == kStop) return;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int byte = NextByte(std::max<int>(0, int(left.count())));
    if (byte == kStop) return;
    if (byte < 0) break;
  }
  // From here on the signal ends the program: at once, or when the notes
  // overrun their time (the session's log may be on that disk too).
  ::signal(signalNumber, SIG_DFL);
  EndBySignalAfter(signalNumber, TerminationSignals::kNoteTime);
  // Preferences are written whole or not at all: nothing is lost here.
  static const char kNote[] = "Lumetra: the orderly quit did not end in time; ending now.\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
  if (*beforeForcedEnd) (*beforeForcedEnd)();
  ::kill(::getpid(), signalNumber);
  ::_exit(128 + signalNumber);
}
}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent,
                                       std::chrono::milliseconds grace,
                                       std::function<void()> beforeForcedEnd)
    : QObject(parent),
      mOnSignal(std::move(onSignal)),
      mBeforeForcedEnd(std::move(beforeForcedEnd)) {
  if (gPipe[0] >= 0) throw PlatformException(QStringLiteral("Signal handling is already set up."));
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(gWatch, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    ClosePipes();
    throw PlatformException(QStringLiteral("No pipe for signal handling."), error);
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    // A hang-up that whoever started the program ignores (nohup) stays ignored.
    if (kSignals[i] == SIGHUP && ::sigaction(SIGHUP, nullptr, &gPrevious[i]) == 0 &&
        gPrevious[i].sa_handler == SIG_IGN)
      continue;
    if (::sigaction(kSignals[i], &action, &gPrevious[i]) != 0) {
      const int error = errno;
      for (int j = 0; j < i; ++j) ::sigaction(kSignals[j], &gPrevious[j], nullptr);
      ClosePipes();
      throw PlatformException(QStringLiteral("Signal handlers could not be set up."), error);
    }
  }
  mWatchdog = std::thread(Watch, grace, &mBeforeForcedEnd);
  mNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
}

TerminationSignals::~TerminationSignals() {
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  [[maybe_unused]] const ssize_t written = ::write(gWatch[1], &kStop, 1);
  mWatchdog.join();
  delete mNotifier;
  ClosePipes();
}

void TerminationSignals::Drain() {
  unsigned char byte = 0;
  QList<int> received;
  while (::read(gPipe[0], &byte, 1) == 1) received << byte;
  for (int signalNumber : received)
    if (mOnSignal) mOnSignal(signalNumber);
}
