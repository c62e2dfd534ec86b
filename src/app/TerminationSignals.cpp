#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "base/RuntimeException.h"

namespace {
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[2];
constexpr int kSignals[2] = {SIGTERM, SIGINT};

// Async-signal-safe: one write, errno kept for the interrupted code.
void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
  errno = savedErrno;
}

void ClosePipe() {
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}
}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), mOnSignal(std::move(onSignal)) {
  if (gPipe[0] >= 0) throw PlatformException(QStringLiteral("Signal handling is already set up."));
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw PlatformException(QStringLiteral("No pipe for signal handling."), errno);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) {
    if (::sigaction(kSignals[i], &action, &gPrevious[i]) != 0) {
      const int error = errno;
      for (int j = 0; j < i; ++j) ::sigaction(kSignals[j], &gPrevious[j], nullptr);
      ClosePipe();
      throw PlatformException(QStringLiteral("Signal handlers could not be set up."), error);
    }
  }
  mNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
}

TerminationSignals::~TerminationSignals() {
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  delete mNotifier;
  ClosePipe();
}

void TerminationSignals::Drain() {
  unsigned char byte = 0;
  QList<int> received;
  while (::read(gPipe[0], &byte, 1) == 1) received << byte;
  for (int signalNumber : received)
    if (mOnSignal) mOnSignal(signalNumber);
}
