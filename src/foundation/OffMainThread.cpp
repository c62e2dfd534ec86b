#include "foundation/OffMainThread.h"

#include <QThread>

namespace OffMainThread {
void Run(QObject* context, std::function<void()> work, std::function<void()> done) {
  QThread* thread = QThread::create(std::move(work));
  // The thread object lives on the main thread: finished arrives there queued,
  // and never at a context that is gone.
  QObject::connect(thread, &QThread::finished, context, std::move(done), Qt::QueuedConnection);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}
}  // namespace OffMainThread
