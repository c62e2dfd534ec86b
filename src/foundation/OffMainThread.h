#pragma once
// Work too long for the main thread: run on the thread pool, with its
// result handed back to the main thread through the event loop.

#include <QObject>
#include <functional>

namespace OffMainThread {
// Runs work on a pool thread, then done on the main thread, unless context
// has been destroyed by then (done is dropped). work may use only what it
// was given; done runs from the event loop, never inside Run.
void Run(QObject* context, std::function<void()> work, std::function<void()> done);
}  // namespace OffMainThread
