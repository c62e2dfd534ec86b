// The properties table of a mode and the report's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/windows/ResolutionReport.h"

namespace {

// Builds a mode of 1440 × 900 drawn with 2880 × 1800 pixels, twice the density, so the desktop and
// pixel sizes cannot be mistaken for each other. LoadFlags comes last because IOFlags must be
// filled in before it runs.
CGDisplayModeRef ModeWith(double rate, quint32 flags = 0, QString encoding = {}) {
  auto mode = std::make_shared<CGDisplayModeTQR>();
  mode->Width = 1440;
  mode->Height = 900;
  mode->WidthPixels = 2880;
  mode->HeightPixels = 1800;
  mode->RefreshRate = rate;
  mode->IOFlags = flags;
  // A negative ID shows that the table prints the number with its sign.
  mode->IODisplayModeID = -5;
  mode->New_PixelEncoding = std::move(encoding);
  mode->LoadFlags();
  return mode;
}

// A missing mode is kept apart from a rate that is no use: the first is not reported, the others
// are automatic. Rates are rounded to two decimals and lose trailing zeros, so 29.997 becomes
// 30.00 and then "30 Hz", while 59.9400024 becomes "59.94 Hz". Not a number has its own row
// because it compares false with everything, so a plain test for zero or less would let it
// through.
TEST(ResolutionReportTest, RefreshRateReadsHertzAutomaticOrNotReported) {
  struct Row {
    const char* name;
    CGDisplayModeRef mode;
    QString text;
  } rows[] = {
      {"no mode", nullptr, "Not reported"},
      {"zero", ModeWith(0), "Automatic"},
      {"negative", ModeWith(-60), "Automatic"},
      {"not a number", ModeWith(std::numeric_limits<double>::quiet_NaN()), "Automatic"},
      {"whole", ModeWith(60), "60 Hz"},
      {"two decimals", ModeWith(59.9400024), "59.94 Hz"},
      {"rounded", ModeWith(29.997), "30 Hz"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ResolutionReport::RefreshRateDescription(row.mode), row.text) << row.name;
}

TEST(ResolutionReportTest, AModeHasTwentyEightRowsInTheirOrder) {
  // No mode gives an empty table, not 28 rows without values.
  EXPECT_TRUE(ResolutionReport::ResolutionProperties(nullptr).isEmpty());
  // Valid, safe, default, native and the HiDPI bit.
  const ResolutionReport::PropertyTable rows =
      ResolutionReport::ResolutionProperties(ModeWith(59.94, 0x2800007));
  // This must stop the test on failure, since the rows are read by index below.
  ASSERT_EQ(rows.size(), 28);
  QStringList captions;
  for (const auto& row : rows) captions << row.first;
  EXPECT_EQ(captions.mid(0, 11),
            (QStringList{"Desktop size:", "Pixel Size:", "HiDPI scaling:", "Refresh Rate:",
                         "Color Depth:", "Safe mode:", "Suitable for desktop:", "Display mode ID:",
                         "System flags:", "Pixel Encoding:", "Graphics acceleration:"}));
  EXPECT_EQ(captions.last(), "Validate with display:");
  EXPECT_EQ(rows[0].second, "1440 × 900");
  EXPECT_EQ(rows[1].second, "2880 × 1800");
  EXPECT_EQ(rows[2].second, "Yes");
  EXPECT_EQ(rows[3].second, "59.94 Hz");
  EXPECT_EQ(rows[5].second, "Yes");
  EXPECT_EQ(rows[6].second, "No");
  EXPECT_EQ(rows[7].second, "-5");
  // The flags appear as a decimal number, here 41943047, not in hexadecimal.
  EXPECT_EQ(rows[8].second, QString::number(0x2800007));
  EXPECT_EQ(rows[9].second, "Not reported");
  // Finds a value by caption, so these checks do not depend on row positions. A caption that is
  // not there gives "missing", which lets the table below expect an absent row in the same way as
  // a value. It is a QString because both returns of the lambda must have one type.
  const auto value = [&](const char* caption) {
    for (const auto& row : rows)
      if (row.first == caption) return row.second;
    return QString("missing");
  };
  // What the display server tells reads as yes or no, whatever it says; what it
  // cannot tell is unknown, even where the mode's bit is set.
  const std::pair<const char*, const char*> expected[] = {
      {"Native:", "Yes"},
      {"Default:", "Yes"},
      {"Valid:", "Yes"},
      {"Safety:", "Yes"},
      {"Interlaced:", "No"},
      {"Supports high resolution:", "Unknown"},
      // Streaming to another system's receivers is no fact here.
      {"Supports AirPlay:", "missing"},
      {"Simulscan:", "Unknown"},
      {"Graphics acceleration:", "Unknown"},
      {"Supports mirroring:", "Unknown"},
      {"Stretched:", "Unknown"},
  };
  for (const auto& [caption, text] : expected) EXPECT_EQ(value(caption), text) << caption;
}

TEST(ResolutionReportTest, TheReportHasItsHeadingAnEmptyLineAndTabbedRows) {
  const CGDisplayModeRef mode = ModeWith(60);
  // An empty cell keeps its tabs.
  const QStringList rows = {ResolutionReport::RowLine({"Pixel Encoding:", "", "Bits."}),
                            ResolutionReport::RowLine({"Valid:", "Yes", "Valid."})};
  // The empty middle cell leaves two tabs in a row, so the explanation stays in the third column.
  EXPECT_EQ(rows[0], "Pixel Encoding:\t\tBits.");
  // The heading is set off by one empty line, the rows are joined by single line ends, and none
  // follows the last row. An empty resolution name adds no line to the heading.
  EXPECT_EQ(ResolutionReport::WholeReport(ResolutionReport::Heading("Color LCD", mode, {}), rows),
            "Color LCD: 1440 × 900\n\nPixel Encoding:\t\tBits.\nValid:\tYes\tValid.");
  EXPECT_EQ(ResolutionReport::Heading("Color LCD", mode, "Work"),
            "Color LCD: 1440 × 900\nResolution name: Work");
}

}  // namespace
