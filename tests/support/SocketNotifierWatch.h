#pragma once
// Watches the main thread's socket notifiers for its scope: each one's news
// of its socket is handed to it here, so that one destroyed while it told
// of it (in its own activated signal, where the dispatch still holds it) is
// seen. The program's notifiers go with deleteLater() there.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

class SocketNotifierWatch : public QObject {
 public:
  SocketNotifierWatch() { QCoreApplication::instance()->installEventFilter(this); }

  // Whether one was destroyed in its own activated signal.
  bool DestroyedInItsOwnSignal() const { return mDestroyedInItsOwnSignal; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::SockAct && event->type() != QEvent::SockClose) return false;
    const QPointer<QSocketNotifier> notifier = qobject_cast<QSocketNotifier*>(watched);
    if (!notifier) return false;
    watched->event(event);
    if (!notifier) mDestroyedInItsOwnSignal = true;
    return true;
  }
  bool mDestroyedInItsOwnSignal = false;
};
