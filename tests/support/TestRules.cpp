/*
 * Compares the process's signal state before and after each test, and turns certain Qt warnings
 * into test failures. The signal check is a gtest listener that takes a snapshot at a test's
 * start, takes another at its end and reports every difference in one failure. The warning check
 * is a Qt message handler that passes each message on to the handler installed before it.
 */
#include "support/TestRules.h"

#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <QCoreApplication>
#include <string>

namespace TestRules {
namespace {

// What a signal does: SIG_DFL, SIG_IGN or a handler.
struct Disposition {
  // Kept as a plain pointer so that two dispositions compare by address: replacing one handler
  // with another counts as a change.
  void* handler = nullptr;
  bool operator==(const Disposition&) const = default;
};

std::string Describe(const Disposition& disposition) {
  if (disposition.handler == reinterpret_cast<void*>(SIG_DFL)) return "default";
  if (disposition.handler == reinterpret_cast<void*>(SIG_IGN)) return "ignored";
  return "a handler";
}

std::string SignalName(int signalNumber) {
  // Gives the name without its prefix, "INT" for SIGINT, and null for a signal that has none,
  // which is then shown by number.
  const char* name = ::sigabbrev_np(signalNumber);
  return name ? std::string("SIG") + name : "signal " + std::to_string(signalNumber);
}

// Indexed by signal number, so entry 0 is unused.
struct SignalState {
  Disposition dispositions[NSIG];
  sigset_t mask;

  // Only reads: both calls pass null for the new setting. A signal that cannot be queried keeps
  // its null handler in both snapshots and so never shows as changed. The mask is that of the
  // calling thread.
  static SignalState Now() {
    SignalState state;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
      struct sigaction action {};
      // The C library keeps a few real-time signals to itself.
      if (::sigaction(signalNumber, nullptr, &action) != 0) continue;
      state.dispositions[signalNumber] = {reinterpret_cast<void*>(action.sa_handler)};
    }
    ::pthread_sigmask(SIG_BLOCK, nullptr, &state.mask);
    return state;
  }
};

// Holds one snapshot at a time, overwritten at each test's start.
class SignalsChecker : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { mBefore = SignalState::Now(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const SignalState after = SignalState::Now();
    std::string changed;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
      const Disposition& was = mBefore.dispositions[signalNumber];
      const Disposition& is = after.dispositions[signalNumber];
      // Qt's network code ignores SIGPIPE for the whole process at its
      // first socket.
      const bool qtsOwn = signalNumber == SIGPIPE &&
                          was.handler == reinterpret_cast<void*>(SIG_DFL) &&
                          is.handler == reinterpret_cast<void*>(SIG_IGN);
      // The exception covers SIGPIPE only from default to ignored; any other change to it, even
      // back to default, is reported.
      if (!(was == is) && !qtsOwn)
        changed +=
            "\n  " + SignalName(signalNumber) + ": " + Describe(is) + ", was " + Describe(was);
      // Checked apart from the disposition, so one signal can add two lines to the report.
      const bool wasBlocked = sigismember(&mBefore.mask, signalNumber) == 1;
      if (wasBlocked != (sigismember(&after.mask, signalNumber) == 1))
        changed += "\n  " + SignalName(signalNumber) + (wasBlocked ? ": unblocked" : ": blocked") +
                   " on the main thread";
    }
    if (!changed.empty())
      ADD_FAILURE() << "The test left signals changed (set what it relies on with "
                       "support/ScopedSignals.h):"
                    << changed;
  }
  SignalState mBefore;
};

// Qt's words where an object is used from a thread it may not be used on;
// Qt goes on as if nothing happened.
bool WrongThread(const QString& message) {
  // Matches parts of Qt's English wording, so these strings must agree with the Qt in use.
  return message.contains(QLatin1String("Can only be used with threads started with QThread")) ||
         message.contains(QLatin1String("from another thread")) ||
         message.contains(QLatin1String("in a different thread"));
}

// Null until the handler is installed, and afterwards if there was none to return.
QtMessageHandler gQtHandler = nullptr;

void FailAtWrongThread(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Debug and info messages pass without a check, even if they contain the same words.
  if (type != QtDebugMsg && type != QtInfoMsg && WrongThread(message))
    ADD_FAILURE() << "Qt: " << message.toStdString();
  if (gQtHandler) gQtHandler(type, context, message);
}

}  // namespace

::testing::TestEventListener* SignalsLeftAsFound() { return new SignalsChecker; }

// Call this once: a second call would get this same handler back as the previous one, and each
// message would then call itself without end.
void FailAtQtsWrongThreadWarnings() { gQtHandler = qInstallMessageHandler(&FailAtWrongThread); }

}  // namespace TestRules
