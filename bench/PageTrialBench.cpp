// A notice's trial, with the real measure, on its worker: the memory it
// takes at a screen's size (target: at 7680 x 4320 within 20 MB of what it
// takes at 1280 x 800), and the lengths repeated trials of one page show
// (target: one length for each page; ordinary pages whole, the long-word
// shapes cut).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <memory>

#include "services/LegacyUpdateEngine.h"
#include "support/OrdinaryPages.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/PageLayoutTrial.h"

namespace {

// The process's peak resident size since it was last reset, in kB.
qint64 PeakKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Lets the peak start again from what the process holds now.
void ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

PageLayoutTrial::Setting NoticeSetting(QSize screen) {
  PageLayoutTrial::Setting setting;
  setting.font = QGuiApplication::font().toString();
  setting.option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setting.narrowest = 580;
  setting.largest = screen;
  return setting;
}

QString Notice(const QString& heading, const QString& text) {
  return "<h2>" + heading + "</h2><p>" + text + "</p>";
}

// Pairs of regional indicators, as the long-word script writes them.
QString Flags(int count) {
  QString text;
  for (int i = 0; i < count; ++i) {
    const char32_t pair[] = {char32_t(0x1F1E6 + i % 26), char32_t(0x1F1E6 + i / 26 % 26)};
    text += QString::fromUcs4(pair, 2);
  }
  return Notice("Flags", text);
}

QString Shape(int which) {
  switch (which) {
    case 0:
      return CoreWhiteLabel::ReleaseNotesPage(ThirtyVersionsInATable());
    case 1:
      return JapaneseNotice();
    case 2:
      return Notice("One long word", QString::fromUtf8("\u05d0a").repeated(50'000));
    case 3:
      return Flags(25'000);
    case 4:
      return Notice("Accents", "a" + QString(100'000, QChar(0x0301)));
    case 5: {
      QString hands;
      for (int i = 0; i < 25'000; ++i) {
        const char32_t hand[] = {0x1F44B, char32_t(0x1F3FB + i % 5)};
        hands += QString::fromUcs4(hand, 2);
      }
      return Notice("Hands", hands);
    }
    case 6:
      return Notice("Families", QString::fromUtf8("\U0001F468\u200d\U0001F469\u200d\U0001F467"
                                                  "\u200d\U0001F466")
                                    .repeated(9'000));
    default:
      return Flags(3'000);
  }
}
const char* const kShapes[] = {"release notes of 30 versions",
                               "Japanese notice",
                               "one long word",
                               "25,000 flags",
                               "100,000 accents",
                               "25,000 hands",
                               "9,000 families",
                               "3,000 flags"};

void OnWorker(std::function<void()> work) {
  const std::unique_ptr<QThread> worker(QThread::create(std::move(work)));
  worker->start();
  worker->wait();
}

// The trial of `page` on a worker, as the viewer runs it.
PageLayoutTrial::Outcome Trial(const QString& page, const PageLayoutTrial::Setting& setting) {
  PageLayoutTrial::Outcome outcome;
  OnWorker([&] {
    const std::atomic<bool> cancelled = false;
    const PageLayoutTrial::Cost budget = HTMLViewerTQR::kLayoutBudget;
    outcome = PageLayoutTrial::Run(page, budget, cancelled, [&](const QString& part) {
      return PageLayoutTrial::Measure(part, setting, budget, cancelled);
    });
  });
  return outcome;
}

// The trial of the Japanese notice at the screen's size: what the process's
// peak grows by, and what the page shown measures.
void BM_NoticeTrialAtScreenSize(benchmark::State& state) {
  const QSize screen(int(state.range(0)), int(state.range(1)));
  const QString page = JapaneseNotice();
  const PageLayoutTrial::Setting setting = NoticeSetting(screen);
  Trial(page, setting);  // the fonts' first use is no screen's
  qint64 growth = 0;
  for (auto _ : state) {
    ResetPeak();
    const qint64 before = PeakKilobytes();
    benchmark::DoNotOptimize(Trial(page, setting));
    growth = std::max(growth, PeakKilobytes() - before);
  }
  state.counters["peak_growth_MB"] = double(growth) / 1024;
  // The least of a few measures: what the page costs, without disturbance.
  PageLayoutTrial::Cost measured = std::chrono::hours(1);
  OnWorker([&] {
    const std::atomic<bool> cancelled = false;
    const QString shown = HTMLViewerTQR::PageAsShown(page).html;
    for (int i = 0; i < 5; ++i)
      measured = std::min(
          measured, PageLayoutTrial::Measure(shown, setting, std::chrono::hours(1), cancelled));
  });
  state.counters["measured_ms"] = double(measured.count()) / 1e6;
}
BENCHMARK(BM_NoticeTrialAtScreenSize)
    ->Args({1280, 800})
    ->Args({7680, 4320})
    ->Args({16000, 8000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Repeated trials of one page at 1920 x 1080: the shortest and longest
// limit found, and whether the page showed whole.
void BM_TrialLengths(benchmark::State& state) {
  const QString page = Shape(int(state.range(0)));
  state.SetLabel(kShapes[state.range(0)]);
  const PageLayoutTrial::Setting setting = NoticeSetting(QSize(1920, 1080));
  qsizetype shortest = std::numeric_limits<qsizetype>::max();
  qsizetype longest = 0;
  bool whole = true;
  for (auto _ : state) {
    const PageLayoutTrial::Outcome outcome = Trial(page, setting);
    shortest = std::min(shortest, outcome.limit);
    longest = std::max(longest, outcome.limit);
    whole = whole && outcome.complete;
  }
  state.counters["shortest"] = double(shortest);
  state.counters["longest"] = double(longest);
  state.counters["whole"] = whole;
}
BENCHMARK(BM_TrialLengths)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
