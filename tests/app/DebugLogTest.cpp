#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <utility>

#include "app/CoreBasicUI.h"
#include "base/Scheduler.h"
#include "platform/systemlog/SystemLog.h"
#include "services/TimerUpdateDebugLog.h"

namespace {

class RecordingViewer : public DebugLogSink {
 public:
  void AddLog(const QString& line) override { rows.prepend(line); }
  QStringList rows;  // newest at the top, like the viewer's list
};

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = &Scheduler::UseManualClock();
    Platform::SetSystemLog(std::make_unique<SimulatedSystemLog>());
    GlobalMethods::ClearDebugLog();
    timer = std::make_unique<TimerUpdateDebugLog>();
    timer->ClearNewLines();
    // An earlier start-up in this process may have made the program's own
    // timer: it is put back afterwards rather than lost.
    previous = std::exchange(CoreBasicUI::tmrUpdateDebugLog, timer.get());
  }
  void TearDown() override {
    TimerUpdateDebugLog::SetOpenViewer(nullptr);
    CoreBasicUI::tmrUpdateDebugLog = previous;
  }
  TimerUpdateDebugLog* previous = nullptr;
  Scheduler::ManualClock* clock = nullptr;
  std::unique_ptr<TimerUpdateDebugLog> timer;
};

TEST_F(DebugLogTest, KeepsNewestFirstAndEchoesEveryLineUnchanged) {
  CoreBasicUI::DebugLogTQR("first");
  CoreBasicUI::DebugLogTQR("");
  CoreBasicUI::DebugLogTQR("two\nlines");
  EXPECT_EQ(GlobalMethods::DebugLog(), (QStringList{"two\nlines", "", "first"}));
  auto& sys = static_cast<SimulatedSystemLog&>(Platform::systemLog());
  EXPECT_EQ(sys.Lines(), (QStringList{"first", "", "two\nlines"}));
}

TEST_F(DebugLogTest, CapIsTenThousandAndOneLines) {
  for (int i = 0; i < 10001; ++i) CoreBasicUI::DebugLogTQR(QString::number(i));
  QStringList log = GlobalMethods::DebugLog();
  ASSERT_EQ(log.size(), 10001);
  EXPECT_EQ(log.last(), "0");
  CoreBasicUI::DebugLogTQR("10001");
  log = GlobalMethods::DebugLog();
  ASSERT_EQ(log.size(), 10001);
  EXPECT_EQ(log.first(), "10001");
  EXPECT_EQ(log.last(), "1");
  // The viewer queue is capped the same way while no viewer takes it.
  EXPECT_EQ(timer->NewLines().size(), 10001);
  EXPECT_EQ(timer->NewLines().first(), "1");
}

// A window opened again and again writes the same lines each time: the log
// keeps each repeat, but as a copy of the earlier line, not a new text.
TEST_F(DebugLogTest, ALineRepeatingARecentOneIsKeptAsACopyOfIt) {
  RecordingViewer viewer;
  TimerUpdateDebugLog::SetOpenViewer(&viewer);
  const auto line = [](const char* text) { return QString::fromUtf8(text); };
  for (int opening = 0; opening < 3; ++opening) {
    CoreBasicUI::DebugLogTQR(line("Invalid Control Height (is: 30; should be: 26) on w.title"));
    CoreBasicUI::DebugLogTQR(line("Invalid Control Height (is: 22; should be: 20) on w.heading"));
  }
  const QStringList log = GlobalMethods::DebugLog();
  ASSERT_EQ(log.size(), 6);
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(log[i], log[i % 2]);
    EXPECT_EQ(log[i].constData(), log[i % 2].constData())
        << "line " << i << " has a text of its own";
  }
  EXPECT_NE(log[0].constData(), log[1].constData());
  clock->Advance(100);
  EXPECT_EQ(viewer.rows, log);
}

TEST_F(DebugLogTest, BurstReachesTheViewerOnce100msAfterTheLastLine) {
  RecordingViewer viewer;
  TimerUpdateDebugLog::SetOpenViewer(&viewer);
  CoreBasicUI::DebugLogTQR("older");
  clock->Advance(50);
  CoreBasicUI::DebugLogTQR("newer");
  clock->Advance(99);
  EXPECT_TRUE(viewer.rows.isEmpty());
  clock->Advance(1);
  EXPECT_EQ(viewer.rows, (QStringList{"newer", "older"}));
  EXPECT_TRUE(timer->NewLines().isEmpty());
}

// A window opened again and again while no viewer is open writes its lines
// to the log only, not also to a queue that would wait for a viewer: one
// that opens takes them from the log.
TEST_F(DebugLogTest, LinesLoggedWithNoViewerOpenAreKeptOnceForTheNextViewer) {
  CoreBasicUI::DebugLogTQR("older");
  CoreBasicUI::DebugLogTQR("newer");
  clock->Advance(100);
  EXPECT_TRUE(timer->NewLines().isEmpty());
  EXPECT_EQ(DebugLog::TakeLogForViewer(), (QStringList{"newer", "older"}));
}

TEST_F(DebugLogTest, WorkerThreadLinesAreKeptAndDeliveredOnTheMainThread) {
  RecordingViewer viewer;
  TimerUpdateDebugLog::SetOpenViewer(&viewer);
  QThread* worker = QThread::create([] {
    for (int i = 0; i < 100; ++i) CoreBasicUI::DebugLogTQR(QString("w%1").arg(i));
  });
  worker->start();
  worker->wait();
  delete worker;
  QCoreApplication::processEvents();  // the queued restart of the delivery timer
  clock->Advance(100);
  ASSERT_EQ(viewer.rows.size(), 100);
  EXPECT_EQ(viewer.rows.first(), "w99");
  EXPECT_EQ(GlobalMethods::DebugLog().size(), 100);
}

TEST_F(DebugLogTest, AFloodOfWorkerLinesIsOneNoticeToTheMainThread) {
  struct CountingListener : DebugLogListener {
    void DebugLogLinesQueued() override { ++notices; }
    int notices = 0;
  } listener;
  DebugLog::SetListener(&listener);
  QThread* worker = QThread::create([] {
    for (int i = 0; i < 100000; ++i) CoreBasicUI::DebugLogTQR(QString("w%1").arg(i));
  });
  worker->start();
  worker->wait();
  delete worker;
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.notices, 1);
  // The next worker line is noticed again.
  worker = QThread::create([] { CoreBasicUI::DebugLogTQR("later"); });
  worker->start();
  worker->wait();
  delete worker;
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.notices, 2);
  DebugLog::SetListener(timer.get());
  EXPECT_EQ(GlobalMethods::DebugLog().first(), "later");
}

TEST_F(DebugLogTest, AWorkerLineArrivingAfterTheDeliveryTimerIsGoneWaitsForTheNextOne) {
  QThread* worker = QThread::create([] { CoreBasicUI::DebugLogTQR("late"); });
  worker->start();
  worker->wait();
  delete worker;
  CoreBasicUI::tmrUpdateDebugLog = nullptr;
  timer.reset();
  QCoreApplication::processEvents();  // the worker's notice finds no timer
  clock->Advance(1000);
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList{"late"});

  RecordingViewer viewer;
  TimerUpdateDebugLog::SetOpenViewer(&viewer);
  timer = std::make_unique<TimerUpdateDebugLog>();
  CoreBasicUI::DebugLogTQR("next");
  clock->Advance(100);
  EXPECT_EQ(viewer.rows, (QStringList{"next", "late"}));
}

}  // namespace
