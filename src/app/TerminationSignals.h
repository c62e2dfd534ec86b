#pragma once
// SIGTERM (the end of the desktop session) and SIGINT (Ctrl+C) end the
// program through its orderly quit. The signal handler only writes the
// signal's number to a pipe; the event loop reads it and calls back on the
// main thread, where anything may be done.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // At most one at a time. Raises PlatformException when the pipe or the
  // handlers cannot be set up.
  explicit TerminationSignals(std::function<void(int signalNumber)> onSignal,
                              QObject* parent = nullptr);
  // Puts the previous handlers back.
  ~TerminationSignals() override;

 private:
  void Drain();

  std::function<void(int)> mOnSignal;
  QSocketNotifier* mNotifier = nullptr;
};
