// The debug-log window open while 10,000 lines are logged: the main thread's
// whole share, from the log calls through the delivery to the list's redraw
// (target: at most 50 ms in total, median).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <utility>

#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "platform/systemlog/SystemLog.h"
#include "services/debuglog/wndDebugLog.h"
#include "ui/controls/SidebarListboxView.h"

namespace {

void BM_DebugLogWindowTakes10000Lines(benchmark::State& state) {
  Platform::SetSystemLog(std::make_unique<SimulatedSystemLog>());
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  TimerUpdateDebugLog timer;
  TimerUpdateDebugLog* previous = std::exchange(CoreBasicUI::tmrUpdateDebugLog, &timer);
  QStringList lines;
  for (int i = 0; i < 10000; ++i)
    lines << QStringLiteral("Display %1: mode 2560 x 1440 at 59.95 Hz set").arg(i);
  for (auto _ : state) {
    state.PauseTiming();
    GlobalMethods::ClearDebugLog();
    wndDebugLog::DebugLogShow();
    auto* window = Windowing::FirstOpenWindow<wndDebugLog>();
    QApplication::processEvents();
    state.ResumeTiming();
    for (const QString& line : lines) CoreBasicUI::DebugLogTQR(line);
    clock.Advance(100);
    window->lstLogView()->viewport()->repaint();
    benchmark::DoNotOptimize(window->lstLog().RowCount());
    state.PauseTiming();
    delete window;
    state.ResumeTiming();
  }
  CoreBasicUI::tmrUpdateDebugLog = previous;
  Scheduler::UseSystemClock();
}
BENCHMARK(BM_DebugLogWindowTakes10000Lines)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
