#pragma once
// X11 keeps a mode that a killed or crashed program applied "for the running
// application only", and a monitor left dark by it would wait for the next
// start. So the program runs its own executable as a small watcher, without
// any of the program's start-up, from before such a change reaches the
// display: the watcher holds the modes to go back to and sets them back when
// the program's end closes its socket, or when the confirmation's deadline
// passes without the program settling them (it is stopped or hung); the
// program stands it down once they are settled (kept, reverted, or reverted
// at quit).
//
// What the program writes: one line per change of what is held, the
// pending-revert record's JSON in compact form, with "deadline" once the
// confirmation counts down (CLOCK_MONOTONIC milliseconds, which both
// processes share); each line replaces the last. A line without displays
// stands the watcher down. The end of the input with displays held means the
// program is gone. Past the deadline and a grace for the program's own answer
// to arrive, the watcher sets the modes back, writes kReverted back and ends.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "platform/display/PendingModeRevert.h"

class DisplayServices;

class ModeRevertWatcher {
 public:
  // The executable's first argument that makes it a watcher; the display's
  // name and the record's folder follow.
  static constexpr const char* kArgument = "--mode-revert-watcher";

  // What the program's settling at its deadline (a revert under way) has to
  // reach the watcher before the watcher acts itself.
  static constexpr qint64 kGraceMs = 500;
  // What the watcher answers once it has set the modes back at the deadline.
  static constexpr char kReverted[] = "reverted\n";

  // The line that tells a watcher to hold these entries (none: stand down),
  // until the deadline when there is one.
  static QByteArray Message(const QList<PendingModeRevert::Entry>& entries,
                            std::optional<qint64> deadline = std::nullopt);
  // Writes the whole message; 0, or the error (never SIGPIPE).
  static int Send(int socket, const QByteArray& message);

  // Takes the next bytes the program wrote; false once it was told to stand
  // down. A damaged line changes nothing; a line cut off by the program's
  // end is not taken.
  bool Take(QByteArrayView bytes);
  const QList<PendingModeRevert::Entry>& Held() const { return mHeld; }
  // Milliseconds from now until the held modes are due to go back (0: due
  // now); none while nothing is held or there is no deadline.
  std::optional<qint64> DueIn(qint64 now) const;

  enum class Outcome { StoodDown, ProgramEnded, DeadlinePassed };
  // Reads the program's socket until it is told to stand down, until the
  // program's end, or until the held modes are due (now: CLOCK_MONOTONIC
  // milliseconds). What the program wrote is taken before the deadline is
  // looked at, so that a Keep sent in time wins.
  Outcome Watch(int socket, const std::function<qint64()>& now);
  // Sets the held modes back through the services, and settles the record
  // in the folder (empty: none) with them.
  void Restore(DisplayServices& services, const QString& folder) const;

  // Starts a watcher of the program's X display and record folder; returns
  // the program's end of its socket (close-on-exec), or -1 with errno set.
  // The watcher runs in a session of its own and inherits nothing but the
  // socket and the standard output and error.
  static int Launch(const QByteArray& displayName, const QString& folder);
  // The watcher process: argv holds kArgument, the display and the folder.
  // Reads standard input until told to stand down, until its end or until
  // the deadline.
  static int Main(int argc, char** argv);
  // Has the services start watchers for the program's X display when they
  // are X11 RandR ones; other backends keep none.
  static void WatchOver(DisplayServices& services);

 private:
  void TakeLine(const QByteArray& line);

  QByteArray mPending;
  bool mSkippingLine = false;
  bool mStoodDown = false;
  QList<PendingModeRevert::Entry> mHeld;
  std::optional<qint64> mDeadline;
};
