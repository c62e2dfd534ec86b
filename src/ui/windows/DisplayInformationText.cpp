/*
 * Turns display and mode data into the text a user reads: titles, summaries, rows of caption,
 * value and help for a device, and a text block for a mode. DeviceRows sends many of its values
 * through a check of whether the system supplied them, so that a missing one reads as unknown
 * instead of as a number. Additional values pass through FriendlyFieldName for the caption and
 * MetadataDescription for the value. Functions that take a display or mode give an empty result
 * for a null one.
 */
#include "ui/windows/DisplayInformationText.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>

#include "base/DebugLog.h"
#include "base/Dictionary.h"
#include "foundation/UniversalExtension.h"
#include "platform/display/DisplayServices.h"
#include "statusmenu/DisplayFieldHelp.h"
#include "statusmenu/StatusMenuItem.h"
#include "ui/windows/ResolutionReport.h"

namespace DisplayInformationText {

namespace {
const QString kTimes = QStringLiteral(" \u00D7 ");
const QString kDot = QStringLiteral(" \u00B7 ");

// Covers A to Z only, so an accented capital does not start a new word in FriendlyFieldName.
bool IsUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool IsLower(QChar c) { return c >= u'a' && c <= u'z'; }

QString Integer(qint64 value) { return QString::number(value); }
// The program's plain number text: no grouping, no fixed decimals.
QString Real(double value) { return QString::number(value); }
QString YesNo(bool value) { return ResolutionReport::BooleanDescription(value); }
// A display flag as this system knows it.
QString Flag(DisplayFlag flag, bool value) {
  // Without this test, a flag the system cannot report would show the field's content as if it had
  // been read.
  return IsKnownFlag(flag) ? YesNo(value) : ResolutionReport::UnknownDescription();
}
}  // namespace

QString FriendlyFieldName(const QString& key) {
  QString text = key.trimmed();
  text.replace(u'_', u' ');
  text.replace(u'-', u' ');
  static const std::pair<const char*, const char*> kKnown[] = {
      {"NSScreenNumber", "Display ID"},
      {"NSDeviceSize", "Device size"},
      {"NSDeviceResolution", "Device resolution"},
      {"NSDeviceBitsPerSample", "Bits per sample"},
      {"NSDeviceColorSpaceName", "Color space"},
      {"NSDeviceIsScreen", "Screen device"},
  };
  // Compared after trimming and after separators have become spaces, in any letter case:
  // "nsdevicesize" also gives "Device size". A match returns at once, so these names skip the word
  // splitting below.
  for (const auto& [known, name] : kKnown)
    if (text.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(name);
  QString result;
  // A space goes before a capital that follows a lower-case letter or that starts a word after a
  // run of capitals. "MaxFrameRate" becomes "Max Frame Rate"; in "HDRMode" the M has a capital
  // before it and a lower-case letter after it, giving "HDR Mode"; "HDR" stays whole. The first
  // character is passed over, and a space already there is not doubled.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (i > 0 && IsUpper(c)) {
      const QChar before = text.at(i - 1);
      const bool nextLower = i + 1 < text.size() && IsLower(text.at(i + 1));
      if (before != u' ' && (IsLower(before) || nextLower)) result += u' ';
    }
    result += c;
  }
  return result;
}

namespace {
// A dictionary as "Max Frame Rate: 60, Min Frame Rate: 24", a list of them
// one a line, rather than the program's raw notation.
QString Readable(const QVariant& value) {
  // Entries and list items come back through this function, so nested dictionaries and lists are
  // written out at each depth. A list inside a dictionary therefore brings line breaks into the
  // joined entry.
  if (value.metaType() == QMetaType::fromType<DictionaryRef>()) {
    const DictionaryRef dictionary = DictionaryFrom(value);
    // The variant can hold the right type and still carry a null reference, which gives empty
    // text.
    if (!dictionary) return {};
    QStringList entries;
    for (qsizetype i = 0; i < dictionary->KeyCount(); ++i)
      entries << FriendlyFieldName(UniversalExtension::StringValueTQR(dictionary->Key(i), true)) +
                     QStringLiteral(": ") + Readable(dictionary->ValueAt(i));
    return entries.join(QStringLiteral(", "));
  }
  if (value.typeId() == QMetaType::QVariantList) {
    QStringList items;
    for (const QVariant& item : value.toList()) items << Readable(item);
    return items.join(u'\n');
  }
  // Taken before the general conversion, so that booleans here read the same as the flags in the
  // device rows.
  if (value.typeId() == QMetaType::Bool) return YesNo(value.toBool());
  return UniversalExtension::StringValueTQR(value, true);
}
}  // namespace

