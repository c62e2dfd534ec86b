/*
 * Checks that work handed to Run leaves the main thread while its completion comes back through
 * the event loop, and that destroying the context cancels the completion but not the work.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "foundation/OffMainThread.h"

namespace {

TEST(OffMainThreadTest, WorkRunsOffTheMainThreadAndDoneOnItFromTheEventLoop) {
  QObject context;
  // Atomic because the worker writes it while the main thread may read it; doneThread needs no
  // such care, as it is touched on the main thread only.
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
  // Waiting this way processes events, without which the completion would not be delivered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
  EXPECT_NE(workThread.load(), nullptr);
  EXPECT_NE(workThread.load(), QCoreApplication::instance()->thread());
  EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}

TEST(OffMainThreadTest, ADestroyedContextDropsDone) {
  auto context = std::make_unique<QObject>();
  // The work spins on this flag, so the context is surely gone before the work can end.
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 30000));
  // What the pool sends once the work has ended reaches nobody.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(done);
}

}  // namespace
