#pragma once
// SIGTERM (the end of the desktop session), SIGHUP (the session's or the
// terminal's end) and SIGINT (Ctrl+C) end the program through its orderly
// quit. The signal handler only writes the signal's number to two pipes: the
// event loop reads one and calls back on the main thread, where anything may
// be done; a watchdog thread reads the other and, when the orderly quit has
// not ended the program within the grace time (the main thread busy or
// hung), notes that forced end and ends it by the signal itself, whether
// or not the note came back.

#include <signal.h>

#include <QObject>
#include <array>
#include <chrono>
#include <functional>
#include <thread>

class QSocketNotifier;

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // The signals it answers.
  static constexpr std::array<int, 3> kHandled = {SIGTERM, SIGHUP, SIGINT};
  // Within the five seconds a session's end allows before it kills.
  static constexpr std::chrono::milliseconds kGrace{3000};
  // What the note of a forced end may take: a disk that does not answer (a
  // network home gone) would hold it up for ever.
  static constexpr std::chrono::milliseconds kNoteTime{200};

  // At most one at a time. Raises PlatformException when the pipes or the
  // handlers cannot be set up. beforeForcedEnd runs on the watchdog's thread
  // just before it ends the program, while the main thread may be stuck
  // anywhere: it takes no lock and allocates nothing. After kNoteTime the
  // signal ends the program even while it runs.
  explicit TerminationSignals(std::function<void(int signalNumber)> onSignal,
                              QObject* parent = nullptr, std::chrono::milliseconds grace = kGrace,
                              std::function<void()> beforeForcedEnd = {});
  // Puts the previous handlers back and stops the watchdog: the orderly
  // quit is over.
  ~TerminationSignals() override;

 private:
  void Drain();

  std::function<void(int)> mOnSignal;
  std::function<void()> mBeforeForcedEnd;
  QSocketNotifier* mNotifier = nullptr;
  std::thread mWatchdog;
};