QString MetadataDescription(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QStringLiteral("Not reported");
  // The guard spans the whole recursion: one nested value that throws a standard exception makes
  // this entire field "Not available", but the caller can go on with its other fields.
  try {
    return Readable(value);
  } catch (const std::exception& error) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: optional display field could not be formatted: ") +
        QString::fromUtf8(error.what()));
    return QStringLiteral("Not available");
  }
}

QString AspectRatioDescription(const CGDisplayModeRef& mode) {
  return mode ? StatusMenuItem::AspectRatio(mode->Width, mode->Height) : QString();
}

QString StatusDescription(const QString& text, bool state) {
  return (state ? QStringLiteral("\u2713  ") : QStringLiteral("\u00D7  ")) + text;
}

QString ScreenSizeDescription(double widthMillimeters, double heightMillimeters) {
  // Written as "not greater than zero" so that NaN is caught too, which a test for "<= 0" would
  // let through. One missing side is enough to drop both.
  if (!(widthMillimeters > 0) || !(heightMillimeters > 0)) return QStringLiteral("Not reported");
  // "0.#": one decimal at most.
  const auto centimeters = [](double millimeters) {
    // Rounding to whole millimeters first leaves at most one decimal after the division: 596.7
    // becomes 597 and then 59.7, while 600 becomes 60.
    return UniversalExtension::Double2StrTQR(std::round(millimeters) / 10.0, false, -1);
  };
  return centimeters(widthMillimeters) + kTimes + centimeters(heightMillimeters) +
         QStringLiteral(" cm");
}

QString ManufacturedDescription(qint64 year, qint64 week) {
  // Without a year the week is dropped as well. Year 2021 with week 0 gives "2021"; with week 14
  // it gives "2021 · Week 14".
  if (year <= 0) return QStringLiteral("Not reported");
  QString text = Integer(year);
  if (week >= 1) text += QStringLiteral(" \u00B7 Week ") + Integer(week);
  return text;
}

QString SerialDescription(qint64 serial) {
  // Zero and negative numbers count as not reported here, whereas the serial row in DeviceRows
  // prints the number as it is.
  return serial > 0 ? Integer(serial) : QStringLiteral("Not reported");
}

QString ModeDisplayTitle(const CGDisplayModeRef& mode, const QString& customName) {
  if (!mode) return QString();
  QString title = Integer(mode->Width) + kTimes + Integer(mode->Height);
  if (!customName.isEmpty()) title += kDot + customName;
  return title;
}

QString ModeSummary(const CGDisplayModeRef& mode) {
  if (!mode) return QString();
  // Counts pixels, while ModeDisplayTitle uses Width and Height. The two can differ in a scaled
  // mode, such as 1920 × 1080 drawn with 3840 × 2160 pixels.
  return Integer(mode->WidthPixels) + kTimes + Integer(mode->HeightPixels) +
         QStringLiteral(" pixels") + kDot + ResolutionReport::RefreshRateDescription(mode) + kDot +
         mode->DisplayBitDepth();
}

