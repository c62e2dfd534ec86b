#pragma once
// X11 keeps a mode that a killed or crashed program applied "for the running
// application only", and a monitor left dark by it would wait for the next
// start. So the program runs its own executable as a small watcher, without
// any of the program's start-up, from before such a change reaches the
// display: the watcher holds the modes to go back to and sets them back when
// the program's end closes its socket; the program stands it down once they
// are settled (kept, reverted, or reverted at quit).
//
// What the program writes: one line per change of what is held, the
// pending-revert record's JSON in compact form; each line replaces the last.
// A line without displays stands the watcher down. The end of the input with
// displays held means the program is gone.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include "platform/display/PendingModeRevert.h"

class DisplayServices;

class ModeRevertWatcher {
 public:
  // The executable's first argument that makes it a watcher; the display's
  // name and the record's folder follow.
  static constexpr const char* kArgument = "--mode-revert-watcher";

  // The line that tells a watcher to hold these entries (none: stand down).
  static QByteArray Message(const QList<PendingModeRevert::Entry>& entries);
  // Writes the whole message; 0, or the error (never SIGPIPE).
  static int Send(int socket, const QByteArray& message);

  // Takes the next bytes the program wrote; false once it was told to stand
  // down. A damaged line changes nothing; a line cut off by the program's
  // end is not taken.
  bool Take(QByteArrayView bytes);
  const QList<PendingModeRevert::Entry>& Held() const { return mHeld; }
  // The program is gone: the held modes are set back through the services,
  // and the record in the folder (empty: none) is settled with them.
  void ProgramEnded(DisplayServices& services, const QString& folder) const;

  // Starts a watcher of the program's X display and record folder; returns
  // the program's end of its socket (close-on-exec), or -1 with errno set.
  // The watcher runs in a session of its own and inherits nothing but the
  // socket and the standard output and error.
  static int Launch(const QByteArray& displayName, const QString& folder);
  // The watcher process: argv holds kArgument, the display and the folder.
  // Reads standard input until told to stand down or until its end.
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
};
