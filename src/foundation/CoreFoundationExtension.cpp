/*
 * Converts between property-list values and the program's own variants, and turns property-list
 * values into readable text. ValueAsOmTQR and ValueAsCFTQR are the two directions, and both work
 * recursively through dictionaries and lists. They are not exact inverses: some kinds come back as
 * text or lose precision, and the way to property lists drops entries that have no form there.
 * ToStringTQR writes simple kinds directly, containers as XML, and reports the rest through
 * AlertHandler.
 */
#include "foundation/CoreFoundationExtension.h"

#include <QAssociativeIterable>
#include <QFileInfo>
#include <QSequentialIterable>
#include <cmath>

#include "base/DebugLog.h"
#include "base/Dictionary.h"
#include "base/RuntimeException.h"
#include "foundation/ExtensionDate.h"
#include "foundation/UniversalExtension.h"
#include "platform/preferences/PlistXml.h"

namespace CoreFoundationExtension {

// Replaceable, and may be set empty: ToStringTQR tests it before calling.
std::function<void(const QString&)> AlertHandler = [](const QString& text) {
  CoreBasicUI::DebugLogTQR(text);
};

namespace {

// Seconds from 1970-01-01 to 2001-01-01, both GMT.
constexpr qint64 kUnixSecondsAt2001 = 978307200;

template <typename T>
bool Holds(const QVariant& value) {
  // Compares the exact type, so a value that could merely be converted to T does not count.
  return value.metaType() == QMetaType::fromType<T>();
}

bool IsNil(const QVariant& value) {
  if (!value.isValid()) return true;
  // A valid variant can still hold a null reference, which counts as nil too.
  if (Holds<DictionaryRef>(value)) return !value.value<DictionaryRef>();
  if (Holds<PlistRef>(value)) return !value.value<PlistRef>();
  return false;
}

// Texts and memory blocks are handled before this; maps are no lists.
bool IsList(const QVariant& value) {
  return value.canConvert<QSequentialIterable>() && !value.canConvert<QAssociativeIterable>();
}

PlistRef ArrayAsCF(const QVariant& value) {
  PlistRef array = PlistValue::NewArray();
  try {
    for (const QVariant& element : UniversalExtension::ArrayValueTQR(value)) {
      // Skipped elements close the gap, so positions can shift: 1, nil, 3 becomes a list of two.
      if (IsNil(element)) continue;
      // An element without a property-list form is left out like an empty one.
      if (PlistRef converted = ValueAsCFTQR(element)) array->Append(converted);
    }
  } catch (const std::exception&) {
    // A failed element ends the list; what was converted so far is kept.
  }
  return array;
}

PlistRef DictionaryAsCF(const Dictionary& dictionary) {
  PlistRef result = PlistValue::NewDictionary();
  for (qsizetype i = 0; i < dictionary.KeyCount(); ++i) {
    const QVariant value = dictionary.ValueAt(i);
    if (IsNil(value)) continue;
    // Nothing is caught here, unlike in the list builder: a raise from one entry, such as an
    // invalid date, abandons the whole dictionary.
    PlistRef converted = ValueAsCFTQR(value);
    if (!converted) continue;
    // Two keys with one text form: the first in the dictionary's order stays.
    result->AddValue(dictionary.Key(i).toString(), converted);
  }
  return result;
}

QString HexBytes(const QByteArray& bytes) {
  QStringList pairs;
  pairs.reserve(bytes.size());
  // The cast to unsigned char keeps bytes from 0x80 up from being read as negative: 0xFF gives
  // "FF".
  for (const char byte : bytes)
    pairs.append(UniversalExtension::HexPadTQR(
        QString::number(static_cast<unsigned char>(byte), 16).toUpper()));
  return pairs.join(QLatin1Char(' '));
}

QString Utf8Repaired(const QString& text) {
  return UniversalExtension::EnsureUTF8EncodingTQR(EncodedText::FromString(text)).ToString();
}

QString XmlText(const PlistValue& value) {
  try {
    return QString::fromUtf8(PlistXml::Write(value));
  } catch (const RuntimeException&) {
    return {};  // something inside has no property-list form
  }
}

}  // namespace

QVariant ValueAsOmTQR(const PlistRef& value) {
  if (!value) throw NilObjectException(QStringLiteral("The property-list value is Nil."));
  switch (value->GetKind()) {
    case PlistValue::Kind::String:
      return value->StringValue();
    case PlistValue::Kind::Number:
      // Floating numbers become doubles and the others 64-bit integers, so a 32-bit float does not
      // keep its width on the way back.
      if (value->IsFloatType()) return value->DoubleValue();
      return QVariant::fromValue(value->IntegerValue());
    case PlistValue::Kind::Boolean:
      return value->BooleanValue();
    case PlistValue::Kind::Dictionary: {
      DictionaryRef dictionary = NewDictionary();
      // A value without a counterpart is stored as an invalid variant, so its key stays. The
      // opposite direction leaves such entries out.
      for (qsizetype i = 0; i < value->Count(); ++i)
        dictionary->SetValue(value->KeyAt(i), ValueAsOmTQR(value->ValueAt(i)));
      return ToVariant(dictionary);
    }
    case PlistValue::Kind::Array: {
      QVariantList list;
      list.reserve(value->Count());
      for (qsizetype i = 0; i < value->Count(); ++i) list.append(ValueAsOmTQR(value->At(i)));
      return list;
    }
    case PlistValue::Kind::Date: {
      const QDateTime date = ToOmDateTQR(value);
      return date.isValid() ? QVariant(date) : QVariant();
    }
    case PlistValue::Kind::Data:
      return value->DataValue();
    case PlistValue::Kind::Url:
      // Only file URLs have a reading, as a file entry; other URLs give an invalid variant without
      // a log line.
      if (value->UrlValue().isLocalFile())
        return QVariant::fromValue(QFileInfo(value->UrlValue().toLocalFile()));
      return {};
    case PlistValue::Kind::Uuid:
      // The result is plain text, so converting it back yields a string and not a UUID.
      return value->UuidValue().toString(QUuid::WithoutBraces).toUpper();
    case PlistValue::Kind::Null:
      // Leaves the switch for the log line below and an invalid result.
      break;
  }
  CoreBasicUI::DebugLogTQR("Unhandled OmDictFromCFDict() of type: " + value->TypeDescription());
  return {};
}

PlistRef ValueAsCFTQR(const QVariant& value) {
  // A value already in property-list form passes straight through, a null reference included.
  if (Holds<PlistRef>(value)) return value.value<PlistRef>();
  // Types without a case, such as unsigned integers, give null unless they are dictionaries or
  // lists, and the container builders then leave them out.
  switch (value.typeId()) {
    case QMetaType::Bool:
      return PlistValue::NewBoolean(value.toBool());
    case QMetaType::Double:
      return PlistValue::NewReal(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
      return PlistValue::NewInteger(value.toLongLong());
    case QMetaType::Float:
      return PlistValue::NewFloat32(value.toFloat());
    case QMetaType::QString:
      return PlistValue::NewString(value.toString());
    case QMetaType::QDateTime:
      return ValueAsCFDateTQR(value.toDateTime());
    case QMetaType::QByteArray:
      return PlistValue::NewData(value.toByteArray());
    default:
      break;
  }
  if (Holds<DictionaryRef>(value)) {
    const DictionaryRef dictionary = value.value<DictionaryRef>();
    return dictionary ? DictionaryAsCF(*dictionary) : PlistRef();
  }
  if (IsList(value)) return ArrayAsCF(value);
  return {};
}

QDateTime ToOmDateTQR(const PlistRef& date, const QTimeZone& localZone) {
  if (!date) return {};
  // Rounds down to a whole second, also before 2001: -0.5 becomes -1, and -1 + 978307200 =
  // 978307199, the last second of 2000 in GMT.
  const double seconds = std::floor(date->AbsoluteTime()) + kUnixSecondsAt2001;
  // Beyond what a date-time can show, the date has no reading.
  if (std::fabs(seconds) > 8.0e12) return {};
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), localZone);
}

