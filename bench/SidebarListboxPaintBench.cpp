// Painting the program's list: a full 1000 x 800 view of a 10,000-row
// striped list (target: at most 8 ms, median), and how many cells scrolling
// by one row repaints (target: only the row that comes into view).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "platform/colors/SystemColors.h"
#include "ui/controls/ListGraphics.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"

namespace {

constexpr int kRows = 10000;
constexpr int kWidth = 1000;
constexpr int kHeight = 800;

void FillStriped(SidebarListbox& list) {
  list.SetColumnCount(5);
  list.SetColumnWidths("300,150,200,150,200");
  list.SetSize(kWidth, kHeight);
  list.SetBackgroundStyle(1);
  list.SetShowGridLines(true);
  for (int i = 0; i < kRows; ++i)
    list.AddRowWithColumnsTQR({QStringLiteral("Display %1").arg(i), QString::number(i % 97),
                               QStringLiteral("%1 x %2").arg(640 + i % 3000).arg(480 + i % 2000),
                               QStringLiteral("%1 Hz").arg(30 + i % 200),
                               QStringLiteral("Mode %1").arg(i)});
  list.SetSelectedRowIndex(5);
}

// Every cell of the view, the rows of the middle of the list, the way the
// view paints them.
void BM_SidebarListboxPaintFullView(benchmark::State& state) {
  Platform::SetSystemColors(std::make_unique<PaletteSystemColors>());
  SidebarListbox list;
  FillStriped(list);
  list.SetScrollPosition(kRows / 2);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const int rowHeight = list.DefaultRowHeight();
  for (auto _ : state) {
    QPainter painter(&image);
    for (int index = 0; index * rowHeight < kHeight; ++index) {
      const int row = list.ScrollPosition() + index;
      for (int column = 0; column < list.ColumnCount(); ++column) {
        PainterListGraphics g(painter, QRectF(list.ColumnLeft(column), index * rowHeight,
                                              list.ColumnWidthActual(column), rowHeight));
        list.Event_CellBackgroundPaint(g, row, column);
      }
    }
  }
  Platform::SetSystemColors(std::make_unique<SimulatedSystemColors>());
}
BENCHMARK(BM_SidebarListboxPaintFullView)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The view itself: the cells repainted per one-row scroll.
void BM_SidebarListboxScrollOneRowRepaints(benchmark::State& state) {
  SidebarListbox list;
  SidebarListboxView view(list);
  FillStriped(list);
  view.resize(kWidth, kHeight);
  view.show();
  QCoreApplication::processEvents();
  long cells = 0;
  list.Events.PaintCellBackground = [&](ListGraphics&, int, int) {
    ++cells;
    return false;
  };
  long scrolls = 0;
  int position = 0;
  for (auto _ : state) {
    position = position + 1 < kRows / 2 ? position + 1 : 0;
    view.verticalScrollBar()->setValue(position);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ++scrolls;
  }
  state.counters["cells_repainted_per_scroll"] =
      static_cast<double>(cells) / static_cast<double>(scrolls);
  state.counters["cells_in_view"] =
      static_cast<double>(list.ColumnCount() * (kHeight / list.DefaultRowHeight() + 1));
}
BENCHMARK(BM_SidebarListboxScrollOneRowRepaints)->Iterations(200);

}  // namespace
