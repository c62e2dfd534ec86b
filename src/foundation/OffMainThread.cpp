#include "foundation/OffMainThread.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace OffMainThread {
namespace {
// At the application's end no work may outlive what it uses (the debug log,
// the framework's globals): what is still running is waited for.
void WaitForAll() { QThreadPool::globalInstance()->waitForDone(); }
}  // namespace

void Run(QObject* context, std::function<void()> work, std::function<void()> done) {
  static const bool waited = (qAddPostRoutine(WaitForAll), true);
  Q_UNUSED(waited);
  // The watcher lives on the main thread, owned by the context: finished
  // arrives there from the event loop, and never at a context that is gone.
  auto* watcher = new QFutureWatcher<void>(context);
  QObject::connect(watcher, &QFutureWatcher<void>::finished, context,
                   [watcher, done = std::move(done)] {
                     watcher->deleteLater();
                     done();
                   });
  watcher->setFuture(QtConcurrent::run(std::move(work)));
}
}  // namespace OffMainThread
