// The display information window's texts that depend on a value alone.
#include <gtest/gtest.h>

#include "base/Dictionary.h"
#include "ui/windows/DisplayInformationText.h"

namespace {

namespace Text = DisplayInformationText;

// Builds a mode with twice as many pixels as points in both directions, so a text that mixes up
// the two shows it. LoadFlags comes last because it works from the IOFlags set just before.
CGDisplayModeRef Mode(qint64 width, qint64 height, double rate = 60, quint32 flags = 0x7) {
  auto mode = std::make_shared<CGDisplayModeTQR>();
  mode->Width = width;
  mode->Height = height;
  mode->WidthPixels = width * 2;
  mode->HeightPixels = height * 2;
  mode->RefreshRate = rate;
  mode->IOFlags = flags;
  mode->LoadFlags();
  return mode;
}

// Keys are trimmed first, and known system keys are then found whatever their case. Other keys are
// split before a capital that follows a small letter or a digit, and before the last capital of a
// run when a small letter follows, so EDIDVersion gives "EDID Version" while ABC stays whole.
// Underscores and hyphens turn into one space each, which is why "_private" keeps a leading space
// and "a__b" gets two.
TEST(DisplayInformationTextTest, FriendlyFieldNamesSplitWordsAndNameSystemKeys) {
  const std::pair<const char*, const char*> rows[] = {
      {"", ""},
      {"   ", ""},
      {"  NSDeviceSize ", "Device size"},
      {"nsscreennumber", "Display ID"},
      {"NSDeviceColorSpaceName", "Color space"},
      {"DisplayProductName", "Display Product Name"},
      {"EDIDVersion", "EDID Version"},
      {"IODisplayEDID", "IO Display EDID"},
      {"URLString", "URL String"},
      {"kDisplayVendorID", "k Display Vendor ID"},
      {"Display2Name", "Display2 Name"},
      {"vendor_id", "vendor id"},
      {"my-Key", "my Key"},
      {"_private", " private"},
      {"a__b", "a  b"},
      {"ABC", "ABC"},
      {"vendorid", "vendorid"},
  };
  for (const auto& [key, name] : rows)
    EXPECT_EQ(Text::FriendlyFieldName(QString::fromUtf8(key)), QString::fromUtf8(name)) << key;
}

// A named ratio needs an exact match: 1366 × 9 is 12294 but 768 × 16 is 12288, so 1366 x 768 is
// given as 1.78:1 and not as 16:9. Names are the customary ones and not lowest terms, as 1440 x
// 900 is 16:10 and not 8:5. A side of zero or a null mode gives an empty text.
TEST(DisplayInformationTextTest, AspectRatiosMatchExactFractionsOnly) {
  const struct {
    qint64 width, height;
    const char* text;
  } rows[] = {
      {1000, 1000, "1:1"},  {1024, 768, "4:3"},     {1280, 1024, "5:4"},   {1920, 1080, "16:9"},
      {1440, 900, "16:10"}, {2520, 1080, "21:9"},   {1500, 1000, "3:2"},   {2000, 1000, "2:1"},
      {3000, 1000, "3:1"},  {2560, 1080, "2.37:1"}, {1366, 768, "1.78:1"}, {0, 900, ""},
      {1440, 0, ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(Text::AspectRatioDescription(Mode(row.width, row.height)),
              QString::fromUtf8(row.text))
        << row.width << "x" << row.height;
  EXPECT_EQ(Text::AspectRatioDescription(nullptr), "");
}

TEST(DisplayInformationTextTest, OverviewLinesSayNotReportedForMissingValues) {
  EXPECT_EQ(Text::StatusDescription("Connected", true), "✓  Connected");
  EXPECT_EQ(Text::StatusDescription("Mirroring", false), "×  Mirroring");
  // Sizes come in millimeters and are shown in centimeters with at most one decimal: 597 gives
  // 59.7, 600 gives 60 and 301.4 gives 30.1. One side that is zero or negative makes the whole
  // size unreported.
  const struct {
    double width, height;
    const char* text;
  } sizes[] = {{597, 336, "59.7 × 33.6 cm"},
               {600, 340, "60 × 34 cm"},
               {301.4, 196, "30.1 × 19.6 cm"},
               {0, 336, "Not reported"},
               {597, -1, "Not reported"}};
  for (const auto& row : sizes)
    EXPECT_EQ(Text::ScreenSizeDescription(row.width, row.height), QString::fromUtf8(row.text));
  // A missing week is simply left out, but without a year the week is dropped as well.
  const struct {
    qint64 year, week;
    const char* text;
  } dates[] = {{2021, 12, "2021 · Week 12"}, {2021, 0, "2021"}, {0, 12, "Not reported"}};
  for (const auto& row : dates)
    EXPECT_EQ(Text::ManufacturedDescription(row.year, row.week), QString::fromUtf8(row.text));
  EXPECT_EQ(Text::SerialDescription(810299980), "810299980");
  EXPECT_EQ(Text::SerialDescription(0), "Not reported");
}

// An invalid variant is a missing value, while an empty string is a value and stays empty. Bytes
// come out as upper-case hex pairs, and markup is passed through unchanged.
TEST(DisplayInformationTextTest, MetadataValuesReadAsTexts) {
  EXPECT_EQ(Text::MetadataDescription(QVariant()), "Not reported");
  EXPECT_EQ(Text::MetadataDescription(QString()), "");
  EXPECT_EQ(Text::MetadataDescription(true), "Yes");
  EXPECT_EQ(Text::MetadataDescription(false), "No");
  EXPECT_EQ(Text::MetadataDescription(qint64(-42)), "-42");
  EXPECT_EQ(Text::MetadataDescription(QByteArray("\x01\xab", 2)), "<01 AB>");
  EXPECT_EQ(Text::MetadataDescription(QStringLiteral("<b>Dell</b>")), "<b>Dell</b>");
}

TEST(DisplayInformationTextTest, DeviceRowsCarryEveryFieldWithHelp) {
  auto display = std::make_shared<CGDisplayTQR>();
  display->DisplayHorizontalImageSize = 600;
  // Names the entry that was read from the display's information. The horizontal size is listed
  // and shows its value, while Location is not and reads Unknown.
  display->ReadEntries = {"displayhorizontalimagesize"};
  display->Rotation = 90;
  display->SerialNumber = 810299980;
  display->IsOnline = true;
  // Each additional value adds a row of its own, which makes the two on top of the 52 fixed ones.
  display->AdditionalValues = std::make_shared<Dictionary>();
  display->AdditionalValues->SetValue(QStringLiteral("EDIDVersion"), QStringLiteral("1.4"));
  display->AdditionalValues->SetValue(QStringLiteral("zz_unknown"), QStringLiteral("x"));
  const QList<Text::DeviceRow> rows = Text::DeviceRows(display);
  // Every field but the display icon, which a display without one leaves out.
  ASSERT_EQ(rows.size(), 52 + 2);
  // Looking up a caption that is missing yields an empty row, so a renamed caption fails the
  // comparisons below.
  QHash<QString, Text::DeviceRow> byCaption;
  for (const Text::DeviceRow& row : rows) {
    EXPECT_FALSE(row.help.trimmed().isEmpty()) << row.caption.toStdString();
    byCaption.insert(row.caption, row);
  }
  EXPECT_FALSE(byCaption.contains("Display Bundle"));
  EXPECT_EQ(byCaption["Horizontal Image Size:"].value, "600 millimeters");
  EXPECT_EQ(byCaption["Rotation:"].value, "90°");
  EXPECT_EQ(byCaption["Serial Number:"].value, "810299980");
  EXPECT_EQ(byCaption["Connected:"].value, "Yes");
  EXPECT_EQ(byCaption["Built-in display:"].value, "No");
  // X11 cannot tell these; the information dictionary gave no location.
  for (const char* caption : {"Sleeping:", "OpenGL acceleration:", "Stereo graphics:", "Location:",
                              "Has Backlight:", "Red Gamma:"})
    EXPECT_EQ(byCaption[caption].value, "Unknown") << caption;
  EXPECT_EQ(byCaption["Sleeping:"].help, "If the display is asleep");
  EXPECT_EQ(byCaption["EDID Version:"].value, "1.4");
  // The caption is made readable, but the help keeps the key exactly as the driver gave it.
  EXPECT_EQ(byCaption["zz unknown:"].help, "Additional display-driver metadata (zz_unknown).");
  EXPECT_TRUE(Text::DeviceRows(nullptr).isEmpty());
}

TEST(DisplayInformationTextTest, AModeBlockIsItsSummaryNameAndSortedProperties) {
  EXPECT_EQ(Text::ModeBlock(nullptr, "Work"), "");
  const CGDisplayModeRef mode = Mode(1440, 900, 0);
  // A block is one summary line, a name line if there is a name, and 28 properties: 29 lines
  // without a name and 30 with one. The rate of 0 reads as Automatic.
  const struct {
    const char* name;
    int lines;
  } rows[] = {{"", 29}, {"Work", 30}};
  for (const auto& row : rows) {
    const QStringList lines = Text::ModeBlock(mode, QString::fromUtf8(row.name)).split('\n');
    ASSERT_EQ(lines.size(), row.lines) << row.name;
    EXPECT_EQ(lines[0], mode->DisplayResolution() + " · Automatic");
    // Index of the first property: 29 - 28 = 1 without a name, 30 - 28 = 2 with one.
    const int first = row.lines - 28;
    if (first == 2) {
      EXPECT_EQ(lines[1], "Resolution name: Work");
    }
    EXPECT_TRUE(lines[first].startsWith("Always offered:\t")) << lines[first].toStdString();
    EXPECT_TRUE(lines.last().startsWith("Validate with display:\t"));
    // Two tabs make three columns in each property line.
    for (int i = first; i < lines.size(); ++i) EXPECT_EQ(lines[i].count('\t'), 2);
  }
  EXPECT_EQ(Text::ModeDisplayTitle(mode, "Work"), "1440 × 900 · Work");
  EXPECT_EQ(Text::ModeDisplayTitle(mode, ""), "1440 × 900");
}

TEST(DisplayInformationTextTest, AModeSummaryNamesPixelsRateAndDepth) {
  EXPECT_EQ(Text::ModeSummary(nullptr), "");
  const CGDisplayModeRef mode = Mode(1440, 900, 59.94);
  // The depth is the number of color letters, 8 + 8 + 8 = 24, and the dashes do not count. The
  // summary gives the doubled pixel size, 2880 × 1800, and not the points.
  mode->New_PixelEncoding = "--------RRRRRRRRGGGGGGGGBBBBBBBB";
  EXPECT_EQ(Text::ModeSummary(mode), "2880 × 1800 pixels · 59.94 Hz · Millions (24 bit)");
}

}  // namespace
