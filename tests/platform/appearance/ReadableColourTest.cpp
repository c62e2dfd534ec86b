// A colour a window names for its text keeps its hue but reads on the
// background it lands on: the warning red on a white and on a dark window.
#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>

#include "platform/appearance/ReadableColour.h"

namespace {

// A wanted colour that already reaches a contrast of 4.5 must come back unchanged. One below it
// must change enough to reach 4.5. Red on white has about 4.0 and is moved, while the status grey
// on white has about 5.3 and is kept.
TEST(ReadableColourTest, ANamedColourIsMovedOnlyAsFarAsItNeedsToRead) {
  const struct {
    const char* what;
    QColor wanted, background;
    bool kept;
  } rows[] = {
      {"black on white", Qt::black, Qt::white, true},
      {"red on white", QColor(255, 0, 0), Qt::white, false},
      {"red on Breeze Dark", QColor(255, 0, 0), QColor(0x31, 0x36, 0x3B), false},
      {"grey status on white", QColor(0x6B, 0x6B, 0x6B), Qt::white, true},
      {"grey status on Breeze Dark", QColor(0x6B, 0x6B, 0x6B), QColor(0x31, 0x36, 0x3B), false},
      {"black on black", Qt::black, Qt::black, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const QColor readable = ReadableColour::On(row.wanted, row.background);
    EXPECT_GE(ReadableColour::Contrast(readable, row.background), 4.5);
    EXPECT_EQ(readable == row.wanted, row.kept) << readable.name().toStdString();
    // A red stays red: its red channel leads.
    if (row.wanted.red() > 200 && row.wanted.green() == 0)
      EXPECT_GT(readable.red(), readable.green()) << readable.name().toStdString();
  }
  // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21 at the
  // far end, and 1 for equal colours.
  EXPECT_NEAR(ReadableColour::Contrast(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(ReadableColour::Contrast(Qt::white, Qt::white), 1.0, 0.01);
}

TEST(ReadableColourTest, TheHintOfAnEmptyBoxReadsInItsBox) {
  // Black at alpha 128 takes on much of the box beneath it. Over white it blends to a middle grey
  // with a contrast of about 4.0, so even the white box needs another hint.
  const QColor qtHint(0, 0, 0, 128);
  const struct {
    const char* what;
    QColor hint, box;
    bool kept;
  } rows[] = {
      {"Qt's hint in a Breeze Dark box", qtHint, QColor(0x23, 0x26, 0x29), false},
      {"Qt's hint in a white box", qtHint, Qt::white, false},
      {"Breeze Dark's own hint", QColor(0xA1, 0xA9, 0xB1), QColor(0x23, 0x26, 0x29), true},
      {"a dark grey hint in a light box", QColor(0x60, 0x66, 0x6B), QColor(0xFC, 0xFC, 0xFC), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QPalette palette;
    palette.setColor(QPalette::Base, row.box);
    palette.setColor(QPalette::PlaceholderText, row.hint);
    const QPalette readable = ReadableColour::WithReadablePlaceholder(palette);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const QColor hint = readable.color(group, QPalette::PlaceholderText);
      // A replaced hint must be opaque. The kept hints in the table are opaque as well, so the
      // contrast below needs no blending with the box.
      EXPECT_EQ(hint.alpha(), row.kept ? row.hint.alpha() : 255);
      EXPECT_GE(ReadableColour::Contrast(hint, row.box), 4.5) << hint.name().toStdString();
      EXPECT_EQ(hint == row.hint, row.kept) << hint.name().toStdString();
    }
  }
}

}  // namespace
