// The status menu at 6 displays × 150 modes and 16 × 400: building the
// model, making a display's submenu when it shows, rendering the root and
// what an opening shows. Each is measured next to a baseline of the same
// shape made in the same run, so that the ratio holds on a busy machine:
// - a plain tree of the rows an opening shows (the root and its two small
//   submenus; a display's submenu is made when it shows) and a plain list
//   of as many tag-table entries as the build reserves;
// - that plain tree alone;
// - a plain tree of the rows of one display's submenu;
// - a plain QMenu with the root's rows.
// Targets: the 6 × 150 build at most 1.5 times its baseline, the 16 × 400
// build under 10 ms, the root rendered in under 1 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <vector>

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
  MenuMachine(int displays, int modes) {
    Platform::SetPreferences(std::make_unique<FilePreferences>(folder.path()));
    CorePreferences::Load();
    Platform::SetMenuServices(std::make_unique<QtMenuServices>());
    Platform::SetStatusBar(std::make_unique<SimulatedStatusBar>());
    Platform::SetDisplayServices(ManyDisplays(displays, modes));
    CoreEngine::ResetState();
    CoreEngine::UpdateInternalDisplayDB(false);
    for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays) {
      DisplayFavorites::SetFavorite(display, display->AvailableModes[10], true);
      DisplayFavorites::SetFavorite(display, display->AvailableModes[75], true);
    }
    StatusMenuItem::CreateStatusItem();
    StatusMenuItem::CreateCocoaVersion();
  }
  ~MenuMachine() {
    StatusMenuItem::ResetState();
    CoreEngine::ResetState();
    Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
    Platform::SetPreferences(nullptr);
  }
};

// What the event loop does between two openings: the replaced menu and
// deleted widgets go.
void BetweenOpenings() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The rows an opening shows: a menu's items, and the items of each submenu
// made already (a display's rows and a mode's actions are made only when
// their submenu shows).
struct Shape {
  QString title;
  bool separator = false;
  bool submenu = false;
  std::vector<Shape> children;
};
std::vector<Shape> ShownShape(const NativeMenuRef& menu) {
  std::vector<Shape> rows;
  for (const NativeMenuItemRef& item : menu->items) {
    Shape row{item->title, item->separator, bool(item->submenu), {}};
    if (item->submenu && item->submenu->items.IsFilled()) row.children = ShownShape(item->submenu);
    rows.push_back(std::move(row));
  }
  return rows;
}
// The shown rows of the menu of the benchmark's machine, and the size of its
// tag table; no rows without a menu.
struct MachineShape {
  std::vector<Shape> rows;
  qsizetype tags = 0;
};
MachineShape ShapeOfTheMachine(const benchmark::State& state) {
  MenuMachine machine(int(state.range(0)), int(state.range(1)));
  if (!StatusMenuItem::mCurrentMenu) return {};
  return {ShownShape(StatusMenuItem::mCurrentMenu), StatusMenuItem::sSpecificResMenuTags.size()};
}
// The rows one display's submenu shows once made.
std::vector<Shape> DisplaySubmenuShape(const NativeMenuRef& submenu) {
  submenu->items.list();
  return ShownShape(submenu);
}
qsizetype CountRows(const std::vector<Shape>& rows) {
  qsizetype count = 0;
  for (const Shape& row : rows) count += 1 + CountRows(row.children);
  return count;
}

// The baseline's row: a title of its own, a flag and its children.
struct PlainRow {
  QString title;
  bool separator = false;
  QList<std::shared_ptr<PlainRow>> children;
};
QList<std::shared_ptr<PlainRow>> PlainTree(const std::vector<Shape>& rows) {
  QList<std::shared_ptr<PlainRow>> made;
  made.reserve(qsizetype(rows.size()));
  for (const Shape& row : rows) {
    auto plain = std::make_shared<PlainRow>();
    // A title made anew, as a build makes each.
    plain->title = QString(row.title.constData(), row.title.size());
    plain->separator = row.separator;
    plain->children = PlainTree(row.children);
    made.append(std::move(plain));
  }
  return made;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Args({6, 150})->Args({16, 400}); }

// The time to make a plain tree of the rows, freed outside the timing.
void TimePlainTree(benchmark::State& state, const std::vector<Shape>& shape) {
  if (shape.empty()) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    auto tree = std::make_unique<QList<std::shared_ptr<PlainRow>>>(PlainTree(shape));
    benchmark::DoNotOptimize(tree.get());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["rows shown"] = double(CountRows(shape));
}

