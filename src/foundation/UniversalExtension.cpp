#include "foundation/UniversalExtension.h"

#include <QAssociativeIterable>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSequentialIterable>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "base/Dictionary.h"
#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "foundation/CoreFoundationExtension.h"
#include "foundation/ExtensionDate.h"

namespace UniversalExtension {
namespace {

// Bytes that are plausibly UTF-16 in this byte order: they start with its
// byte-order mark, or at least half of their code units have a zero high byte
// and the low bytes have fewer zeros than the high ones (as in Latin text).
// Without this gate any even-length byte string of another encoding would
// pass as UTF-16 and turn into CJK characters.
bool LooksLikeUtf16(const QByteArray& bytes, bool littleEndian) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
  const TextEncoding order = littleEndian ? TextEncoding::UTF16LE : TextEncoding::UTF16BE;
  if (bytes.startsWith(TextEncodings::ByteOrderMark(order))) return true;
  const qsizetype units = bytes.size() / 2;
  qsizetype highZeros = 0, lowZeros = 0;
  for (qsizetype i = 0; i < units; ++i) {
    const char first = bytes[2 * i], second = bytes[2 * i + 1];
    const char high = littleEndian ? second : first;
    const char low = littleEndian ? first : second;
    highZeros += high == 0;
    lowZeros += low == 0;
  }
  return highZeros * 2 >= units && lowZeros < highZeros;
}

TextEncoding DetectEncoding(const QByteArray& bytes) {
  if (TextEncodings::IsValid(bytes, TextEncoding::UTF8)) return TextEncoding::UTF8;
  for (const bool littleEndian : {true, false}) {
    const TextEncoding order = littleEndian ? TextEncoding::UTF16LE : TextEncoding::UTF16BE;
    if (LooksLikeUtf16(bytes, littleEndian) && TextEncodings::IsValid(bytes, order)) return order;
  }
  for (const TextEncoding fallback : {TextEncodings::kSystemDefault, TextEncoding::MacRoman})
    if (TextEncodings::IsValid(bytes, fallback)) return fallback;
  throw UnsupportedOperationException(
      QStringLiteral("Tried to determine mystery encoding of string and failed."), -1);
}

// Inserts the separator between groups of three digits of a run of digits.
QString GroupDigits(const QString& digits, const QString& separator) {
  QString grouped;
  grouped.reserve(digits.size() + digits.size() / 3 * separator.size());
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return grouped;
}

// Writes the sign, the integer digits grouped on request, and the fraction.
// A value that rounds to zero carries no sign.
QString ComposeNumber(QString plain, bool grouping, const QString& separator) {
  const bool negative = plain.startsWith(u'-');
  if (negative) plain.remove(0, 1);
  const qsizetype point = plain.indexOf(u'.');
  QString integer = point < 0 ? plain : plain.left(point);
  const QString fraction = point < 0 ? QString() : plain.mid(point);
  if (grouping) integer = GroupDigits(integer, separator);
  const bool zero =
      std::all_of(plain.cbegin(), plain.cend(), [](QChar c) { return c == u'0' || c == u'.'; });
  return (negative && !zero ? QStringLiteral("-") : QString()) + integer + fraction;
}

bool IsTextLike(const QMetaType& type) {
  return type == QMetaType::fromType<QString>() || type == QMetaType::fromType<QByteArray>();
}

// A list the program can read element by element: QVariantList, QStringList
// and other sequences, but not texts or memory blocks (which Qt can also view
// as sequences) nor maps.
bool HoldsList(const QVariant& value) {
  if (!value.isValid() || IsTextLike(value.metaType())) return false;
  if (value.metaType() == QMetaType::fromType<QVariantList>()) return true;
  if (value.canConvert<QAssociativeIterable>()) return false;
  return value.canConvert<QSequentialIterable>();
}

}  // namespace

EncodedText EnsureUTF8EncodingTQR(const EncodedText& text) {
  EncodedText result = text;
  if (result.encoding == TextEncoding::None ||
      !TextEncodings::IsValid(result.bytes, result.encoding))
    result.encoding = DetectEncoding(result.bytes);
  if (result.encoding != TextEncoding::UTF8)
    result = TextEncodings::Convert(result, TextEncoding::UTF8);
  result.bytes.removeIf([](char c) { return c == '\0'; });
  return result;
}

