#pragma once
// Small value helpers the whole program leans on: repair of received texts to
// UTF-8, URL decoding, hex padding, "Yes"/"No", numbers written with fixed
// separators, comma lists of integers, lists held in variants, and the window
// dimensions record with its 32-byte form.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "foundation/EncodedText.h"

namespace UniversalExtension {

// The text as UTF-8, labelled UTF-8, without NUL characters. A label under
// which the bytes are valid is kept (and converted from); otherwise the
// encoding is detected: UTF-8, then UTF-16 only when the bytes carry a
// byte-order mark or the zero bytes of UTF-16 text, then the system default.
EncodedText EnsureUTF8EncodingTQR(const EncodedText& text);

// "%" and two hex digits become that byte ("+" stays); the result is repaired
// with EnsureUTF8EncodingTQR.
EncodedText DecodingFromURLTQR(const EncodedText& text);

// "00" for an empty text, "0" before a single character, else unchanged.
QString HexPadTQR(const QString& text);

QString ToEnglishTQR(bool value);

// "1,234,567.89": "," groups thousands and "." marks decimals in every locale.
// decimals -1 shows at most two decimals and no trailing point; other counts
// show exactly that many (none for 0 or less).
QString Double2StrTQR(double value, bool grouping, qint64 decimals);

// Plain decimal digits with "-" for negatives; with grouping, groups of three
// joined by the user's locale's grouping separator.
QString Int2StrTQR(qint64 value, bool grouping);
QString Int2StrTQR(qint32 value, bool grouping);

// "3,-1,12" for [3, -1, 12] with ",".
QString JoinIntegerArrayTQR(const QList<qint64>& values, const QString& separator);
// One integer per field (empty and non-numeric fields give 0, "12abc" 12,
// "1.9" 1); an empty text gives an empty list. Reverses JoinIntegerArrayTQR.
QList<qint64> SplitIntegerArrayTQR(const QString& text, const QString& separator);

// The elements of a list held in a variant; nested lists become nested
// QVariantLists and 32-bit integers of typed lists 64-bit ones. A value that
// holds no list gives an empty list.
QVariantList ArrayValueTQR(const QVariant& value);

// One readable text for any value: "Yes"/"No", numbers without grouping
// (doubles with at most two decimals), dates in the user's locale, memory
// blocks as "<01 AB>", dictionaries as {"key" => "value",...}, lists one
// element a line, property-list values as the variant they convert to; kinds without a text form (a
// colour, say) give "". `trim` only concerns the memory-block form, which has no white space around
// it.
QString StringValueTQR(const QVariant& value, bool trim = true);

// The readable text of each element of a list held in a variant; an element
// whose text fails is left out. A value that holds no list gives none.
QStringList ArrayValueAsStringTQR(const QVariant& value);

// A window's position and size; -1 in a field keeps the window's own value.
struct WindowDimensionsTQR {
  qint64 Top = 0;
  qint64 Left = 0;
  qint64 Width = 0;
  qint64 Height = 0;

  // The 32-byte form: Top, Left, Width, Height, eight bytes each.
  QByteArray StringValue(bool littleEndian) const;
  // Fills the record from a 32-byte form; raises InvalidArgumentException for
  // any other length and leaves the record unchanged then.
  void SetStringValue(bool littleEndian, const QByteArray& bytes);
  // Reverses the byte order of each field.
  void EndianSwap();

  bool operator==(const WindowDimensionsTQR& other) const = default;
};

}  // namespace UniversalExtension

Q_DECLARE_METATYPE(UniversalExtension::WindowDimensionsTQR)