void BM_BuildStatusMenu(benchmark::State& state) {
  MenuMachine machine(int(state.range(0)), int(state.range(1)));
  if (!StatusMenuItem::mCurrentMenu) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    benchmark::DoNotOptimize(StatusMenuItem::CreateCocoaVersion().get());
    state.PauseTiming();
    BetweenOpenings();
    state.ResumeTiming();
  }
  state.counters["rows shown"] = double(CountRows(ShownShape(StatusMenuItem::mCurrentMenu)));
}
BENCHMARK(BM_BuildStatusMenu)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline of the build: a plain tree of the rows an opening shows, and a
// plain list of as many short texts as the tag table holds.
void BM_PlainTreeOfShownRows(benchmark::State& state) {
  const MachineShape shape = ShapeOfTheMachine(state);
  if (shape.rows.empty()) return state.SkipWithError("no menu was built");
  const QString entries[3] = {QStringLiteral("1/-7"), QStringLiteral("1/-6"),
                              QStringLiteral("1/-4")};
  for (auto _ : state) {
    auto tree = std::make_unique<QList<std::shared_ptr<PlainRow>>>(PlainTree(shape.rows));
    auto table = std::make_unique<QStringList>();
    for (qsizetype i = 0; i < shape.tags; ++i) table->append(entries[i % 3]);
    benchmark::DoNotOptimize(tree.get());
    benchmark::DoNotOptimize(table.get());
    state.PauseTiming();
    tree.reset();
    table.reset();
    state.ResumeTiming();
  }
  state.counters["rows shown"] = double(CountRows(shape.rows));
}
BENCHMARK(BM_PlainTreeOfShownRows)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Second baseline of the build: the plain tree of the shown rows alone,
// without the tag table.
void BM_PlainTreeOfShownRowsAlone(benchmark::State& state) {
  TimePlainTree(state, ShapeOfTheMachine(state).rows);
}
BENCHMARK(BM_PlainTreeOfShownRowsAlone)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A display's submenu made as it shows, in a menu built afresh each time.
void BM_MakeDisplaySubmenu(benchmark::State& state) {
  MenuMachine machine(int(state.range(0)), int(state.range(1)));
  if (!StatusMenuItem::mCurrentMenu) return state.SkipWithError("no menu was built");
  qsizetype rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const NativeMenuRef root = StatusMenuItem::CreateCocoaVersion();
    BetweenOpenings();
    const NativeMenuRef submenu = root->items.first()->submenu;
    state.ResumeTiming();
    rows = submenu->items.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows shown"] =
      double(CountRows(DisplaySubmenuShape(StatusMenuItem::mCurrentMenu->items.first()->submenu)));
}
BENCHMARK(BM_MakeDisplaySubmenu)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline of a display's submenu: a plain tree of the rows it shows.
void BM_PlainTreeOfDisplaySubmenu(benchmark::State& state) {
  std::vector<Shape> shape;
  {
    MenuMachine machine(int(state.range(0)), int(state.range(1)));
    if (StatusMenuItem::mCurrentMenu)
      shape = DisplaySubmenuShape(StatusMenuItem::mCurrentMenu->items.first()->submenu);
  }
  TimePlainTree(state, shape);
}
BENCHMARK(BM_PlainTreeOfDisplaySubmenu)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What a click shows first: the root rendered.
void BM_RenderRoot(benchmark::State& state) {
  MenuMachine machine(int(state.range(0)), int(state.range(1)));
  const NativeMenuRef menu = StatusMenuItem::mCurrentMenu;
  if (!menu) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    std::unique_ptr<QMenu> rendered(QtMenuRenderer::Render(menu, nullptr));
    benchmark::DoNotOptimize(rendered.get());
    rendered.reset();
    BetweenOpenings();
  }
}
BENCHMARK(BM_RenderRoot)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline of the root: a plain QMenu with the same rows and empty submenus.
void BM_PlainQMenuRoot(benchmark::State& state) {
  const std::vector<Shape> shape = ShapeOfTheMachine(state).rows;
  if (shape.empty()) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    auto menu = std::make_unique<QMenu>();
    for (const Shape& row : shape) {
      if (row.separator)
        menu->addSeparator();
      else if (row.submenu)
        menu->addMenu(row.title);
      else
        menu->addAction(row.title);
    }
    benchmark::DoNotOptimize(menu.get());
    menu.reset();
    BetweenOpenings();
  }
}
BENCHMARK(BM_PlainQMenuRoot)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What an opening renders: the root menu and, as the user moves over them,
// every display's submenu; the mode submenus are rendered when they show.
void BM_RenderStatusMenu(benchmark::State& state) {
  MenuMachine machine(6, 150);
  const NativeMenuRef menu = StatusMenuItem::mCurrentMenu;
  if (!menu) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    std::unique_ptr<QMenu> rendered(QtMenuRenderer::Render(menu, nullptr));
    for (QAction* action : rendered->actions())
      if (action->menu()) emit action->menu()->aboutToShow();
    benchmark::DoNotOptimize(rendered.get());
    rendered.reset();
    BetweenOpenings();
  }
}
BENCHMARK(BM_RenderStatusMenu)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Every submenu at once, for comparison: the most the whole tree can cost.
void BM_RenderWholeStatusMenu(benchmark::State& state) {
  MenuMachine machine(6, 150);
  const NativeMenuRef menu = StatusMenuItem::mCurrentMenu;
  if (!menu) return state.SkipWithError("no menu was built");
  for (auto _ : state) {
    std::unique_ptr<QMenu> rendered(QtMenuRenderer::Render(menu, nullptr, nullptr, true));
    benchmark::DoNotOptimize(rendered.get());
    rendered.reset();
    BetweenOpenings();
  }
}
BENCHMARK(BM_RenderWholeStatusMenu)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
