// The status menu of 6 displays with 150 modes each: building the model
// (target: at most 2 ms median) and rendering it into QMenu widgets for an
// opening (target: at most 10 ms median).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>

#include "SixDisplays.h"
#include "display/CoreEngine.h"
#include "foundation/CorePreferences.h"
#include "platform/menus/QtMenuServices.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/statusbar/QtMenuRenderer.h"
#include "platform/statusbar/StatusBar.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/StatusMenuItem.h"

namespace {

// Loaded preferences in a folder of their own, the real menu services, the
// machine read, a status item, and two favourites per display.
struct MenuMachine {
  QTemporaryDir folder;
  MenuMachine() {
    Platform::SetPreferences(std::make_unique<FilePreferences>(folder.path()));
    CorePreferences::Load();
    Platform::SetMenuServices(std::make_unique<QtMenuServices>());
    Platform::SetStatusBar(std::make_unique<SimulatedStatusBar>());
    Platform::SetDisplayServices(SixDisplays());
    CoreEngine::ResetState();
    CoreEngine::UpdateInternalDisplayDB(false);
    for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays) {
      DisplayFavorites::SetFavorite(display, display->AvailableModes[10], true);
      DisplayFavorites::SetFavorite(display, display->AvailableModes[75], true);
    }
    StatusMenuItem::CreateMenu();
  }
  ~MenuMachine() {
    StatusMenuItem::ResetState();
    CoreEngine::ResetState();
    Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
    Platform::SetPreferences(nullptr);
  }
};

qsizetype CountItems(const NativeMenuRef& menu) {
  qsizetype count = 0;
  for (const NativeMenuItemRef& item : menu->items) count += 1 + (item->submenu ? CountItems(item->submenu) : 0);
  return count;
}

void BM_BuildStatusMenu(benchmark::State& state) {
  MenuMachine machine;
  if (!StatusMenuItem::mCurrentMenu) return state.SkipWithError("no menu was built");
  for (auto _ : state) benchmark::DoNotOptimize(StatusMenuItem::CreateCocoaVersion().get());
  state.counters["items"] = double(CountItems(StatusMenuItem::mCurrentMenu));
}
BENCHMARK(BM_BuildStatusMenu)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What an opening renders: the root menu and, as the user moves over them,
// every display's submenu; the mode submenus are rendered when they show.
void BM_RenderStatusMenu(benchmark::State& state) {
  MenuMachine machine;
  const NativeMenuRef menu = StatusMenuItem::mCurrentMenu;
  if (!menu) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    std::unique_ptr<QMenu> rendered(QtMenuRenderer::Render(menu, nullptr));
    for (QAction* action : rendered->actions())
      if (action->menu()) emit action->menu()->aboutToShow();
    benchmark::DoNotOptimize(rendered.get());
    rendered.reset();
    // What the event loop does between two openings.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_RenderStatusMenu)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every submenu at once, for comparison: the most the whole tree can cost.
void BM_RenderWholeStatusMenu(benchmark::State& state) {
  MenuMachine machine;
  const NativeMenuRef menu = StatusMenuItem::mCurrentMenu;
  if (!menu) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    std::unique_ptr<QMenu> rendered(QtMenuRenderer::Render(menu, nullptr, nullptr, true));
    benchmark::DoNotOptimize(rendered.get());
    rendered.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_RenderWholeStatusMenu)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
