#include "foundation/OffMainThread.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>

namespace OffMainThread {
namespace {
// The threads still running; used on the main thread only.
QList<QPointer<QThread>>& Running() {
  static QList<QPointer<QThread>> running;
  return running;
}

// At the application's end no worker may outlive what it uses (the debug
// log, the framework's globals): the last ones are waited for.
void WaitForAll() {
  for (const QPointer<QThread>& thread : std::exchange(Running(), {}))
    if (thread) thread->wait();
}
}  // namespace

void Run(QObject* context, std::function<void()> work, std::function<void()> done) {
  static const bool waited = (qAddPostRoutine(WaitForAll), true);
  Q_UNUSED(waited);
  QThread* thread = QThread::create(std::move(work));
  Running().removeAll(nullptr);
  Running().append(thread);
  // The thread object lives on the main thread: finished arrives there queued,
  // and never at a context that is gone.
  QObject::connect(thread, &QThread::finished, context, std::move(done), Qt::QueuedConnection);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}
}  // namespace OffMainThread
