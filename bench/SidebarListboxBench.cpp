// The list at 10,000 rows of 5 columns: filling it and sorting it by one
// column (target: at most 20 ms each, median), and what selecting a row asks
// to be redrawn (target: only the rows that changed, whatever the row count;
// a redraw of the whole control paints the rows in view, counted as such).

#include <benchmark/benchmark.h>

#include <QStringList>
#include <vector>

#include "ui/controls/SidebarListbox.h"

namespace {

constexpr int kRows = 10000;

std::vector<QStringList> RowTexts() {
  std::vector<QStringList> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const int scrambled = (i * 7919) % kRows;
    rows.push_back({QStringLiteral("Display %1").arg(scrambled), QString::number(scrambled % 97),
                    QStringLiteral("%1 x %2").arg(640 + scrambled % 3000).arg(480 + i % 2000),
                    QStringLiteral("%1 Hz").arg(30 + i % 200), QStringLiteral("Mode %1").arg(i)});
  }
  return rows;
}

void Fill(SidebarListbox& list, const std::vector<QStringList>& rows) {
  list.SetColumnCount(5);
  for (const QStringList& texts : rows) list.AddRowWithColumnsTQR(texts);
}

void BM_SidebarListboxAdd10000Rows(benchmark::State& state) {
  const auto rows = RowTexts();
  for (auto _ : state) {
    SidebarListbox list;
    Fill(list, rows);
    benchmark::DoNotOptimize(list.RowCount());
  }
}
BENCHMARK(BM_SidebarListboxAdd10000Rows)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SidebarListboxSort10000Rows(benchmark::State& state) {
  const auto rows = RowTexts();
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    SidebarListbox list;
    Fill(list, rows);
    list.SetSortingColumn(column);
    state.ResumeTiming();
    list.Sort();
    benchmark::DoNotOptimize(list.CellTextAt(0, 0));
  }
}
// Column 1 holds numbers, column 0 texts.
BENCHMARK(BM_SidebarListboxSort10000Rows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

class CountingListener : public ListBoxModelListener {
 public:
  explicit CountingListener(const ListBoxModel& model) : mModel(model) {}
  void RepaintRequested(int row, int) override {
    const int height = mModel.DefaultRowHeight();
    rows += row >= 0 ? 1 : (height > 0 ? mModel.Height() / height + 1 : 0);
  }
  void LayoutChanged() override {}
  long rows = 0;

 private:
  const ListBoxModel& mModel;
};

void BM_SidebarListboxSelectRowRedraws(benchmark::State& state) {
  SidebarListbox list;
  Fill(list, RowTexts());
  list.SetSize(400, 300);
  CountingListener counter(list);
  list.SetListener(&counter);
  int row = 0;
  long selections = 0;
  for (auto _ : state) {
    list.SetSelectedRowIndex(row);
    row = (row + 4999) % kRows;
    ++selections;
  }
  state.counters["rows_redrawn_per_select"] =
      static_cast<double>(counter.rows) / static_cast<double>(selections);
  list.SetListener(nullptr);
}
BENCHMARK(BM_SidebarListboxSelectRowRedraws);

}  // namespace
