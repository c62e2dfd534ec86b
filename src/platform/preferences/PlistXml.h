#pragma once
// The XML property-list format (version 1.0): dict, array, string, integer
// (signed 64-bit), real, true, false, date, data.
//
// XML 1.0 cannot hold some characters a text may contain (most control
// characters, unpaired surrogates, U+FFFE and U+FFFF). A string or key holding
// one is written with the attribute escape="unicode": inside it "\\" stands for
// a backslash and "\uXXXX" for one UTF-16 code unit. Everything else is plain
// XML, so other readers see ordinary texts.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/preferences/PlistValue.h"

namespace PlistXml {

// The whole document, UTF-8, with the XML declaration and the DOCTYPE.
// Raises UnsupportedOperationException when the value, or anything inside it,
// is of a kind no property-list file can hold.
QByteArray Write(const PlistValue& root);

// Parses a document. Answers null for anything that is not a well-formed
// property list, with the reason in *error. External entities are never
// loaded and a document that declares entities is refused. A date no value
// can hold (out of range, or no such day) is left out of its container rather
// than failing the document; *leftOut names each one.
PlistRef Read(const QByteArray& document, QString* error = nullptr, QStringList* leftOut = nullptr);

// The date text of the format ("2024-01-15T12:00:00Z", a fraction only when
// the time has one) and its reading; false when the text is not such a date.
// Every text DateText writes reads back to the same time; DateText raises
// UnsupportedOperationException for a time ReadDateText would refuse.
QString DateText(double absoluteTime);
bool ParseDateText(const QString& text, double* absoluteTime);
enum class DateReading { Date, NoDate, OutOfRange };
// NoDate: not of the form; OutOfRange: of the form, but no such date or
// beyond what a date can hold.
DateReading ReadDateText(const QString& text, double* absoluteTime);

}  // namespace PlistXml
