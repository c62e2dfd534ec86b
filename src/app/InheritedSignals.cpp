#include "app/InheritedSignals.h"

#include <signal.h>

#include "app/TerminationSignals.h"
#include "platform/crashreports/FatalSignals.h"

namespace InheritedSignals {

void Reset() {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(SIGCHLD, &plain, nullptr);
  sigset_t handled;
  sigemptyset(&handled);
  // The QProcess children's end, TerminationSignals' and FatalSignals': a
  // fault's signal that is blocked kills without a crash file.
  sigaddset(&handled, SIGCHLD);
  for (const int signalNumber : TerminationSignals::kHandled) sigaddset(&handled, signalNumber);
  for (const int signalNumber : FatalSignals::kHandled) sigaddset(&handled, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
}

}  // namespace InheritedSignals
