#pragma once
// Reading the values of an information dictionary as the types of the
// display object's properties. A value of another kind converts when the
// conversion is plain (a whole number for an integer, a number text for a
// number, 0 or 1 for a Boolean); anything else raises TypeMismatchException,
// which costs the caller only that entry.

#include <QString>
#include <QVariant>

#include "base/Dictionary.h"

namespace MetadataValues {
qint64 Integer(const QVariant& value);
double Double(const QVariant& value);
bool Boolean(const QVariant& value);
// Texts, numbers and Booleans; raises for data, lists and dictionaries.
QString Text(const QVariant& value);
// Null, invalid, or a null dictionary or bundle reference.
bool IsNull(const QVariant& value);
// The readable text of any value (UniversalExtension::StringValueTQR); a
// display bundle reads as its path.
QString StringValue(const QVariant& value);
// The display's "IODisplayPrefsKey" (every backend puts one into the
// information dictionary) read as the display object reads it; empty when
// the dictionary or the entry is missing.
QString PrefsKey(const DictionaryRef& information);
}  // namespace MetadataValues
