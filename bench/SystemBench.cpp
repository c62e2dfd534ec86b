// Speed of two helpers the program calls over and over: a worker's request
// to update the user interface while throttled (one clock read, no pause)
// and the fixed-width font choice once the installed names are known.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "base/Scheduler.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ThreadTQR.h"
#include "platform/sysinfo/SystemInfo.h"

namespace {

// Pauses once (the first request always does), then times many requests that
// all fall inside the quarter second after it.
class ThrottledWorker : public ThreadTQR {
 public:
  static constexpr int kRequests = 100000;
  double nanosecondsPerRequest = 0;

 protected:
  void Run() override {
    RequestGUIUpdate(false);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRequests; ++i) RequestGUIUpdate(false);
    nanosecondsPerRequest = double(timer.nsecsElapsed()) / kRequests;
  }
};

void BM_ThrottledGUIUpdateRequest(benchmark::State& state) {
  Scheduler::UseSystemClock();
  for (auto _ : state) {
    ThrottledWorker worker;
    worker.Start();
    worker.WaitForPauseOrEnd();
    worker.OwnerTick(nullptr);
    worker.WaitForPauseOrEnd();  // the timed requests never pause
    worker.StopAndWait();
    state.SetIterationTime(worker.nanosecondsPerRequest * 1e-9);
  }
}
// Each iteration reports the time of one request, measured over many, so the
// number of iterations is fixed rather than grown to fill a time budget.
BENCHMARK(BM_ThrottledGUIUpdateRequest)
    ->UseManualTime()
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void InstallFonts(bool withPreferred) {
  auto info = std::make_unique<SimulatedSystemInfo>();
  for (int i = 0; i < 300; ++i) info->fonts << QStringLiteral("Family %1 Sans").arg(i);
  info->fonts << (withPreferred ? QStringLiteral("Menlo") : QStringLiteral("Noto Sans Mono"));
  Platform::SetSystemInfo(std::move(info));
  benchmark::DoNotOptimize(GlobalMethods::GetFixedWidthSystemFont());  // fills the cache
}

void BM_FixedWidthFontPreferredFromMemory(benchmark::State& state) {
  InstallFonts(true);
  for (auto _ : state) benchmark::DoNotOptimize(GlobalMethods::GetFixedWidthSystemFont());
}
BENCHMARK(BM_FixedWidthFontPreferredFromMemory)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FixedWidthFontMonoFallbackOf300(benchmark::State& state) {
  InstallFonts(false);
  for (auto _ : state) benchmark::DoNotOptimize(GlobalMethods::GetFixedWidthSystemFont());
}
BENCHMARK(BM_FixedWidthFontMonoFallbackOf300)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
