#include <gtest/gtest.h>

#include <algorithm>

#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/PageLayoutTrial.h"

namespace {

using PageLayoutTrial::Cost;
using namespace std::chrono_literals;

TEST(PageLayoutTrialTest, TheLargestPartWithinTheBudgetIsShownAndTheFirstTooCostlyIsTheLastTried) {
  const QString words = QString("word ").repeated(30'000);  // past the writer's own bound
  // The parts tried weigh 500, 1,000, 2,000 ... 64,000 and the writer's
  // bound of 100,000; the first too costly is measured twice and is the last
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
      {"a long page, cheap", words, 1us, 0us, HTMLViewerTQR::kShownPageLimit, true, 9},
      {"a long page, costly", words, 20us, 0us, 8'000, false, 7},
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
