#pragma once
// Conversion between property-list values (PlistRef) and the program's
// variants. Property-list to variant: texts, 64-bit integers or doubles,
// Booleans, Dictionary, QVariantList, QDateTime, QByteArray, QFileInfo for a
// file URL. Variant to property list: the same kinds back, single floats as
// 32-bit reals, lists of any element type, and a PlistRef passed through as it
// is; kinds without a property-list form give null.
//
// Dates keep their instant both ways: a property-list date read back is the
// same moment, shown on the local clock.

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <functional>

#include "platform/preferences/PlistValue.h"

namespace CoreFoundationExtension {

// Raises NilObjectException for null. An unknown kind gives an empty variant
// and one debug-log line.
QVariant ValueAsOmTQR(const PlistRef& value);

// Null when the value has no property-list form. An empty element of a list
// or value of a dictionary is left out; a failure inside a list ends that
// list with the elements converted so far. Raises NilObjectException for an
// invalid QDateTime.
PlistRef ValueAsCFTQR(const QVariant& value);

// The date's instant cut to whole seconds, in the local zone; invalid for null.
// `localZone` stands in for the system zone (tests pass an explicit one).
QDateTime ToOmDateTQR(const PlistRef& date,
                      const QTimeZone& localZone = QTimeZone::systemTimeZone());

// Raises NilObjectException for an invalid date.
PlistRef ValueAsCFDateTQR(const QDateTime& date);

// The value as one text: strings repaired to UTF-8, numbers in fixed notation,
// "Yes"/"No", ISO 8601 dates, data as "0A FF 00", containers as property-list
// XML. Another kind gives "" (or "[type]" with typeFallback) and, with alert,
// hands a description to AlertHandler. The text argument is not used.
QString ToStringTQR(const PlistRef& value, const QString& text, bool alert, bool typeFallback);

// Shows ToStringTQR's alert; the debug log until the application installs a
// message box, as this layer draws no windows itself.
extern std::function<void(const QString&)> AlertHandler;

}  // namespace CoreFoundationExtension
