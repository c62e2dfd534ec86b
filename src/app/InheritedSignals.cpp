#include "app/InheritedSignals.h"

#include <signal.h>

namespace InheritedSignals {

void Reset() {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(SIGCHLD, &plain, nullptr);
  sigset_t handled;
  sigemptyset(&handled);
  // TerminationSignals, the QProcess children's end, and FatalSignals: a
  // fault's signal that is blocked kills without a crash file.
  for (const int signalNumber :
       {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaddset(&handled, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
}

}  // namespace InheritedSignals
