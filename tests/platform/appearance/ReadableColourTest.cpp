// A colour a window names for its text keeps its hue but reads on the
// background it lands on: the warning red on a white and on a dark window.
#include <gtest/gtest.h>

#include <QColor>

#include "platform/appearance/ReadableColour.h"

namespace {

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
  EXPECT_NEAR(ReadableColour::Contrast(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(ReadableColour::Contrast(Qt::white, Qt::white), 1.0, 0.01);
}

}  // namespace
