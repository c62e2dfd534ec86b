#pragma once
// The signal state a launcher leaves, for a death test's statement in the
// "threadsafe" style (whose child is the test program started again): starts
// that child once more through exec with the state given, so that the whole
// test program, Qt's start and its threads included, runs as the program
// does when so started; then the statement goes on from here in it. The
// process and gtest's pipe to it stay.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

// `blocked` blocked and at their defaults, `ignored` ignored, no other
// signal blocked.
inline void StartedAsLaunched(std::initializer_list<int> ignored,
                              std::initializer_list<int> blocked) {
  static const char kStarted[] = "LUMETRA_TEST_STARTED_AS_LAUNCHED";
  if (std::getenv(kStarted)) {
    ::unsetenv(kStarted);
    return;
  }
  std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(commandLine, argument, '\0');)
    arguments.push_back(argument);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (const int signalNumber : blocked) ::sigaction(signalNumber, &action, nullptr);
  action.sa_handler = SIG_IGN;
  for (const int signalNumber : ignored) ::sigaction(signalNumber, &action, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  for (const int signalNumber : blocked) sigaddset(&mask, signalNumber);
  ::setenv(kStarted, "1", 1);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::execv("/proc/self/exe", argv.data());
  std::perror("the test program could not be started again");
  std::_Exit(126);
}
