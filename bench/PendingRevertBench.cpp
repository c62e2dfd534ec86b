// Replaying the pending-revert record at start: linear in its entries
// (target: median at most 100 ms for 5,000 entries of displays that are not
// connected; a record under the size limit holds about ten thousand).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/display/PendingModeRevert.h"
#include "platform/display/SimulatedDisplayServices.h"

namespace {

void BM_ReplayLargeRecord(benchmark::State& state) {
  QTemporaryDir folder;
  QJsonArray displays;
  for (int i = 0; i < state.range(0); ++i)
    displays.append(QJsonObject{
        {"display", QStringLiteral("gone/%1").arg(i)},
        {"mode", QJsonObject{{"width", 1920}, {"height", 1080}, {"refreshRate", 60.0}}}});
  QFile file(folder.filePath(PendingModeRevert::kRecordFileName));
  file.open(QIODevice::WriteOnly);
  file.write(QJsonDocument(QJsonObject{{"displays", displays}}).toJson(QJsonDocument::Compact));
  file.close();
  const auto services = SimulatedDisplayServices::FromFixtureFile(
      QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/displays/laptop-4k-monitor.json"));
  for (auto _ : state) {
    PendingModeRevert revert(*services);
    revert.SetFolder(folder.path());
    revert.Replay();
    benchmark::DoNotOptimize(revert.Entries().size());
  }
}
BENCHMARK(BM_ReplayLargeRecord)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
