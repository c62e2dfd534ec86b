/*
 * Checks how a hand-placed form makes room when its texts need more space than they were drawn
 * with. Each test places controls, asks Windowing::TextNeeds what a text will take, runs
 * Windowing::FitToText on the form and compares the new places with sums of the old ones and the
 * growth. Expected values come from TextNeeds and not from fixed numbers, because text sizes
 * depend on the fonts of the machine. What is needed has to be measured before the fitting, while
 * the designed sizes still stand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/ExtensionRectControl.h"
#include "ui/windowing/TextFit.h"

namespace {

// A hand-placed form in a font larger than the one it was drawn for.
class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont big = owner.font();
    big.setPointSize(16);
    // Children made later inherit this font, so it is their text and not their place that changed
    // since the design.
    owner.setFont(big);
    // Sets minimum and maximum alike, which the fitting has to keep up when it makes the window
    // larger.
    owner.setFixedSize(300, 200);
  }
  QLabel* Label(const QString& text, const QRect& place, bool wrap = false) {
    auto* label = new QLabel(text, &owner);
    label->setWordWrap(wrap);
    label->setGeometry(place);
    return label;
  }
  // Has no text and so no growth of its own; it shows how neighbours are moved and how a pane
  // follows its contents.
  QWidget* Box(const QRect& place, QWidget* parent = nullptr) {
    auto* box = new QWidget(parent ? parent : &owner);
    box->setGeometry(place);
    return box;
  }
  QWidget owner;
};

TEST_F(TextFitTest, AWrappedLabelGrowsInHeightAndWhatIsBelowMovesDownWithTheWindow) {
  const QString text =
      QStringLiteral("A help text long enough to need several lines at this width.");
  QLabel* help = Label(text, {20, 20, 200, 14}, true);
  QWidget* beside = Box({240, 20, 40, 10});
  QWidget* below = Box({20, 60, 100, 20});
  const int needed = Windowing::TextNeeds(help).height();
  // If the text already fitted, the checks below would pass without any growth to show.
  ASSERT_GT(needed, 14);

  const QSize grown = Windowing::FitToText(&owner);

  EXPECT_EQ(help->geometry(), QRect(20, 20, 200, needed));
  // As high as the opening check asks.
  EXPECT_EQ(ExtensionRectControl::GetBestHeightTQR(help), needed);
  // Starts level with the help text, so it belongs to the same row and stays where it is.
  EXPECT_EQ(beside->geometry(), QRect(240, 20, 40, 10));
  // Everything below moves by the growth alone. If 54 were needed, the growth would be 40, the box
  // would go from 60 to 100 and the window from 200 to 240 high.
  EXPECT_EQ(below->geometry(), QRect(20, 60 + needed - 14, 100, 20));
  EXPECT_EQ(grown, QSize(0, needed - 14));
  // A fixed-size window stays fixed, at its new size.
  EXPECT_EQ(owner.minimumSize(), owner.maximumSize());
  EXPECT_EQ(owner.size(), QSize(300, 200 + needed - 14));
}

TEST_F(TextFitTest, OneLineTextsGrowInWidthAndTheirRowMakesRoom) {
  struct Row {
    const char* shows;
    bool rightAligned;
    bool button;
  } rows[] = {
      {"a label grows to the right and pushes its neighbour", false, false},
      {"a right-aligned label grows to the left, its right edge kept", true, false},
      {"a button grows to the right and pushes its neighbour", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    QWidget form;
    QFont big = form.font();
    big.setPointSize(16);
    form.setFont(big);
    form.resize(500, 100);
    QWidget* text = nullptr;
    if (row.button) {
      text = new QPushButton(QStringLiteral("Open Login Items\u2026"), &form);
    } else {
      auto* label = new QLabel(QStringLiteral("Display name:"), &form);
      if (row.rightAligned) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      text = label;
    }
    // Ends at 230, with 10 free before the field at 240. The height of 40 is ample, so that the
    // width is what has to grow.
    text->setGeometry(200, 10, 30, 40);
    auto* field = new QWidget(&form);
    field->setGeometry(240, 10, 200, 40);
    const int wider = Windowing::TextNeeds(text).width() - 30;
    ASSERT_GT(wider, 0);

    Windowing::FitToText(&form);

    EXPECT_EQ(text->width(), 30 + wider);
    if (row.rightAligned) {
      // The growth goes to the left: 50 more would put the text at 150, still ending at 230, and
      // neither field nor form has a reason to change.
      EXPECT_EQ(text->x() + text->width(), 230);
      EXPECT_EQ(field->x(), 240);
    } else {
      EXPECT_EQ(text->x(), 200);
      // The gap of 10 is kept, so the field moves by the full growth and the form widens by as
      // much.
      EXPECT_EQ(field->x(), 240 + wider);
    }
    EXPECT_EQ(form.width(), 500 + (row.rightAligned ? 0 : wider));
  }
}

// A button at the left of a row of buttons, far from them.
TEST_F(TextFitTest, AButtonGrowsIntoTheRoomBesideItBeforeItsNeighbourMoves) {
  QWidget form;
  QFont big = form.font();
  big.setPointSize(16);
  form.setFont(big);
  form.resize(600, 100);
  auto* left = new QPushButton(QStringLiteral("Show Debug Log"), &form);
  left->setGeometry(96, 40, 40, 30);
  auto* right = new QPushButton(QStringLiteral("Ignore"), &form);
  right->setGeometry(412, 40, 150, 30);
  const int wider = Windowing::TextNeeds(left).width() - 40;
  ASSERT_GT(wider, 0);
  // The button ends at 136. This makes sure that the growth and a gap of 12 fit before the
  // neighbour at 412, as otherwise the neighbour would rightly move.
  ASSERT_LT(136 + wider + 12, 412);

  Windowing::FitToText(&form);

  EXPECT_EQ(left->geometry(), QRect(96, 40, 40 + wider, 30));
  EXPECT_EQ(right->geometry(), QRect(412, 40, 150, 30));
  EXPECT_EQ(form.width(), 600);
  // As wide as Qt would lay it out: the caption keeps its margins.
  EXPECT_GE(left->width(), left->sizeHint().width());
}

// A caption and its value, right-aligned with room to spare on its left.
TEST_F(TextFitTest, ARightAlignedValueBesideAGrowingCaptionGivesUpItsFreeRoom) {
  QWidget form;
  QFont big = form.font();
  big.setPointSize(16);
  form.setFont(big);
  form.resize(400, 60);
  auto* caption = new QLabel(QStringLiteral("Installed OS Version"), &form);
  // Two whole lines of 17: a height the opening check lets pass.
  caption->setGeometry(12, 6, 40, 34);
  auto* value = new QLabel(QStringLiteral("12.0"), &form);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Spans 64 to 384, but its short text stands at the right end, so the left part is free to give
  // away.
  value->setGeometry(64, 6, 320, 34);
  const int wider = Windowing::TextNeeds(caption).width() - 40;
  ASSERT_GT(wider, 0);

  Windowing::FitToText(&form);

  EXPECT_EQ(caption->geometry(), QRect(12, 6, 40 + wider, 34));
  // Only the left edge moves. With a growth of 100 the value would be at 164 and 220 wide, still
  // ending at 384, which is why the form keeps its width.
  EXPECT_EQ(value->geometry(), QRect(64 + wider, 6, 320 - wider, 34));
  EXPECT_EQ(form.width(), 400);
}

TEST_F(TextFitTest, RoomyControlsKeepTheirPlacesAndALabelKeepsItsDesignedHeight) {
  // No font of its own: whole lines of 17 pass the check.
  QLabel* roomy = Label(QStringLiteral("Hi"), {20, 20, 200, 85});
  auto* check = new QCheckBox(QStringLiteral("On"), &owner);
  check->setGeometry(20, 120, 200, 40);
  QWidget* below = Box({20, 170, 100, 20});

  EXPECT_EQ(Windowing::FitToText(&owner), QSize(0, 0));

  EXPECT_EQ(roomy->geometry(), QRect(20, 20, 200, 85));
  EXPECT_EQ(check->geometry(), QRect(20, 120, 200, 40));
  EXPECT_EQ(below->geometry(), QRect(20, 170, 100, 20));
  EXPECT_EQ(owner.size(), QSize(300, 200));
}

// The fitting only ever grows: the opening height check sees the design.
TEST_F(TextFitTest, ALabelTallerThanItsTextKeepsItsDesignedHeightAndPlace) {
  // 61 lies between three lines of 17 (51) and four (68), so this height is no whole number of
  // lines. Centred and top-aligned text are both tried, as neither may be shrunk or shifted.
  QLabel* centred = Label(QStringLiteral("Centred"), {20, 20, 200, 61});
  QLabel* top = Label(QStringLiteral("Top"), {20, 100, 200, 61});
  top->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Proves that the text wants less than it has, so that keeping 61 is a decision and not a
  // coincidence.
  ASSERT_LT(ExtensionRectControl::GetBestHeightTQR(centred), 61);

  EXPECT_EQ(Windowing::FitToText(&owner), QSize(0, 0));

  EXPECT_EQ(centred->geometry(), QRect(20, 20, 200, 61));
  EXPECT_EQ(top->geometry(), QRect(20, 100, 200, 61));
}

TEST_F(TextFitTest, ARowGrowsByItsTallestControlAndAPaneGrowsWithItsControls) {
  const QString text = QStringLiteral("Several words that wrap onto more than one line here.");
  QLabel* left = Label(text, {10, 10, 120, 10}, true);
  QLabel* right = Label(text + text, {150, 10, 120, 10}, true);
  QWidget* pane = Box({10, 40, 280, 5});
  QLabel* inPane = Label(QString(), {0, 0, 0, 0});
  // The pane has to be the parent before the geometry is set, since the coordinates count from the
  // pane's corner and a new parent resets the position.
  inPane->setParent(pane);
  inPane->setText(text);
  inPane->setWordWrap(true);
  inPane->setGeometry(0, 0, 280, 5);
  QWidget* under = Box({10, 100, 100, 20});
  // The row grows by its neediest member, not by the sum: needs of 30 and 50 against a height of
  // 10 give 40.
  const int row =
      std::max(Windowing::TextNeeds(left).height(), Windowing::TextNeeds(right).height()) - 10;
  const int paneGrowth = Windowing::TextNeeds(inPane).height() - 5;
  ASSERT_GT(Windowing::TextNeeds(right).height(), Windowing::TextNeeds(left).height());

  Windowing::FitToText(&owner);

  EXPECT_EQ(left->y(), 10);
  EXPECT_EQ(right->y(), 10);
  EXPECT_EQ(pane->geometry(), QRect(10, 40 + row, 280, 5 + paneGrowth));
  // Growth adds up on the way down: 40 from the row and 20 from the pane would put this box at
  // 160.
  EXPECT_EQ(under->y(), 100 + row + paneGrowth);
}

// Two columns set a little apart: a status line beside the gap between a
// caption and its value does not make the three one row, so the value still
// moves below its grown caption.
TEST_F(TextFitTest, AValueMovesBelowItsCaptionBesideAColumnSetLower) {
  QLabel* caption = Label(QStringLiteral("Connection"), {20, 20, 120, 17});
  QLabel* value = Label(QStringLiteral("Built-in display"), {20, 41, 120, 17});
  // Spans 32 to 49 and so overlaps both the caption (20 to 37) and the value (41 to 58). Joining
  // rows through it would leave the value at 41, under a caption that grew.
  QLabel* status = Label(QStringLiteral("Connected"), {150, 32, 120, 17});
  QWidget* under = Box({20, 120, 100, 20});
  // Serves for the value as well: both are single lines in the same font and 17 high.
  const int growth = Windowing::TextNeeds(caption).height() - 17;
  ASSERT_GT(growth, 0);

  Windowing::FitToText(&owner);

  EXPECT_EQ(caption->y(), 20);
  EXPECT_EQ(value->y(), 41 + growth);
  EXPECT_FALSE(caption->geometry().intersects(value->geometry()));
  EXPECT_EQ(status->y(), 32);
  // Caption and value stand one above the other, so both growths count: 5 each would move the box
  // to 130.
  EXPECT_EQ(under->y(), 120 + 2 * growth);
}

}  // namespace
