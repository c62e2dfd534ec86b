#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSet>
#include <algorithm>
#include <random>

#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/PageLayoutTrial.h"

namespace {

using PageLayoutTrial::Cost;
using namespace std::chrono_literals;

TEST(PageLayoutTrialTest, TheLargestPartWithinTheBudgetIsShownAndTheFirstTooCostlyIsTheLastTried) {
  const QString words = QString("word ").repeated(30'000);  // past the writer's own bound
  // The parts tried weigh 500, 1,000, 2,000 ... 64,000 and 128,000, which
  // the writer's own bound cuts; the first that does not fit is measured
  // three times, or twice when both pass the budget, and is the last
  // measured. The first measure of all may also pay what a thread's first
  // use of its fonts costs, which is not the page's.
  const struct {
    const char* what;
    QString page;
    Cost eachCharacter;
    Cost firstMeasure;
    qsizetype limit;
    bool complete;
    int tried;
  } rows[] = {
      {"a short page", "<p>Short</p>", 1us, 0us, PageLayoutTrial::kFirstPart, true, 1},
      {"a short page, the thread's first", "<p>Short</p>", 1us, 1s, PageLayoutTrial::kFirstPart,
       true, 2},
      {"a long page, cheap", words, 1us, 0us, 128'000, true, 9},
      // Its part of 8,000 costs 160 ms: near the budget, so not shown.
      {"a long page, costly", words, 20us, 0us, 4'000, false, 7},
      {"a long page, costlier", words, 40us, 0us, 2'000, false, 6},
      {"a page too costly from its first part", words, 1ms, 0us, 0, false, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QList<qsizetype> tried;
    const std::atomic<bool> cancelled = false;
    const PageLayoutTrial::Outcome outcome = PageLayoutTrial::Run(
        row.page, HTMLViewerTQR::kLayoutBudget, cancelled, [&](const QString& part) {
          tried << part.size();
          return row.eachCharacter * part.size() + (tried.size() == 1 ? row.firstMeasure : 0us);
        });
    EXPECT_EQ(outcome.limit, row.limit);
    EXPECT_EQ(outcome.complete, row.complete);
    EXPECT_EQ(tried.size(), row.tried);
    EXPECT_TRUE(std::is_sorted(tried.begin(), tried.end())) << "each part is longer";
  }
}

// Measures of one part differ by a tenth either way from trial to trial;
// a page whose part of `edge` costs the budget is shown to the same length
// by every trial.
TEST(PageLayoutTrialTest, APartNearTheBudgetIsDecidedAlikeWhateverTheNoiseOfItsMeasures) {
  const QString words = QString("word ").repeated(30'000);
  for (qsizetype edge : {2'000, 16'000}) {
    SCOPED_TRACE(edge);
    const Cost budget = HTMLViewerTQR::kLayoutBudget;
    const qsizetype edgeSize = HTMLViewerTQR::PageAsShown(words, edge).html.size();
    std::mt19937 noise(7);
    std::uniform_real_distribution<double> tenth(0.9, 1.1);
    QSet<qsizetype> limits;
    for (int trial = 0; trial < 30; ++trial) {
      const std::atomic<bool> cancelled = false;
      limits << PageLayoutTrial::Run(words, budget, cancelled, [&](const QString& part) {
                  return std::chrono::duration_cast<Cost>(budget * tenth(noise) * part.size() /
                                                          edgeSize);
                }).limit;
    }
    EXPECT_EQ(limits, QSet<qsizetype>{edge / 2});
  }
}

// However large the screen, the trial paints a strip of a viewport at a time.
TEST(PageLayoutTrialTest, ATrialOnTheLargestScreenPaintsOnNoCanvasLargerThanItsTile) {
  const QString page = "<h2>Notice</h2>" + QString("<p>Word after word.</p>").repeated(400);
  for (qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    PageLayoutTrial::Setting setting;
    setting.font = QGuiApplication::font().toString();
    setting.narrowest = 580;
    setting.largest = QSize(16000, 8000);
    setting.pixelRatio = ratio;
    QList<QImage> canvases;
    const std::atomic<bool> cancelled = false;
    PageLayoutTrial::Measure(page, setting, std::chrono::hours(1), cancelled,
                             [&](const QImage& canvas) { canvases << canvas; });
    ASSERT_FALSE(canvases.isEmpty());
    for (const QImage& canvas : canvases) {
      EXPECT_LE(qint64(canvas.width()) * canvas.height(), PageLayoutTrial::kTilePixels);
      EXPECT_EQ(canvas.width(), qRound(16000 * ratio)) << "a strip spans the viewport";
    }
  }
}

TEST(PageLayoutTrialTest, ACancelledTrialEndsAfterThePartItWasCancelledIn) {
  const QString words = QString("word ").repeated(30'000);
  std::atomic<bool> cancelled = false;
  int tried = 0;
  const PageLayoutTrial::Outcome outcome =
      PageLayoutTrial::Run(words, HTMLViewerTQR::kLayoutBudget, cancelled, [&](const QString&) {
        if (++tried == 2) cancelled = true;
        return Cost();
      });
  EXPECT_EQ(tried, 2);
  EXPECT_EQ(outcome.limit, PageLayoutTrial::kFirstPart);
  EXPECT_EQ(PageLayoutTrial::Run(words, HTMLViewerTQR::kLayoutBudget, cancelled,
                                 [&](const QString&) { return ++tried, Cost(); })
                .limit,
            0);
  EXPECT_EQ(tried, 2) << "a trial cancelled before it began measures nothing";
}

}  // namespace