QList<DeviceRow> DeviceRows(const CGDisplayRef& display) {
  QList<DeviceRow> rows;
  if (!display) return rows;
  const CGDisplayTQR& d = *display;
  // Rows appear in the order of these calls. A row added without help gets an empty text, which
  // the loop at the end looks for.
  const auto add = [&rows](const char* caption, const QString& value, const char* help = nullptr) {
    rows.append({QString::fromUtf8(caption), value, help ? QString::fromUtf8(help) : QString()});
  };
  const QString mm = QStringLiteral(" millimeters");
  // A value of the information dictionary, unknown when the system gave none.
  const auto known = [&d](const char* entry, const QString& value) {
    // The name is lowered before the lookup, so ReadEntries must hold lower-case names:
    // "DisplayGammaChannels" is sought as "displaygammachannels". The value text is already built
    // by then; this only chooses which text is shown.
    return d.ReadEntries.contains(QString::fromLatin1(entry).toLower())
               ? value
               : ResolutionReport::UnknownDescription();
  };
  // Each primary's gamma and its point's coordinates.
  const auto primary = [&rows, &known](const char* colour, double gamma, double x, double y) {
    const QString name = QString::fromLatin1(colour);
    // The entry names are put together from the colour: "Blue" leads to DisplayBlueGamma,
    // DisplayBluePointX and DisplayBluePointY. The colour therefore has to be spelled as in the
    // dictionary, apart from letter case.
    const QByteArray entry = "Display" + QByteArray(colour);
    rows.append({name + QStringLiteral(" Gamma:"), known(entry + "Gamma", Real(gamma)), QString()});
    rows.append({name + QStringLiteral(" Point X:"), known(entry + "PointX", Real(x)), QString()});
    rows.append({name + QStringLiteral(" Point Y:"), known(entry + "PointY", Real(y)), QString()});
  };
  // Rows that use neither known nor Flag, like this one, show the field directly and cannot read
  // as unknown.
  add("Display ID:", Integer(d.Handle),
      "The display server's identifier for this connected display.");
  add("Can Set Palette:", YesNo(d.CanSetPalette), "If the current display mode supports palettes.");
  primary("Blue", d.DisplayBlueGamma, d.DisplayBluePointX, d.DisplayBluePointY);
  // The row exists only when there is a bundle with a path, which is shown as a file URL.
  if (d.DisplayBundle && !d.DisplayBundle->Path().isEmpty())
    add("Display Bundle", QUrl::fromLocalFile(d.DisplayBundle->Path()).toString());
  add("Fixed Pixel Format:", known("DisplayFixedPixelFormat", YesNo(d.DisplayFixedPixelFormat)));
  add("Gamma Channels:", known("DisplayGammaChannels", Integer(d.DisplayGammaChannels)));
  add("Gamma Entry Count:", known("DisplayGammaEntryCount", Integer(d.DisplayGammaEntryCount)));
  add("Gamma Entry Size:", known("DisplayGammaEntrySize", Integer(d.DisplayGammaEntrySize)));
  primary("Green", d.DisplayGreenGamma, d.DisplayGreenPointX, d.DisplayGreenPointY);
  // The unit is joined on inside the call to known, so a missing size reads as the unknown text
  // alone, without "millimeters" after it.
  add("Horizontal Image Size:",
      known("DisplayHorizontalImageSize", Integer(d.DisplayHorizontalImageSize) + mm));
  add("Product ID:", known("DisplayProductID", Integer(d.DisplayProductID)));
  add("Product Name:", d.DisplayProductName);
  primary("Red", d.DisplayRedGamma, d.DisplayRedPointX, d.DisplayRedPointY);
  add("Sub Pixel Layout:", known("DisplaySubPixelLayout", Integer(d.DisplaySubPixelLayout)));
  add("Vendor ID:", known("DisplayVendorID", Integer(d.DisplayVendorID)));
  add("Vertical Image Size:",
      known("DisplayVerticalImageSize", Integer(d.DisplayVerticalImageSize) + mm));
  add("View Angle Affects Gamma:",
      known("DisplayViewAngleAffectsGamma", YesNo(d.DisplayViewAngleAffectsGamma)));
  add("Manufactured Week:", known("DisplayWeekManufacture", Integer(d.DisplayWeekManufacture)));
  primary("White", d.DisplayWhiteGamma, d.DisplayWhitePointX, d.DisplayWhitePointY);
  add("Manufactured Year:", known("DisplayYearManufacture", Integer(d.DisplayYearManufacture)));
  add("Graphic Options:", known("graphic-options", Integer(d.GraphicOptions)));
  add("Has Backlight:", known("IODisplayHasBacklight", YesNo(d.IODisplayHasBacklight)));
  add("Digital connection:", known("IODisplayIsDigital", YesNo(d.IODisplayIsDigital)));
  add("Location:", known("IODisplayLocation", d.IODisplayLocation));
  add("Model Number:", Integer(d.ModelNumber));
  add("Preferences key:", d.IODisplayPrefsKey);
  add("Framebuffer transform:", known("IOFBTransform", Integer(d.IOFBTransform)));
  add("Graphics flags:", known("IOGFlags", Integer(d.IOGFlags)));
  add("Active:", YesNo(d.IsActive), "If this display is active.");
  add("Always mirrored:", Flag(DisplayFlag::AlwaysInMirrorSet, d.IsAlwaysInMirrorSet),
      "If the display is always in a mirroring set.");
  add("Sleeping:", Flag(DisplayFlag::Asleep, d.IsAsleep), "If the display is asleep");
  add("Built-in display:", YesNo(d.IsBuiltin),
      "If the display is built-in, such as a laptop display");
  // Linux gives a display no icon of its own: no row without one.
  if (!d.DisplayIconPath.trimmed().isEmpty())
    add("Display Icon:", d.DisplayIconPath, "The generic icon for this display.");
  add("Captured:", Flag(DisplayFlag::Captured, d.IsCaptured));
  add("Hardware mirroring:", YesNo(d.IsInHWMirrorSet),
      "If the display is in a hardware mirroring set.");
  add("Mirroring:", YesNo(d.IsInMirrorSet), "If the display is in a mirroring set.");
  add("Main display:", YesNo(d.IsMain), "If the display is the main display.");
  add("Connected:", YesNo(d.IsOnline), "If the display is connected or online.");
  add("Stereo graphics:", Flag(DisplayFlag::Stereo, d.IsStereo),
      "If the display is running in a stereo graphics mode.");
  // Real uses Qt's default number format, six significant digits without trailing zeros: 90.0
  // reads "90°", and a height of 596.736 below keeps its decimals.
  add("Rotation:", Real(d.Rotation) + QStringLiteral("\u00B0"),
      "The angle of rotation of the display.");
  add("Screen Height:", Real(d.ScreenSizeHeightMilimeters) + mm,
      "Height of the screen in millimeters.");
  add("Screen Width:", Real(d.ScreenSizeWidthMilimeters) + mm,
      "Width of the screen in millimeters.");
  add("Serial Number:", Integer(d.SerialNumber), "The serial number of the display.");
  add("Unit Number:", Integer(d.UnitNumber), "The unit number of the display.");
  add("OpenGL acceleration:", Flag(DisplayFlag::UsesOpenGLAcceleration, d.UsesOpenGLAcceleration));
  add("Vendor Number:", Integer(d.VendorNumber));
  if (d.AdditionalValues) {
    for (const QVariant& key : d.AdditionalValues->Keys()) {
      // A key "max_rate" gives the caption "max rate:". The help lookup gets the raw name too,
      // since the friendly form has lost its separators. A value that cannot be formatted yields a
      // placeholder text from MetadataDescription, so the remaining keys still get their rows.
      const QString name = key.toString();
      const QString friendly = FriendlyFieldName(name);
      rows.append({friendly + u':', MetadataDescription(d.AdditionalValues->Value(key)),
                   DisplayFieldHelp::Description(friendly, name.trimmed())});
    }
  }
  // Runs after all rows are in, so it also reaches the primaries' rows and additional values whose
  // first lookup came back blank. Help given explicitly is kept.
  for (DeviceRow& row : rows)
    if (row.help.trimmed().isEmpty()) row.help = DisplayFieldHelp::Description(row.caption, {});
  return rows;
}

QString ModeBlock(const CGDisplayModeRef& mode, const QString& customName) {
  if (!mode) return QString();
  QStringList lines;
  // The resolution and the optional name go in before the properties are sorted, so they stay at
  // the top of the block.
  lines << mode->DisplayResolution() + kDot + ResolutionReport::RefreshRateDescription(mode);
  if (!customName.isEmpty()) lines << QStringLiteral("Resolution name: ") + customName;
  ResolutionReport::PropertyTable table = ResolutionReport::ResolutionProperties(mode);
  // Sorts a local copy by caption. The comparison goes by character code and not by locale, so the
  // order is the same in each language setting, and capitals come before lower-case letters.
  std::sort(table.begin(), table.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [caption, value] : table)
    lines << ResolutionReport::RowLine(
        {caption, value, DisplayFieldHelp::Description(caption, QString())});
  // No line break follows the last line; a caller that puts several blocks together has to add its
  // own separator.
  return lines.join(u'\n');
}

}  // namespace DisplayInformationText
