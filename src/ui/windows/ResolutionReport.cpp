#include "ui/windows/ResolutionReport.h"

#include <cmath>

#include "foundation/UniversalExtension.h"

namespace ResolutionReport {

namespace {
const QString kTimes = QStringLiteral(" \u00D7 ");
}

QString BooleanDescription(bool value) {
  return value ? QStringLiteral("\u2705") : QStringLiteral("\u274C");
}

QString RefreshRateDescription(const CGDisplayModeRef& mode) {
  if (!mode) return QStringLiteral("Not reported");
  // A rate that is not a number fails the comparison and reads "Automatic".
  if (!(mode->RefreshRate > 0)) return QStringLiteral("Automatic");
  // "0.##" with a dot whatever the user's locale, as the menu writes it.
  return UniversalExtension::Double2StrTQR(mode->RefreshRate, false, -1) + QStringLiteral(" Hz");
}

PropertyTable ResolutionProperties(const CGDisplayModeRef& mode) {
  PropertyTable rows;
  if (!mode) return rows;
  const CGDisplayModeTQR& m = *mode;
  const auto add = [&rows](const char* caption, const QString& value) {
    rows.append({QString::fromUtf8(caption), value});
  };
  const auto flag = [&](const char* caption, bool value) {
    add(caption, BooleanDescription(value));
  };
  add("Desktop size:", QString::number(m.Width) + kTimes + QString::number(m.Height));
  add("Pixel Size:", QString::number(m.WidthPixels) + kTimes + QString::number(m.HeightPixels));
  flag("HiDPI scaling:", m.IsRetina());
  add("Refresh Rate:", RefreshRateDescription(mode));
  add("Color Depth:", m.DisplayBitDepth());
  flag("Safe mode:", m.Safe);
  flag("Suitable for desktop:", m.UsableForDesktopGUI);
  add("Display mode ID:", QString::number(m.IODisplayModeID));
  add("System flags:", QString::number(m.IOFlags));
  add("Pixel Encoding:", m.New_PixelEncoding);
  flag("Graphics acceleration:", m.Flag_AcceleratorBacked);
  flag("Supports AirPlay:", m.Flag_AirPlayCapable);
  flag("Supports mirroring:", m.Flag_AllowMirroring);
  flag("Always offered:", m.Flag_AlwaysShow);
  flag("Built-in:", m.Flag_BuiltIn);
  flag("Default:", m.Flag_Default);
  flag("Supports high resolution:", m.Flag_HiResolutionCapable);
  flag("Interlaced:", m.Flag_Interlaced);
  flag("Native:", m.Flag_Native);
  flag("Hidden by system:", m.Flag_NeverShow);
  flag("Reduced graphics quality:", m.Flag_NotGraphicsQuality);
  flag("Non-preset mode:", m.Flag_NotPresent);
  flag("Requires panning:", m.Flag_RequiresPan);
  flag("Safety:", m.Flag_Safety);
  flag("Simulscan:", m.Flag_Simulscan);
  flag("Stretched:", m.Flag_Stretched);
  flag("Television:", m.Flag_Television);
  flag("Valid:", m.Flag_Valid);
  flag("Validate with display:", m.Flag_ValidateAgainstDisplay);
  return rows;
}

QString RowLine(const QStringList& cells) { return cells.join(u'\t'); }

QString Heading(const QString& displayName, const CGDisplayModeRef& mode,
                const QString& customName) {
  QString heading = displayName + QStringLiteral(": ");
  if (mode) heading += QString::number(mode->Width) + kTimes + QString::number(mode->Height);
  if (!customName.isEmpty()) heading += QStringLiteral("\nResolution name: ") + customName;
  return heading;
}

QString WholeReport(const QString& heading, const QStringList& rowLines) {
  return heading + QStringLiteral("\n\n") + rowLines.join(u'\n');
}

}  // namespace ResolutionReport
