/*
 * Turns one display mode into readable text, either as caption and value rows or as a plain-text
 * report. ResolutionProperties builds the rows through the small description functions, while
 * RowLine, Heading and WholeReport put the report together from text the caller supplies. Nothing
 * is kept between calls, and a null mode gives an empty table or a heading without a size.
 */
#include "ui/windows/ResolutionReport.h"

#include <cmath>

#include "foundation/UniversalExtension.h"
#include "platform/display/DisplayServices.h"

namespace ResolutionReport {

namespace {
// Shared by the size rows and the heading, so both write a size alike.
const QString kTimes = QStringLiteral(" \u00D7 ");
}

QString BooleanDescription(bool value) {
  // Plain words: a red mark for "no" reads as an error.
  return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString UnknownDescription() { return QStringLiteral("Unknown"); }

QString RefreshRateDescription(const CGDisplayModeRef& mode) {
  if (!mode) return QStringLiteral("Not reported");
  // A rate that is not a number fails the comparison and reads "Automatic".
  if (!(mode->RefreshRate > 0)) return QStringLiteral("Automatic");
  // "0.##" with a dot whatever the user's locale, as the menu writes it.
  return UniversalExtension::Double2StrTQR(mode->RefreshRate, false, -1) + QStringLiteral(" Hz");
}

// Compares the whole string with each pattern, ignoring case: "pppp" reads "16-color palette",
// while "PPP" matches no row. An encoding the table lacks is returned as it came, so the reader
// still sees what was reported.
QString PixelEncodingDescription(const QString& encoding) {
  static const std::pair<const char*, const char*> kEncodings[] = {
      {"--------RRRRRRRRGGGGGGGGBBBBBBBB", "8 bits each for red, green and blue"},
      {"--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB", "10 bits each for red, green and blue"},
      {"-RRRRRGGGGGBBBBB", "5 bits each for red, green and blue"},
      {"-16R16G16B16", "16 bits each for red, green and blue"},
      {"-16FR16FG16FB16", "16-bit floating point for red, green and blue"},
      {"-32FR32FG32FB32", "32-bit floating point for red, green and blue"},
      {"PPPPPPPP", "256-color palette"},
      {"PPPP", "16-color palette"},
      {"PP", "4-color palette"},
      {"P", "Black and white"},
  };
  // Trimming serves this test alone; the comparison below uses the string as it came.
  if (encoding.trimmed().isEmpty()) return QStringLiteral("Not reported");
  for (const auto& [pattern, words] : kEncodings)
    if (encoding.compare(QLatin1String(pattern), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(words);
  return encoding;
}

PropertyTable ResolutionProperties(const CGDisplayModeRef& mode) {
  PropertyTable rows;
  if (!mode) return rows;
  const CGDisplayModeTQR& m = *mode;
  const auto add = [&rows](const char* caption, const QString& value) {
    rows.append({QString::fromUtf8(caption), value});
  };
  // A flag this system does not report is unknown, not off.
  const auto flag = [&](const char* caption, bool value, quint32 mask = DisplayModeFlags::kKnown) {
    // A mask bit outside kKnown makes the test non-zero, and the row reads "Unknown" whatever the
    // value. With the default mask, kKnown & ~kKnown is 0, so rows that pass no mask, such as
    // "Safe mode:", show Yes or No.
    add(caption,
        (mask & ~DisplayModeFlags::kKnown) ? UnknownDescription() : BooleanDescription(value));
  };
  namespace F = DisplayModeFlags;
  add("Desktop size:", QString::number(m.Width) + kTimes + QString::number(m.Height));
  add("Pixel Size:", QString::number(m.WidthPixels) + kTimes + QString::number(m.HeightPixels));
  flag("HiDPI scaling:", m.IsRetina());
  add("Refresh Rate:", RefreshRateDescription(mode));
  add("Color Depth:", m.DisplayBitDepth());
  flag("Safe mode:", m.Safe);
  flag("Suitable for desktop:", m.UsableForDesktopGUI);
  add("Display mode ID:", QString::number(m.IODisplayModeID));
  add("System flags:", QString::number(m.IOFlags));
  add("Pixel Encoding:", PixelEncodingDescription(m.New_PixelEncoding));
  flag("Graphics acceleration:", m.Flag_AcceleratorBacked, F::kAcceleratorBacked);
  flag("Supports mirroring:", m.Flag_AllowMirroring, F::kValidForMirroring);
  flag("Always offered:", m.Flag_AlwaysShow, F::kAlwaysShow);
  flag("Built-in:", m.Flag_BuiltIn, F::kBuiltIn);
  flag("Default:", m.Flag_Default, F::kDefault);
  flag("Supports high resolution:", m.Flag_HiResolutionCapable, F::kValidForHiResolution);
  flag("Interlaced:", m.Flag_Interlaced, F::kInterlaced);
  flag("Native:", m.Flag_Native, F::kNative);
  flag("Hidden by system:", m.Flag_NeverShow, F::kNeverShow);
  flag("Reduced graphics quality:", m.Flag_NotGraphicsQuality, F::kNotGraphicsQuality);
  flag("Non-preset mode:", m.Flag_NotPresent, F::kNotPreset);
  flag("Requires panning:", m.Flag_RequiresPan, F::kRequiresPan);
  flag("Safety:", m.Flag_Safety);
  flag("Simulscan:", m.Flag_Simulscan, F::kSimulscan);
  flag("Stretched:", m.Flag_Stretched, F::kStretched);
  flag("Television:", m.Flag_Television, F::kTelevision);
  flag("Valid:", m.Flag_Valid);
  flag("Validate with display:", m.Flag_ValidateAgainstDisplay, F::kValidateAgainstDisplay);
  return rows;
}

QString RowLine(const QStringList& cells) { return cells.join(u'\t'); }

// The size is the same Width and Height pair as in the "Desktop size:" row. A 1920 by 1080 mode
// named "Work" on the display "Studio" gives "Studio: 1920 × 1080" with "Resolution name: Work"
// below it. Without a mode, the first line ends after the colon and its space.
QString Heading(const QString& displayName, const CGDisplayModeRef& mode,
                const QString& customName) {
  QString heading = displayName + QStringLiteral(": ");
  if (mode) heading += QString::number(mode->Width) + kTimes + QString::number(mode->Height);
  if (!customName.isEmpty()) heading += QStringLiteral("\nResolution name: ") + customName;
  return heading;
}

// Two line ends after the heading leave one empty line; with no rows, the text ends with those
// two.
QString WholeReport(const QString& heading, const QStringList& rowLines) {
  return heading + QStringLiteral("\n\n") + rowLines.join(u'\n');
}

}  // namespace ResolutionReport
