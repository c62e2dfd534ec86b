#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>

#include "foundation/OffMainThread.h"

namespace {

// Runs the event loop until `done` or a generous bound.
template <typename Condition>
bool ProcessEventsUntil(Condition done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::yieldCurrentThread();
  }
  return done();
}

TEST(OffMainThreadTest, WorkRunsOffTheMainThreadAndDoneOnItFromTheEventLoop) {
  QObject context;
  std::atomic<QThread*> workThread{nullptr};
  QThread* doneThread = nullptr;
  bool done = false;
  OffMainThread::Run(
      &context, [&workThread] { workThread = QThread::currentThread(); },
      [&] {
        doneThread = QThread::currentThread();
        done = true;
      });
  EXPECT_FALSE(done);  // never inside Run
  ASSERT_TRUE(ProcessEventsUntil([&] { return done; }));
  EXPECT_NE(workThread.load(), nullptr);
  EXPECT_NE(workThread.load(), QCoreApplication::instance()->thread());
  EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}

TEST(OffMainThreadTest, ADestroyedContextDropsDone) {
  auto context = std::make_unique<QObject>();
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  bool done = false;
  OffMainThread::Run(
      context.get(),
      [&] {
        while (!release) QThread::yieldCurrentThread();
        finished = true;
      },
      [&done] { done = true; });
  context.reset();
  release = true;
  ASSERT_TRUE(ProcessEventsUntil([&] { return finished.load(); }));
  // What the pool sends once the work has ended reaches nobody.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(done);
}

}  // namespace
