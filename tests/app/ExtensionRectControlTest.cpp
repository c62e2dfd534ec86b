#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <cmath>
#include <functional>

#include "app/ExtensionRectControl.h"
#include "base/RuntimeException.h"
#include "foundation/QtPrinters.h"
#include "ui/windowing/WindowTQR.h"

using namespace ExtensionRectControl;

namespace sample {
class wndSample : public WindowTQR {
  Q_OBJECT
};
class FancyButton : public QPushButton {
  Q_OBJECT
};
}  // namespace sample

namespace {

QFont FontWhere(const std::function<bool(const QFontMetricsF&)>& wanted) {
  for (int size = 6; size < 200; ++size) {
    QFont font;
    font.setPixelSize(size);
    if (wanted(QFontMetricsF(font))) return font;
  }
  return {};
}

// The lowest row the label inks, drawn at its width and a height below which
// nothing of its text can fall; -1 for none.
int LowestInkedRow(QLabel& label, int height) {
  label.resize(label.width(), height);
  const QImage drawn = label.grab().toImage();
  const QRgb paper = drawn.pixel(drawn.width() - 1, drawn.height() - 1);
  int lowest = -1;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (drawn.pixel(x, y) != paper) lowest = y;
  return lowest;
}

// A label as high as its best height shows its text's lowest row: the
// fraction of a line's height counts as a whole row.
TEST(ExtensionRectControlTest, BestHeightRoundsTheFractionUp) {
  const QFont font =
      FontWhere([](const QFontMetricsF& m) { return m.height() - std::floor(m.height()) > 0.5; });
  const double height = QFontMetricsF(font).height();
  ASSERT_GT(height - std::floor(height), 0.5) << "no font size with a fractional height";
  QLabel label("Fits gjpqy");
  label.setFont(font);
  label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label.resize(500, 10);
  const int best = GetBestHeightTQR(&label);
  EXPECT_EQ(best, int(std::ceil(height)));
  // Drawn taller, the text inks no row below the best height.
  EXPECT_LT(LowestInkedRow(label, best + 10), best);

  label.setText(QString());  // an empty text is measured in the label's font, on one line
  EXPECT_EQ(GetBestHeightTQR(&label), int(std::ceil(height)));
}

TEST(ExtensionRectControlTest, BestHeightWrapsOnlyTextWiderThanTheLabel) {
  const QString text = "mm mm";
  QLabel label(text);
  const QFontMetricsF metrics(label.font());
  const int oneLine = int(std::ceil(metrics.height()));
  const int needed = int(std::ceil(metrics.horizontalAdvance(text)));

  label.resize(needed, 5);
  EXPECT_EQ(GetBestHeightTQR(&label), oneLine);
  label.resize(needed - 1, 5);
  EXPECT_GT(GetBestHeightTQR(&label), oneLine);

  // A text exactly as wide as the label fits.
  const QFont exact = FontWhere([&](const QFontMetricsF& m) {
    const double w = m.horizontalAdvance(text);
    return w == std::floor(w) && w > 0;
  });
  const double width = QFontMetricsF(exact).horizontalAdvance(text);
  if (width != std::floor(width)) GTEST_SKIP() << "no font size with a whole-point width";
  label.setFont(exact);
  label.resize(int(width), 5);
  EXPECT_EQ(GetBestHeightTQR(&label), int(std::ceil(QFontMetricsF(exact).height())));
}

// A word-wrapped label as high as its best height shows its text's last line
// whole and has no empty line below it: on one line where the text fits, over
// several where the label wraps it, and a word wider than the label on its
// one line.
TEST(ExtensionRectControlTest, BestHeightShowsTheLastLineAndNoEmptyOne) {
  QFont font;
  font.setPixelSize(13);
  const QFontMetricsF metrics(font);
  const QString sentence =
      QStringLiteral("Additional modes may cause a blank screen or an unsupported signal, gjpqy.");
  const int wide = int(std::ceil(metrics.horizontalAdvance(sentence))) + 2;
  const int line = int(std::ceil(metrics.height()));
  struct Case {
    const char* name;
    QString text;
    int width;
    int atLeastLines;
    // Shown through Qt's text document, as a label whose text can be
    // selected: a carriage return ends a line there.
    bool selectable = false;
  };
  const Case cases[] = {
      {"one line", sentence, wide, 1},
      {"wrapped", sentence, wide / 3, 3},
      {"a word wider than the label", QStringLiteral("Unbreakable_identifier"), 30, 1},
      {"short lines broken by hand", QStringLiteral("Short.\n\ngjpqy"), wide, 3},
      {"selectable, broken by hand", QStringLiteral("Short.\n\ngjpqy"), wide, 3, true},
      {"carriage returns", QStringLiteral("SMALL\rAPP\rgjpqy"), wide, 3, true},
      {"carriage returns and line feeds", QStringLiteral("SMALL\r\nAPP\r\n\r\ngjpqy"), wide, 4,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLabel label(c.text);
    if (c.selectable) label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.setFont(font);
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.resize(c.width, 10);
    const int best = GetBestHeightTQR(&label);
    EXPECT_GE(best, c.atLeastLines * std::floor(metrics.height()));
    const int lowest = LowestInkedRow(label, best + 4 * line);
    EXPECT_LT(lowest, best);
    EXPECT_GE(lowest, best - line);
  }
}

// Kept measures answer a text, font or width they were not taken for with
// its own measure, not with one taken before the change.
TEST(ExtensionRectControlTest, KeptMeasuresFollowAChangedTextFontOrWidth) {
  struct Sample {
    QFont font;
    QString text;
    double width;
  };
  struct Change {
    const char* name;
    std::function<void(Sample&)> apply;
  };
  const Change changes[] = {
      {"a longer text", [](Sample& s) { s.text += " and a good deal more to say"; }},
      {"a larger font", [](Sample& s) { s.font.setPixelSize(s.font.pixelSize() + 7); }},
      {"a bold font", [](Sample& s) { s.font.setBold(true); }},
      {"a narrower width", [](Sample& s) { s.width = 40; }},
  };
  struct Measured {
    const char* name;
    std::function<QSizeF(const Sample&)> measure;
  };
  const Measured measures[] = {
      {"best height",
       [](const Sample& s) { return QSizeF(0, BestTextHeight(s.font, s.text, s.width)); }},
      {"one-line width",
       [](const Sample& s) { return QSizeF(OneLineTextWidth(s.font, s.text), 0); }},
      {"caption size", [](const Sample& s) { return QSizeF(CaptionSize(s.font, s.text)); }},
  };
  QFont font;
  font.setPixelSize(13);
  const QString text = QStringLiteral("Wrapped &when narrow");
  // Just wide enough: a wider text or font wraps.
  const Sample before{font, text, QFontMetricsF(font).horizontalAdvance(text)};
  for (const Change& change : changes) {
    Sample after = before;
    change.apply(after);
    // Each change moves the best height, so a stale answer shows.
    ASSERT_NE(BestTextHeight(after.font, after.text, after.width),
              BestTextHeight(before.font, before.text, before.width))
        << change.name;
    for (const Measured& measured : measures) {
      const QSizeF fresh = measured.measure(after);
      const MeasuresKept kept;
      measured.measure(before);
      EXPECT_EQ(measured.measure(after), fresh) << change.name << ", " << measured.name;
    }
  }
}

TEST(ExtensionRectControlTest, PathNamesTheWindowClassAndTheEnclosingControls) {
  sample::wndSample window;
  auto* outer = new QWidget(&window);
  outer->setObjectName("pnlOuter");
  auto* inner = new QGroupBox(outer);
  inner->setObjectName("grpInner");
  auto* button = new QPushButton(inner);
  button->setObjectName("btnGo");
  auto* title = new QLabel(&window);
  title->setObjectName("lblTitle");

  EXPECT_EQ(PathToControlTQR(button), "wndSample.pnlOuter.grpInner.btnGo");
  EXPECT_EQ(PathToControlTQR(title), "wndSample.lblTitle");
  EXPECT_EQ(PathToControlTQR(&window), "");
  EXPECT_THROW(PathToControlTQR(nullptr), NilObjectException);

  // A tab panel's page stack and a scroll area's viewport are Qt's, and an
  // unnamed holder only lays controls out: none of them is on the path.
  auto* holder = new QWidget(&window);
  auto* tabs = new QTabWidget(holder);
  tabs->setObjectName("tabInfo");
  auto* page = new QWidget;
  page->setObjectName("pgHardware");
  tabs->addTab(page, "Hardware");
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName("scrNotes");
  auto* notes = new QLabel("Notes");
  notes->setObjectName("lblNotes");
  scroll->setWidget(notes);
  EXPECT_EQ(PathToControlTQR(notes), "wndSample.tabInfo.pgHardware.scrNotes.lblNotes");
}

TEST(ExtensionRectControlTest, ClassMatchesItsOwnAndEveryBaseClassName) {
  sample::FancyButton button;
  for (const char* name :
       {"sample::FancyButton", "QPushButton", "QAbstractButton", "QWidget", "QObject"})
    EXPECT_TRUE(ControlClassMatchesTQR(&button, name)) << name;
  for (const char* name : {"QLabel", "FancyButton", ""})
    EXPECT_FALSE(ControlClassMatchesTQR(&button, name)) << name;
  EXPECT_THROW(ControlClassMatchesTQR(nullptr, "QWidget"), NilObjectException);
}

}  // namespace

#include "ExtensionRectControlTest.moc"