EncodedText DecodingFromURLTQR(const EncodedText& text) {
  // Only "%" with two hex digits is an escape; Qt's decoder would also turn
  // "%zz" into a byte.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const QByteArray& in = text.bytes;
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
      out += char(hex(in[i + 1]) * 16 + hex(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return EnsureUTF8EncodingTQR({out, text.encoding});
}

QString HexPadTQR(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("00");
  if (text.size() == 1) return u'0' + text;
  return text;
}

QString ToEnglishTQR(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

QString Double2StrTQR(double value, bool grouping, qint64 decimals) {
  if (!std::isfinite(value)) return QString::number(value);
  const QString comma = QStringLiteral(",");
  if (decimals == -1) {
    if (std::floor(value) == value)
      return ComposeNumber(QString::number(value, 'f', 0), grouping, comma);
    // Up to two decimals: the ones that round to zero are not shown.
    QString plain = QString::number(value, 'f', 2);
    while (plain.endsWith(u'0')) plain.chop(1);
    if (plain.endsWith(u'.')) plain.chop(1);
    return ComposeNumber(plain, grouping, comma);
  }
  // More decimals than a double holds only add zeros; the cap keeps a wild
  // count from allocating without end.
  const int shown = static_cast<int>(std::clamp<qint64>(decimals, 0, 1000));
  return ComposeNumber(QString::number(value, 'f', shown), grouping, comma);
}

QString Int2StrTQR(qint64 value, bool grouping) {
  return ComposeNumber(QString::number(value), grouping, QLocale().groupSeparator());
}

QString Int2StrTQR(qint32 value, bool grouping) { return Int2StrTQR(qint64(value), grouping); }

QString JoinIntegerArrayTQR(const QList<qint64>& values, const QString& separator) {
  QStringList texts;
  texts.reserve(values.size());
  for (const qint64 value : values) texts.append(QString::number(value));
  return texts.join(separator);
}

QList<qint64> SplitIntegerArrayTQR(const QString& text, const QString& separator) {
  if (text.isEmpty()) return {};
  const QStringList fields = separator.isEmpty()
                                 ? QStringList{text}
                                 : text.split(separator, Qt::KeepEmptyParts, Qt::CaseInsensitive);
  QList<qint64> values;
  values.reserve(fields.size());
  for (const QString& field : fields) values.append(NumericText::LeadingInteger(field));
  return values;
}

QVariantList ArrayValueTQR(const QVariant& value) {
  if (!HoldsList(value)) return {};
  QVariantList result;
  if (value.metaType() == QMetaType::fromType<QVariantList>()) {
    // General values stay as they are; only nested lists are read as lists.
    for (const QVariant& element : value.toList())
      result.append(HoldsList(element) ? QVariant(ArrayValueTQR(element)) : element);
    return result;
  }
  const QSequentialIterable elements = value.value<QSequentialIterable>();
  for (const QVariant& element : elements) {
    if (element.metaType() == QMetaType::fromType<qint32>())
      result.append(QVariant::fromValue(qint64(element.toInt())));
    else
      result.append(HoldsList(element) ? QVariant(ArrayValueTQR(element)) : element);
  }
  return result;
}

QString StringValueTQR(const QVariant& value, bool trim) {
  if (!value.isValid()) return {};
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      return ToEnglishTQR(value.toBool());
    case QMetaType::QDateTime: {
      const QDateTime date = value.toDateTime();
      return date.isValid() ? ExtensionDate::NiceDateTQR(date, false, true) : QString();
    }
    case QMetaType::Double:
      return Double2StrTQR(value.toDouble(), false, -1);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
      return Int2StrTQR(value.toLongLong(), false);
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
      return QString::number(value.toULongLong());
    case QMetaType::Float:
      return QString::number(value.toFloat(), 'g', 7);
    case QMetaType::QString:
      return value.toString();
    case QMetaType::QChar:
      return QString(value.toChar());
    case QMetaType::QByteArray: {
      const QString text =
          u'<' + QString::fromLatin1(value.toByteArray().toHex(' ').toUpper()) + u'>';
      return trim ? text.trimmed() : text;
    }
    case QMetaType::QDate: {
      // A bare date is the midnight that starts it on the local clock.
      const QDate date = value.toDate();
      return date.isValid() ? ExtensionDate::ISO8601TimeStampTQR(date.startOfDay()) : QString();
    }
    default:
      break;
  }
  if (value.metaType() == QMetaType::fromType<PlistRef>()) {
    const PlistRef plist = value.value<PlistRef>();
    return plist ? StringValueTQR(CoreFoundationExtension::ValueAsOmTQR(plist), true) : QString();
  }
  if (value.metaType() == QMetaType::fromType<QFileInfo>())
    return QDir::toNativeSeparators(value.value<QFileInfo>().filePath());
  if (value.metaType() == QMetaType::fromType<DictionaryRef>()) {
    const DictionaryRef dictionary = DictionaryFrom(value);
    if (!dictionary) return {};
    QStringList entries;
    for (qsizetype i = 0; i < dictionary->KeyCount(); ++i)
      entries.append(QStringLiteral("\"%1\" => \"%2\"")
                         .arg(StringValueTQR(dictionary->Key(i), true),
                              StringValueTQR(dictionary->ValueAt(i), true)));
    return u'{' + entries.join(u',') + u'}';
  }
  if (HoldsList(value)) return ArrayValueAsStringTQR(value).join(u'\n');
  return {};
}

QStringList ArrayValueAsStringTQR(const QVariant& value) {
  if (!HoldsList(value)) return {};
  QStringList texts;
  for (const QVariant& element : ArrayValueTQR(value)) {
    try {
      texts.append(StringValueTQR(element, true));
    } catch (const std::exception&) {
      // An element without a text is left out of the list's text.
    }
  }
  return texts;
}

QByteArray WindowDimensionsTQR::StringValue(bool littleEndian) const {
  QByteArray bytes(32, '\0');
  const qint64 fields[] = {Top, Left, Width, Height};
  for (int i = 0; i < 4; ++i) {
    if (littleEndian)
      qToLittleEndian(fields[i], bytes.data() + 8 * i);
    else
      qToBigEndian(fields[i], bytes.data() + 8 * i);
  }
  return bytes;
}

void WindowDimensionsTQR::SetStringValue(bool littleEndian, const QByteArray& bytes) {
  if (bytes.size() != 32)
    throw InvalidArgumentException(
        QStringLiteral("Window dimensions need 32 bytes, not %1.").arg(bytes.size()));
  qint64* fields[] = {&Top, &Left, &Width, &Height};
  for (int i = 0; i < 4; ++i) {
    const char* at = bytes.constData() + 8 * i;
    *fields[i] = littleEndian ? qFromLittleEndian<qint64>(at) : qFromBigEndian<qint64>(at);
  }
}

void WindowDimensionsTQR::EndianSwap() {
  for (qint64* field : {&Top, &Left, &Width, &Height}) *field = qbswap(*field);
}

}  // namespace UniversalExtension
