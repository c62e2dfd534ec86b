// Reading the display list from an X server with sixteen enabled outputs,
// the way a rebuild of the display list reads it: the online list, then
// per display its screen, information, modes, current mode and every flag.
#include <benchmark/benchmark.h>

#include "foundation/RuntimeException.h"
#include "platform/display/RandRDisplayServices.h"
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
    services = RandRDisplayServices::Open(server.DisplayName().toLatin1(), &failure);
  }
  XorgDummyServer server;
  std::unique_ptr<RandRDisplayServices> services;
  QString failure;
};

// One server for every repetition; it stops when the process ends.
Machine& SixteenOutputs() {
  static Machine machine;
  return machine;
}

int ReadTheDisplayList(DisplayServices& s) {
  const std::optional<QList<DisplayID>> online = s.OnlineDisplays();
  if (!online) return 0;
  const DictionaryRef options = NewDictionary();
  options->SetValue("kCGDisplayResolution", true);
  for (DisplayID id : *online) {
    if (!s.Flag(id, DisplayFlag::Online)) continue;
    if (const auto screens = s.Screens())
      for (const ScreenRef& screen : *screens) {
        benchmark::DoNotOptimize(screen->DeviceDescription()->Lookup(kScreenNumberKey, {}));
        benchmark::DoNotOptimize(screen->LocalizedName());
      }
    if (const DictionaryRef info = s.InformationDictionary(id))
      for (qsizetype i = 0; i < info->KeyCount(); ++i) benchmark::DoNotOptimize(info->ValueAt(i));
    if (const auto modes = s.AllModes(id, options))
      for (const DisplayModeRef& m : *modes) {
        benchmark::DoNotOptimize(m->Width() + m->Height() + m->PixelWidth() + m->PixelHeight() + m->IODisplayModeID());
        benchmark::DoNotOptimize(m->RefreshRate());
        benchmark::DoNotOptimize(m->IOFlags());
        benchmark::DoNotOptimize(m->IsUsableForDesktopGUI());
        benchmark::DoNotOptimize(m->PixelEncoding());
      }
    benchmark::DoNotOptimize(s.CurrentMode(id));
    for (DisplayFlag f : {DisplayFlag::CanSetPalette, DisplayFlag::Active, DisplayFlag::AlwaysInMirrorSet,
                          DisplayFlag::Asleep, DisplayFlag::Builtin, DisplayFlag::Captured, DisplayFlag::InHWMirrorSet,
                          DisplayFlag::InMirrorSet, DisplayFlag::Main, DisplayFlag::Online, DisplayFlag::Stereo,
                          DisplayFlag::UsesOpenGLAcceleration})
      benchmark::DoNotOptimize(s.Flag(id, f));
    for (DisplayNumber n : {DisplayNumber::Model, DisplayNumber::Serial, DisplayNumber::Unit, DisplayNumber::Vendor})
      benchmark::DoNotOptimize(s.Number(id, n));
    for (DisplayMeasure m : {DisplayMeasure::Rotation, DisplayMeasure::PhysicalHeight, DisplayMeasure::PhysicalWidth})
      benchmark::DoNotOptimize(s.Measure(id, m));
  }
  return int(online->size());
}

void BM_RandRDisplayListOfSixteenOutputs(benchmark::State& state) {
  Machine& machine = SixteenOutputs();
  if (!machine.services) {
    state.SkipWithError(machine.failure.toStdString().c_str());
    return;
  }
  int displays = ReadTheDisplayList(*machine.services);  // the process's one probe
  const int probes = RandRConnection::ProbeCount();
  for (auto _ : state) displays = ReadTheDisplayList(*machine.services);
  state.counters["displays"] = displays;
  state.counters["probes_after_first"] = RandRConnection::ProbeCount() - probes;
  if (displays != kOutputs) state.SkipWithError("not every output was listed");
  if (RandRConnection::ProbeCount() != 1) state.SkipWithError("the server was probed more than once");
}
BENCHMARK(BM_RandRDisplayListOfSixteenOutputs)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

