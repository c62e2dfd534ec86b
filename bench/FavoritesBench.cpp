// What the status menu asks of the favourites for one display of 150 modes
// at every opening: whether each mode is a favourite, its custom name, and
// the sorted favourites on offer. Target: at most 2 ms median.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "display/CGDisplayTQR.h"
#include "foundation/CorePreferences.h"
#include "platform/preferences/FilePreferences.h"
#include "statusmenu/DisplayFavorites.h"

namespace {

CGDisplayRef MonitorWith150Modes() {
  auto display = std::make_shared<CGDisplayTQR>();
  display->VendorNumber = 4268;
  display->ModelNumber = 16620;
  display->SerialNumber = 810299981;
  display->DisplayProductName = QStringLiteral("Monitor");
  for (int i = 0; i < 150; ++i) {
    auto mode = std::make_shared<CGDisplayModeTQR>();
    // Three modes in a row share a size, so 150 modes give 50 sizes. Modes 0, 1 and 2 are all 640
    // x 480: mode 0 is plain at 59.94 Hz, mode 1 has doubled pixels (1280 x 960) at 60 Hz, mode 2
    // is plain at 60 Hz. So no two modes agree in size, pixels and rate at once.
    mode->Width = 640 + 16 * (i / 3);
    mode->Height = 480 + 9 * (i / 3);
    mode->WidthPixels = mode->Width * (i % 2 ? 2 : 1);
    mode->HeightPixels = mode->Height * (i % 2 ? 2 : 1);
    mode->RefreshRate = i % 3 == 0 ? 59.94 : 60.0;
    mode->IOFlags = 0x200003;
    mode->IODisplayModeID = i + 1;
    mode->New_PixelEncoding = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
    mode->Safe = true;
    display->AvailableModes.append(mode);
  }
  return display;
}

void BM_FavouritesOfOneMenuOpening(benchmark::State& state) {
  QTemporaryDir folder;
  Platform::SetPreferences(std::make_unique<FilePreferences>(folder.path()));
  // These statics outlive the function, which the library may call several times to settle the
  // iteration count, so they are cleared before Load runs on the new folder's store.
  CorePreferences::HasInitialized = false;
  CorePreferences::dPreferenceDefaults.reset();
  CorePreferences::Load();
  const CGDisplayRef display = MonitorWith150Modes();
  // Ten modes, 0 to 135, get a mark and a name before timing starts.
  for (int i = 0; i < 150; i += 15) {
    DisplayFavorites::SetFavorite(display, display->AvailableModes[i], true);
    DisplayFavorites::SetModeName(display, display->AvailableModes[i],
                                  QStringLiteral("Mode %1").arg(i));
  }
  for (auto _ : state) {
    // The sum gives the results a use, so that the compiler can't drop the lookups.
    int found = 0;
    for (const CGDisplayModeRef& mode : display->AvailableModes) {
      found += DisplayFavorites::IsFavorite(display, mode);
      found += !DisplayFavorites::ModeName(display, mode).isEmpty();
    }
    found += DisplayFavorites::AvailableModes(display).size();
    benchmark::DoNotOptimize(found);
  }
  DisplayFavorites::ResetState();
}
BENCHMARK(BM_FavouritesOfOneMenuOpening)->Unit(benchmark::kMicrosecond);

}  // namespace
