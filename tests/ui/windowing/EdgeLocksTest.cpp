/*
 * Checks how small a page may become before its edge-locked controls collide, shrink too far or
 * leave it. Each row of the table builds controls on a fresh page, with their designed places and
 * locks, and EdgeLocks::Least turns these and the designed page size into a smallest size.
 * Separate tests cover a label whose text wraps, and a LockedPage that takes up new places after
 * its controls were fitted. Expected sizes are written as sums of the designed coordinates, so a
 * row shows which gap was used up.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "ui/windowing/EdgeLocks.h"

namespace {

constexpr int L = EdgeLocks::L, T = EdgeLocks::T, R = EdgeLocks::R, B = EdgeLocks::B;

// A page of 400 x 300 with the controls a row puts on it; -1 where a row
// has nothing to say about a side.
struct Row {
  const char* shows;
  // Runs inside the test and not while the table is built, because a widget needs the running
  // application. The page owns what is made here and deletes it when the row ends.
  std::function<QList<EdgeLocks::Locked>(QWidget& page)> controls;
  int width;
  int height;
};

QWidget* Plain(QWidget& page) { return new QWidget(&page); }

const Row kRows[] = {
    {"a list locked to every edge keeps a header and a few rows",
     [](QWidget& page) {
       // Stretched both ways, the edit may shrink from 260 to 120 high; the page gives up those
       // 140 and stops at 160.
       return QList<EdgeLocks::Locked>{
           {new QPlainTextEdit(&page), {20, 20, 360, 260}, L | T | R | B}};
     },
     -1, 300 - (260 - 120)},
    {"a button locked to the bottom stops 8 points under what stays above it",
     [](QWidget& page) {
       // The upper control ends at 40 and the lower starts at 80. Keeping 8 between them leaves 32
       // to give up, so the page stops at 268.
       return QList<EdgeLocks::Locked>{{Plain(page), {20, 20, 100, 20}, L | T},
                                       {Plain(page), {20, 80, 100, 20}, L | B}};
     },
     -1, 300 - (80 - 40 - 8)},
    {"or at its designed distance where that is less",
     [](QWidget& page) {
       // The designed gap is 44 - 40 = 4, already under 8, so the page keeps its full 300.
       return QList<EdgeLocks::Locked>{{Plain(page), {20, 20, 100, 20}, L | T},
                                       {Plain(page), {20, 44, 100, 20}, L | B}};
     },
     -1, 300},
    {"a button locked to the right stops 8 points beside one on its row",
     [](QWidget& page) {
       // Both stand at y 20, so the right one may travel from 280 to 128: 152 less page, which
       // leaves 248.
       return QList<EdgeLocks::Locked>{{Plain(page), {20, 20, 100, 20}, L | T},
                                       {Plain(page), {280, 20, 100, 20}, R | T}};
     },
     400 - (280 - 120 - 8), -1},
    {"and passes one on another row, as far as the page's edge",
     [](QWidget& page) {
       return QList<EdgeLocks::Locked>{{Plain(page), {20, 20, 100, 20}, L | T},
                                       {Plain(page), {280, 60, 100, 20}, R | T}};
     },
     400 - (400 - 120 - 8), -1},
    {"controls of different parents never meet",
     [](QWidget& page) {
       QWidget* other = Plain(page);
       other->setGeometry(0, 0, 400, 300);
       // Same coordinates as the pair that met at 248, but without a common parent the right one
       // travels on to 8 from the edge, which gives 128.
       return QList<EdgeLocks::Locked>{{Plain(page), {20, 20, 100, 20}, L | T},
                                       {new QWidget(other), {280, 20, 100, 20}, R | T}};
     },
     400 - (280 - 8), -1},
    {"a control that stays where it is keeps inside the page's edge",
     [](QWidget& page) {
       return QList<EdgeLocks::Locked>{{Plain(page), {20, 20, 300, 200}, L | T}};
     },
     20 + 300 + 8, 20 + 200 + 8},
    {"a panel takes what the controls on it need, not its pages' minimum",
     [](QWidget& page) {
       auto* panel = new QTabWidget(&page);
       auto* tab = new QWidget();
       // Counted in, this minimum would push the result far above the 128 x 88 that the label
       // needs.
       tab->setMinimumSize(380, 280);
       panel->addTab(tab, QStringLiteral("Tab"));
       return QList<EdgeLocks::Locked>{
           {panel, {0, 0, 400, 300}, L | T | R | B},
           {new QLabel(QStringLiteral("x"), tab), {20, 60, 100, 20}, L | T}};
     },
     20 + 100 + 8, 60 + 20 + 8},
};

TEST(EdgeLocksTest, APageIsNoSmallerThanWhereItsControlsWouldMeetOrLeaveIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.shows);
    QWidget page;
    const QSize least = EdgeLocks::Least(QSize(400, 300), row.controls(page));
    if (row.width >= 0) EXPECT_EQ(least.width(), row.width);
    if (row.height >= 0) EXPECT_EQ(least.height(), row.height);
  }
}

// Narrower than designed, a label that wraps keeps the lines it has.
TEST(EdgeLocksTest, AWrappedLabelStretchedAcrossThePageKeepsItsLines) {
  QWidget page;
  auto* label =
      new QLabel(QStringLiteral("Please review the release notes before downloading to confirm the "
                                "system requirements."),
                 &page);
  label->setWordWrap(true);
  const QRect design(20, 20, 360, label->heightForWidth(360));
  const QSize least = EdgeLocks::Least(QSize(400, 300), {{label, design, L | T | R}});
  // Locked left and right, the label loses as much width as the page: a page 350 wide would leave
  // it 310.
  const int narrowest = design.width() - (400 - least.width());
  EXPECT_LT(least.width(), 400);
  EXPECT_LE(label->heightForWidth(narrowest), design.height());
  // One point narrower has to cost another line, which shows that Least stopped at the exact width
  // and not earlier.
  EXPECT_GT(label->heightForWidth(narrowest - 1), design.height());
}

// A page that holds its controls apart is never made smaller than that,
// also once its controls were fitted to a larger text.
TEST(EdgeLocksTest, ALockedPageHeldApartFollowsItsFittedControls) {
  LockedPage page(QSize(400, 300));
  auto* label = new QLabel(QStringLiteral("x"));
  page.Place(label, {20, 20, 100, 20}, L | T);
  auto* button = new QPushButton(QStringLiteral("OK"));
  page.Place(button, {280, 260, 100, 20}, R | B);
  page.HoldControlsApart();
  EXPECT_EQ(page.minimumSize(), QSize(20 + 100 + 8, 300 - (260 - 40 - 8)));
  // The fitting made the label 40 points taller and the page as much.
  label->setGeometry(20, 20, 100, 60);
  button->move(280, 300);
  // The new places have to be set before this call. The gap between label and button is still 220,
  // so 212 can be given up as before, now from 340, which leaves 128.
  page.AdoptFittedPlaces(QSize(0, 40));
  EXPECT_EQ(page.Design(), QSize(400, 340));
  EXPECT_EQ(page.minimumSize().height(), 340 - (300 - 80 - 8));
}

}  // namespace
