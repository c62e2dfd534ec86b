// Rebuilding the display list (menu excluded) from an X server with sixteen
// enabled outputs, half of them with an EDID. Target: at most 5 ms median,
// and no probe of the outputs after the process's first.
#include <benchmark/benchmark.h>

#include "display/CoreEngine.h"
#include "platform/display/RandRDisplayServices.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "support/EdidBuilder.h"
#include "support/XorgDummyServer.h"

namespace {

constexpr int kOutputs = 16;

struct Machine {
  Machine() {
    if (!server.Start(&failure)) return;
    for (int i = 0; i < kOutputs; ++i) {
      const QString output = QStringLiteral("DUMMY%1").arg(i);
      if (!server.EnableOutput(output, "1024x768", (i % 4) * 1024, (i / 4) * 768, 60)) {
        failure = "cannot enable " + output;
        return;
      }
      EdidBuilder edid;
      edid.serial = quint32(1000 + i);
      if (i % 2 == 0) server.SetEdid(output, edid.Build());
    }
  }
  XorgDummyServer server;
  QString failure;
};

// One server for every repetition; it stops when the process ends.
Machine& SixteenOutputs() {
  static Machine machine;
  return machine;
}

void BM_RandRRebuildOfSixteenOutputs(benchmark::State& state) {
  Machine& machine = SixteenOutputs();
  QString why = machine.failure;
  auto services = machine.failure.isEmpty()
                      ? RandRDisplayServices::Open(machine.server.DisplayName().toLatin1(), &why)
                      : nullptr;
  if (!services) {
    state.SkipWithError(why.toStdString().c_str());
    return;
  }
  Platform::SetDisplayServices(std::move(services));
  CoreEngine::ResetState();
  CoreEngine::UpdateInternalDisplayDB(false);  // the process's one probe
  const int probes = RandRConnection::ProbeCount();
  for (auto _ : state) {
    CoreEngine::UpdateInternalDisplayDB(false);
    benchmark::DoNotOptimize(CoreEngine::xConnectedDisplays.data());
  }
  const qsizetype displays = CoreEngine::xConnectedDisplays.size();
  state.counters["displays"] = double(displays);
  state.counters["probes_after_first"] = RandRConnection::ProbeCount() - probes;
  if (displays != kOutputs) state.SkipWithError("not every output was listed");
  if (RandRConnection::ProbeCount() != 1)
    state.SkipWithError("the server was probed more than once");
  CoreEngine::ResetState();
  Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
}
BENCHMARK(BM_RandRRebuildOfSixteenOutputs)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
