// Rebuilding the display list (menu excluded) from a machine of 6 displays
// with 150 modes each. Target: at most 1 ms median.

#include <benchmark/benchmark.h>

#include "SixDisplays.h"
#include "display/CoreEngine.h"

namespace {

void BM_RebuildDisplayList(benchmark::State& state) {
  Platform::SetDisplayServices(SixDisplays());
  CoreEngine::ResetState();
  CoreEngine::UpdateInternalDisplayDB(false);
  for (auto _ : state) {
    CoreEngine::UpdateInternalDisplayDB(false);
    benchmark::DoNotOptimize(CoreEngine::xConnectedDisplays.data());
  }
  if (CoreEngine::xConnectedDisplays.size() != 6 ||
      CoreEngine::xConnectedDisplays[0]->AvailableModes.size() != 150)
    state.SkipWithError("the machine was not read in full");
  CoreEngine::ResetState();
  Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
}
BENCHMARK(BM_RebuildDisplayList)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
