// Speed of the preferences store on a domain of 200 keys: a Boolean getter
// (target: median at most 2 µs) and a setter with its synchronise, as the
// program runs it, its file written once per burst of changes (target: median
// at most 2 ms on the main thread per change); and the durable write of such
// a burst (flushed file and folder), for the record.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/PlatformSetup.h"
#include "foundation/CorePreferences.h"
#include "platform/preferences/FilePreferences.h"

namespace {

const QString kApp = QStringLiteral("com.tesmer.lumetra");

// A store loaded over a private folder whose domain holds 200 keys of mixed
// kinds, as a well-used installation would.
struct LoadedStore {
  QTemporaryDir folder;
  LoadedStore() {
    auto prefs = std::make_unique<FilePreferences>(folder.path());
    for (int i = 0; i < 200; ++i) {
      const QString key = QStringLiteral("Key%1").arg(i);
      PlistRef value;
      switch (i % 4) {
        case 0:
          value = PlistValue::NewBoolean(i % 8 == 0);
          break;
        case 1:
          value = PlistValue::NewString(QStringLiteral("value number %1").arg(i));
          break;
        case 2:
          value = PlistValue::NewInteger(i * 1000);
          break;
        default: {
          value = PlistValue::NewDictionary();
          value->SetValue("a", PlistValue::NewString("1920x1080"));
          value->SetValue("b", PlistValue::NewReal(59.94));
        }
      }
      prefs->SetValue(key, value, kApp);
    }
    prefs->SetValue("ShowUnsafe", PlistValue::NewBoolean(true), kApp);
    prefs->Synchronize(kApp, PreferencesService::User::Current, PreferencesService::Host::Any);
    PlatformSetup::DeferPreferenceWrites(*prefs);
    Platform::SetPreferences(std::move(prefs));
    CorePreferences::HasInitialized = false;
    CorePreferences::dPreferenceDefaults.reset();
    CorePreferences::Load();
  }
  ~LoadedStore() { Platform::SetPreferences(nullptr); }
};

void BM_GetPrefsBoolValue(benchmark::State& state) {
  LoadedStore store;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CorePreferences::GetPrefsBoolValue("ShowUnsafe", "", false));
  }
}
BENCHMARK(BM_GetPrefsBoolValue)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_SetPrefsValueWithSynchronize(benchmark::State& state) {
  LoadedStore store;
  bool value = false;
  for (auto _ : state) {
    CorePreferences::SetPrefsValue("ShowUnsafe", value, false, "");
    value = !value;
  }
}
BENCHMARK(BM_SetPrefsValueWithSynchronize)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_WriteOfABurst(benchmark::State& state) {
  LoadedStore store;
  bool value = false;
  for (auto _ : state) {
    CorePreferences::SetPrefsValue("ShowUnsafe", value, false, "");
    Platform::preferences().Flush();
    value = !value;
  }
}
BENCHMARK(BM_WriteOfABurst)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
