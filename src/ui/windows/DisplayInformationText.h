#pragma once
// The texts of the display information window that depend only on a display,
// a mode or a value: device rows, metadata names and values, overview lines,
// aspect ratios and the per-mode report block. Pure functions, no widgets.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "display/CGDisplayModeTQR.h"
#include "display/CGDisplayTQR.h"

namespace DisplayInformationText {

// One row of the device list: caption, value, help.
struct DeviceRow {
  QString caption;
  QString value;
  QString help;
};

// "Vendor ID" for "vendor_id"-style keys, camel case split into words, a few
// system keys given their readable names.
QString FriendlyFieldName(const QString& key);
// "Not reported" without a value, "Yes"/"No" for a Boolean, else the value's
// readable text; a value that cannot be formatted reads "Not available".
QString MetadataDescription(const QVariant& value);
// "16:9" and the other common ratios, else "2.37:1"; empty without a size.
QString AspectRatioDescription(const CGDisplayModeRef& mode);
// "✓  Connected" or "×  Connected".
QString StatusDescription(const QString& text, bool state);
// "59.6 × 33.6 cm", or "Not reported" when either side is unknown.
QString ScreenSizeDescription(double widthMillimeters, double heightMillimeters);
// "2021 · Week 12", "2021", or "Not reported".
QString ManufacturedDescription(qint64 year, qint64 week);
// The serial number, or "Not reported" for none.
QString SerialDescription(qint64 serial);
// "1440 × 900", then " · <name>" when the mode has a custom name.
QString ModeDisplayTitle(const CGDisplayModeRef& mode, const QString& customName);
// "2880 × 1800 pixels · 60 Hz · Millions (32 bit)"; empty without a mode.
QString ModeSummary(const CGDisplayModeRef& mode);

// The fixed rows and the extra metadata rows, unsorted, every help filled.
QList<DeviceRow> DeviceRows(const CGDisplayRef& display);

// One mode's block: "<resolution> · <rate>", "Resolution name: <name>" when
// named, then the properties by caption with their help; lines joined by a
// line feed. Empty without a mode.
QString ModeBlock(const CGDisplayModeRef& mode, const QString& customName);

}  // namespace DisplayInformationText