PlistRef ValueAsCFDateTQR(const QDateTime& date) {
  if (!date.isValid()) throw NilObjectException(QStringLiteral("The date is Nil."));
  // Milliseconds survive in this direction: 978307200500 ms gives 978307200.5 - 978307200 = 0.5.
  // Reading the date back with ToOmDateTQR drops that fraction.
  return PlistValue::NewDate(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 -
                             kUnixSecondsAt2001);
}

QString ToStringTQR(const PlistRef& value, const QString& text, bool alert, bool typeFallback) {
  Q_UNUSED(text);
  if (!value) throw NilObjectException(QStringLiteral("The property-list value is Nil."));
  switch (value->GetKind()) {
    case PlistValue::Kind::String:
      return Utf8Repaired(value->StringValue());
    case PlistValue::Kind::Number:
      if (value->IsFloatType())
        return UniversalExtension::Double2StrTQR(value->DoubleValue(), false, -1);
      return QString::number(value->IntegerValue());
    case PlistValue::Kind::Boolean:
      return UniversalExtension::ToEnglishTQR(value->BooleanValue());
    case PlistValue::Kind::Date: {
      const QDateTime date = ToOmDateTQR(value);
      return date.isValid() ? ExtensionDate::ISO8601TimeStampTQR(date) : QString();
    }
    case PlistValue::Kind::Data: {
      const QByteArray bytes = value->DataValue();
      return bytes.isEmpty() ? QString() : Utf8Repaired(HexBytes(bytes));
    }
    case PlistValue::Kind::Dictionary:
    // The text is empty when something nested cannot be written as XML; neither the alert nor the
    // type fallback applies then.
    case PlistValue::Kind::Array:
      return XmlText(*value);
    default:
      break;
  }
  // Reached by the kinds without a case above: URL, UUID and null values. The XML in the message
  // is cut to 512 characters to bound its length.
  if (alert && AlertHandler) {
    AlertHandler(
        QStringLiteral("CFObjectMBS.ToStringTQR() was not able to convert an object to a string.") +
        "\n\nType: " + value->TypeDescription() + "\nType ID: " + QString::number(value->TypeID()) +
        "\nXML: " + XmlText(*value).left(512));
  }
  // The fallback puts the type description in brackets, so a caller that passes false cannot tell
  // an unsupported kind from an empty string.
  return typeFallback ? "[" + value->TypeDescription() + "]" : QString();
}

}  // namespace CoreFoundationExtension
