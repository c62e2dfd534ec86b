// Select All and Copy in the viewer of a page whose long words got break
// opportunities, as the main thread does them (target: each at most 50 ms
// on an 89,000-character page). Under X11 Select All makes the selection's
// data for the primary selection; a copy's text and HTML are what a paste
// takes out.

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include "ui/controls/HTMLViewerTQR.h"

namespace {

class Viewer : public HTMLViewerTQR {
 public:
  using HTMLViewerTQR::createMimeDataFromSelection;
};

// Paragraphs of words and addresses too long to show unbroken, 89,000
// characters in all; or one word of 100,000 letters.
QString Page(int which) {
  if (which == 1) return QString(100'000, 'w');
  const QString address = QString("https://example.com/notes/").repeated(6);
  const QString paragraph =
      "<p>Read about the refresh rates at " + address + " " + address + "</p>";
  QString page;
  for (int i = 0; i < 258; ++i) page += paragraph;
  return page;
}

void Show(Viewer& viewer, int which, benchmark::State& state) {
  // Shown whole, whatever the machine's load makes its trial find.
  HTMLViewerTQR::SetLayoutCost([](const QString&, const PageLayoutTrial::Setting&,
                                  const std::atomic<bool>&) { return PageLayoutTrial::Cost(); });
  static QTemporaryDir folder;
  QFile file(folder.filePath(QStringLiteral("page%1.html").arg(which)));
  if (!file.open(QIODevice::WriteOnly)) state.SkipWithError("no page file");
  file.write(Page(which).toUtf8());
  file.close();
  viewer.resize(800, 600);
  viewer.setSource(QUrl::fromLocalFile(file.fileName()), QTextDocument::HtmlResource);
  QElapsedTimer waited;
  waited.start();
  while (viewer.IsPreparing() && waited.elapsed() < 60'000) QCoreApplication::processEvents();
  state.counters["characters"] = double(viewer.document()->characterCount());
}

void BM_SelectAll(benchmark::State& state) {
  Viewer viewer;
  Show(viewer, int(state.range(0)), state);
  for (auto _ : state) {
    viewer.selectAll();
    QMimeData* data = viewer.createMimeDataFromSelection();
    benchmark::DoNotOptimize(data->text().size() + data->html().size());
    delete data;
    viewer.moveCursor(QTextCursor::Start);
  }
}
BENCHMARK(BM_SelectAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Copy(benchmark::State& state) {
  Viewer viewer;
  Show(viewer, int(state.range(0)), state);
  viewer.selectAll();
  for (auto _ : state) {
    viewer.copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    benchmark::DoNotOptimize(data->text().size() + data->html().size());
  }
}
BENCHMARK(BM_Copy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
