#pragma once
// Signal dispositions a test relies on, set for its scope with the signals
// unblocked on the calling thread; then both are as they were. A test run
// may start with either changed: nohup ignores SIGHUP, a shell's background
// job SIGINT, a wrapper may block or ignore anything.

#include <signal.h>

#include <initializer_list>
#include <vector>

class ScopedSignals {
 public:
  // Only unblocked: the code under test sets their dispositions, and puts
  // them back after the test's scope.
  struct Unblocked {};

  explicit ScopedSignals(std::initializer_list<int> signalNumbers,
                         void (*disposition)(int) = SIG_DFL) {
    struct sigaction action {};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : signalNumbers) {
      Previous previous{signalNumber, {}};
      ::sigaction(signalNumber, &action, &previous.action);
      mPrevious.push_back(previous);
    }
    Unblock(signalNumbers);
  }
  ScopedSignals(std::initializer_list<int> signalNumbers, Unblocked) { Unblock(signalNumbers); }
  ~ScopedSignals() {
    for (auto it = mPrevious.rbegin(); it != mPrevious.rend(); ++it)
      ::sigaction(it->signalNumber, &it->action, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mMask, nullptr);
  }
  ScopedSignals(const ScopedSignals&) = delete;
  ScopedSignals& operator=(const ScopedSignals&) = delete;

 private:
  void Unblock(std::initializer_list<int> signalNumbers) {
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (const int signalNumber : signalNumbers) sigaddset(&unblocked, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, &mMask);
  }

  struct Previous {
    int signalNumber;
    struct sigaction action;
  };
  std::vector<Previous> mPrevious;
  sigset_t mMask;
};
