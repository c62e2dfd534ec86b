/*
 * Writes dictionaries of mixed values to XML and reads them back. A value becomes an element named
 * after its key, with its type in the datatype attribute: ToXMLStringTQR_ProcessDataType writes it
 * and calls itself for what dictionaries and arrays hold, and FromXMLTQR_ParseNode does the
 * reverse by branching on that attribute. The two must agree, so a type name written by one needs
 * a branch in the other. Strings, file references and pictures are percent-encoded on the way out
 * and decoded on the way in. The round trip is not exact: nil values are left out, keys come back
 * in sanitised form and integers come back as double.
 */
#include "io/XMLExtension.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDomDocument>
#include <QImage>
#include <QPixmap>
#include <QSequentialIterable>
#include <algorithm>
#include <cctype>

#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "foundation/ExtensionDate.h"
#include "foundation/GlobalMethods.h"
#include "foundation/UniversalExtension.h"
#include "io/FolderItem.h"
#include "io/SmartFolderItemTQR.h"
#include "io/XMLData.h"

namespace XMLExtension {
namespace {

// The writer and the reader share this name; after a change, documents written earlier would be
// read as untyped text.
const QString kDatatype = QStringLiteral("datatype");

template <typename T>
bool Holds(const QVariant& value) {
  // Asks for the exact type. canConvert would also accept types that merely convert to T, such as
  // a number for a string.
  return value.metaType() == QMetaType::fromType<T>();
}

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// QDom writes whatever it is given; refuse what would make the document
// unreadable instead of writing it.
void RequireXmlText(const QString& text) {
  // This comes first because toUcs4 puts a replacement character in place of an unpaired
  // surrogate, and the loop below would let that pass.
  if (!text.isValidUtf16())
    throw InvalidArgumentException(QStringLiteral("The text holds an unpaired surrogate."));
  for (char32_t c : text.toUcs4())
    if (!IsXmlChar(c))
      throw InvalidArgumentException(QStringLiteral("The text holds the character U+") +
                                     QString::number(uint(c), 16).toUpper() +
                                     QStringLiteral(", which XML cannot hold."));
}

// Digits, hyphen, dot and combining marks may follow but not lead. A character beyond U+FFFF
// arrives as two surrogates, which are accepted whatever they encode; the UTF-16 check ensures
// that they come in pairs.
void RequireElementName(const QString& name) {
  bool valid = !name.isEmpty() && name.isValidUtf16();
  for (qsizetype i = 0; valid && i < name.size(); ++i) {
    QChar c = name[i];
    valid = c.isLetter() || c == u'_' || c == u':' || c.isSurrogate() ||
            (i > 0 && (c.isDigit() || c == u'-' || c == u'.' || c.isMark()));
  }
  if (!valid)
    throw InvalidArgumentException(QStringLiteral("\"") + name +
                                   QStringLiteral("\" cannot be the name of an XML element."));
}

// The result is plain ASCII, so any bytes, even those of a picture, can stand in XML text: "a b"
// becomes "a%20b".
QString Encoded(const QByteArray& bytes) { return QString::fromLatin1(bytes.toPercentEncoding()); }

QString KeyText(const QVariant& key) {
  if (key.canConvert<QString>() && !Holds<DictionaryRef>(key)) return key.toString();
  return UniversalExtension::StringValueTQR(key, true);
}

// The writer asks this after the supported types have had their turn; a value that still has one
// of these flags raises there.
bool IsObject(const QVariant& value) {
  const QMetaType::TypeFlags flags = value.metaType().flags();
  return flags & (QMetaType::PointerToQObject | QMetaType::IsPointer |
                  QMetaType::SharedPointerToQObject | QMetaType::WeakPointerToQObject |
                  QMetaType::TrackingPointerToQObject | QMetaType::PointerToGadget);
}

// Nil means no value at all: an invalid variant, a null pointer, or an empty date, picture or
// file. Empty text, zero and false are values and do get written.
bool IsNil(const QVariant& value) {
  if (!value.isValid()) return true;
  if (Holds<DictionaryRef>(value)) return !value.value<DictionaryRef>();
  if (Holds<SmartFolderItemRef>(value)) return !value.value<SmartFolderItemRef>();
  if (Holds<FolderItem>(value)) return value.value<FolderItem>().IsNone();
  if (Holds<QDateTime>(value)) return !value.toDateTime().isValid();
  if (Holds<QImage>(value)) return value.value<QImage>().isNull();
  if (Holds<QPixmap>(value)) return value.value<QPixmap>().isNull();
  if (value.metaType().flags() & QMetaType::PointerToQObject) return !value.value<QObject*>();
  return false;
}

// Text and bytes are ruled out first, so that they are written as one value and not as a sequence
// of characters.
bool IsArray(const QVariant& value) {
  if (Holds<QString>(value) || Holds<QByteArray>(value)) return false;
  return value.canConvert<QSequentialIterable>();
}

template <typename T>
QVariantList Items(const QVariant& value) {
  QVariantList items;
  for (const T& item : value.value<QList<T>>()) items.append(QVariant::fromValue(item));
  return items;
}

// Reads "&h1F" as 31 and a bare "&h" as 0. Digits past the sixteenth are cut off, because
// toULongLong gives 0 on overflow.
double ReadNumber(const QString& text) {
  if (text.size() >= 2 && text[0] == u'&' && text[1].toLower() == u'h') {
    qsizetype digits = 2;
    while (digits < text.size() &&
           isxdigit(text[digits].unicode() < 128 ? text[digits].toLatin1() : 0))
      ++digits;
    return digits == 2
               ? 0
               : double(text.mid(2, std::min<qsizetype>(digits - 2, 16)).toULongLong(nullptr, 16));
  }
  return NumericText::LeadingNumber(text);
}

QString ElementText(const QDomElement& element) {
  QDomNode first = element.firstChild();
  return first.isText() ? first.nodeValue() : QString();
}

QByteArray Decoded(const QString& text) { return QByteArray::fromPercentEncoding(text.toUtf8()); }

QString DecodedText(const QString& text) {
  return UniversalExtension::EnsureUTF8EncodingTQR(EncodedText(Decoded(text), TextEncoding::UTF8))
      .ToString();
}

QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Does not check for characters XML cannot hold. Free text must go through Encoded first, as the
// callers do with strings, references and pictures.
void SetText(QDomDocument& document, QDomElement& element, const QString& datatype,
             const QString& text) {
  element.setAttribute(kDatatype, datatype);
  element.appendChild(document.createTextNode(text));
}

void WriteReference(QDomDocument& document, QDomElement& element,
                    const SmartFolderItemRef& reference) {
  SetText(document, element, QStringLiteral("SmartFolderItemTQR"),
          Encoded(reference->GetXML().toUtf8()));
}

// For a dictionary inside a dictionary the call below comes back here, with the new element as the
// parent.
void WriteDictionary(QDomNode& parent, const DictionaryRef& dictionary) {
  for (qsizetype i = 0; i < dictionary->KeyCount(); ++i)
    ToXMLStringTQR_ProcessDataType(parent, dictionary->Key(i), dictionary->ValueAt(i));
}

// The tag name becomes the key as it stands. Nothing undoes SanitizeXMLKeyTQR, so an entry written
// under "a b" comes back under "a_rb".
void ReadDictionary(const QDomElement& element, Dictionary& into) {
  for (QDomElement child = element.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement())
    into.SetValue(child.tagName(), FromXMLTQR_ParseNode(child));
}

}  // namespace

void SetString(QDomNode& node, const QString& name, const QByteArray& bytes, bool urlEncode) {
  QDomDocument document = node.ownerDocument();
  if (document.isNull())
    throw NilObjectException(QStringLiteral("The XML node belongs to no document."));
  // Name and text are both checked before the element is created, so a refused call leaves the
  // tree unchanged.
  RequireElementName(name);
  QString text = urlEncode ? Encoded(bytes) : QString::fromUtf8(bytes);
  RequireXmlText(text);
  QDomElement element = document.createElement(name);
  element.appendChild(document.createTextNode(text));
  node.appendChild(element);
}

void SetString(QDomNode& node, const QString& name, const QString& text, bool urlEncode) {
  // Checked before toUtf8, which replaces unpaired surrogates and would hide them from the check
  // in the other overload.
  if (!urlEncode) RequireXmlText(text);
  SetString(node, name, text.toUtf8(), urlEncode);
}

// "12 months" becomes "12_rmonths" and then "_12_rmonths", since an XML name cannot start with a
// digit. Other characters are left alone, so a key such as "a&b" is refused later by
// RequireElementName.
QString SanitizeXMLKeyTQR(const QString& key) {
  QString name = key.trimmed();
  if (name.isEmpty()) return QStringLiteral("_");
  name.replace(QLatin1Char(' '), QStringLiteral("_r"));
  if (NumericText::IsDecimalNumber(name)) name.prepend(QLatin1Char('_'));
  if (name[0].isDigit()) name.prepend(QLatin1Char('_'));
  return name;
}

// The types are matched exactly, so a list is unpacked only if its element type is named here; a
// list of another type gives an empty result.
QVariantList VariantArrayFromAnyArray(const QVariant& value) {
  if (!IsArray(value)) return {};
  if (Holds<QVariantList>(value)) return value.toList();
  if (Holds<QList<qint32>>(value)) return Items<qint32>(value);
  if (Holds<QList<qint64>>(value)) return Items<qint64>(value);
  if (Holds<QList<float>>(value)) return Items<float>(value);
  if (Holds<QList<double>>(value)) return Items<double>(value);
  if (Holds<QStringList>(value)) return Items<QString>(value);
  if (Holds<QList<bool>>(value)) return Items<bool>(value);
  if (Holds<QList<QColor>>(value)) return Items<QColor>(value);
  if (Holds<QList<QDateTime>>(value)) return Items<QDateTime>(value);
  if (Holds<QList<DictionaryRef>>(value)) return Items<DictionaryRef>(value);
  if (Holds<QList<SmartFolderItemRef>>(value)) return Items<SmartFolderItemRef>(value);
  if (Holds<QList<FolderItem>>(value)) return Items<FolderItem>(value);
  if (Holds<QList<QImage>>(value)) return Items<QImage>(value);
  if (Holds<QList<QObject*>>(value)) return Items<QObject*>(value);
  return {};
}

void ToXMLStringTQR_ProcessDataType(QDomNode& parent, const QVariant& key, const QVariant& value) {
  // A nil value leaves no element behind. In an array its number is skipped: 1, nil, 3 is written
  // as array_0 and array_2 and read back as two items.
  if (IsNil(value)) return;
  QDomDocument document = parent.isDocument() ? parent.toDocument() : parent.ownerDocument();
  if (document.isNull()) return;
  const QString name = SanitizeXMLKeyTQR(KeyText(key));
  RequireElementName(name);
  QDomElement element = document.createElement(name);
  // QDom handles share their node, so what is set on the element from here on shows in the tree.
  // If a later step raises, the element stays in the parent.
  parent.appendChild(element);

  if (IsArray(value)) {
    element.setAttribute(kDatatype, QStringLiteral("Array"));
    const QVariantList items = VariantArrayFromAnyArray(value);
    for (qsizetype i = 0; i < items.size(); ++i)
      ToXMLStringTQR_ProcessDataType(element, QStringLiteral("array_") + QString::number(i),
                                     items[i]);
    return;
  }
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      return SetText(document, element, QStringLiteral("Boolean"),
                     value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    case QMetaType::QColor:
      return SetText(document, element, QStringLiteral("Color"),
                     XMLData::ColorToText(value.value<QColor>()));
    case QMetaType::QDateTime:
      return SetText(document, element, QStringLiteral("ISO8601TimeStampTQR"),
                     ExtensionDate::ISO8601TimeStampTQR(value.toDateTime()));
    case QMetaType::Double:
      return SetText(document, element, QStringLiteral("Double"),
                     UniversalExtension::Double2StrTQR(value.toDouble(), false, -1));
    case QMetaType::Float:
      // Nine significant digits are enough to read a float back unchanged: 0.1 goes out as
      // 0.100000001.
      return SetText(document, element, QStringLiteral("Single"),
                     QString::number(double(value.toFloat()), 'g', 9));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      // The four integer types share one datatype. ReadNumber returns them as double, which holds
      // whole numbers exactly up to 2^53.
      return SetText(document, element, QStringLiteral("Integer"), value.toString());
    case QMetaType::QString:
      return SetText(document, element, QStringLiteral("String"),
                     Encoded(value.toString().toUtf8()));
    default:
      break;
  }
  // The shared pointer types get their type ids at run time, so they cannot be case labels above.
  if (Holds<DictionaryRef>(value)) {
    element.setAttribute(kDatatype, QStringLiteral("Dictionary"));
    WriteDictionary(element, value.value<DictionaryRef>());
  } else if (Holds<SmartFolderItemRef>(value)) {
    WriteReference(document, element, value.value<SmartFolderItemRef>());
  } else if (Holds<FolderItem>(value)) {
    WriteReference(document, element, SmartFolderItemTQR::Create(value.value<FolderItem>()));
  } else if (Holds<QImage>(value) || Holds<QPixmap>(value)) {
    QImage image = Holds<QImage>(value) ? value.value<QImage>() : value.value<QPixmap>().toImage();
    SetText(document, element, QStringLiteral("PNGPicture"), Encoded(PngBytes(image)));
  } else if (IsObject(value)) {
    GlobalMethods::RaiseNewException(
        QStringLiteral("UnsupportedObjectAsString in ToXMLStringTQR_ProcessDataType"));
  } else {
    // The type is lost here: the value keeps only its string form and comes back as text.
    SetText(document, element, QStringLiteral("UnsupportedAsString"),
            Encoded(value.toString().toUtf8()));
  }
}

QString AsXMLStringTQR(const DictionaryRef& d) {
  // Null gives no text, while an empty dictionary still gives a root element, so the reader can
  // tell the two apart.
  if (!d) return {};
  QDomDocument document;
  QDomElement root = document.createElement(QStringLiteral("root"));
  document.appendChild(root);
  root.setAttribute(kDatatype, QStringLiteral("Dictionary"));
  WriteDictionary(root, d);
  return document.toString(-1);
}

DictionaryRef AsDictionaryFromXMLStringTQR(const QString& s) {
  // An XML declaration must be the very first thing in a document, so leading blanks would fail
  // the parse.
  const QString text = s.trimmed();
  if (text.isEmpty()) return nullptr;
  XMLData reader = XMLData::CreateFromString(text, false);
  // The empty path gives the reader's own node. Its name and datatype are not looked at; its child
  // elements become the entries. After a failed parse there is no node and the result is null.
  QDomNode node = reader.GetNode(QString());
  if (node.isNull()) return nullptr;
  DictionaryRef dictionary = NewDictionary();
  ReadDictionary(node.toElement(), *dictionary);
  return dictionary;
}

// Datatype names are compared in lower case, and more are accepted than the writer produces, such
// as "nil", "sqldatetime" and "picture". A missing or unknown datatype gives the element's text
// without decoding.
QVariant FromXMLTQR_ParseNode(const QDomElement& element) {
  if (element.isNull()) return {};
  const QString datatype = element.attribute(kDatatype).toLower();
  const QString text = ElementText(element);
  if (datatype == u"nil" || datatype == u"null") return {};
  if (datatype == u"boolean") return GlobalMethods::CBool(text);
  if (datatype == u"color") {
    try {
      return XMLData::ColorFromText(text);
    } catch (const RuntimeException&) {
      // Unreadable colour text becomes transparent black, so the entry still holds a colour.
      return QColor::fromRgba(0);
    }
  }
  if (datatype == u"sqldatetime" || datatype == u"gmttimestamptqr" ||
      datatype == u"iso8601timestamptqr") {
    QDateTime date = ExtensionDate::ParseTimeStampTQR(text);
    return date.isValid() ? QVariant(date) : QVariant();
  }
  if (datatype == u"double" || datatype == u"integer") return ReadNumber(text);
  if (datatype == u"single") return float(ReadNumber(text));
  if (datatype == u"string" || datatype == u"unsupportedobjectasstring" ||
      datatype == u"unsupportedasstring")
    return DecodedText(text);
  if (datatype == u"smartfolderitemtqr") {
    SmartFolderItemRef reference = SmartFolderItemTQR::Create(QString::fromUtf8(Decoded(text)));
    return reference ? QVariant::fromValue(reference) : QVariant();
  }
  if (datatype == u"picture" || datatype == u"pngpicture") {
    // For "picture" no format is named, so QImage works it out from the data.
    QImage image = QImage::fromData(Decoded(text), datatype == u"pngpicture" ? "PNG" : nullptr);
    return image.isNull() ? QVariant() : QVariant(image);
  }
  if (datatype == u"dictionary") {
    DictionaryRef dictionary = NewDictionary();
    ReadDictionary(element, *dictionary);
    return QVariant::fromValue(dictionary);
  }
  if (datatype == u"array") {
    // Items are collected with their numbers before sorting, because the names must be compared as
    // numbers: array_10 belongs after array_2.
    QList<std::pair<qint64, QVariant>> items;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
      const QString name = child.tagName();
      const qsizetype start = name.indexOf(QLatin1String("array_"));
      qint64 index = 0;
      if (start >= 0) {
        const qsizetype from = start + 6;
        // The number ends at the next "array_" if there is one: "array_3array_7" gives 3.
        const qsizetype next = name.indexOf(QLatin1String("array_"), from);
        index = qint64(
            NumericText::LeadingNumber(QStringView(name).mid(from, next < 0 ? -1 : next - from)));
      }
      items.append({index, FromXMLTQR_ParseNode(child)});
    }
    // A stable sort keeps document order among equal numbers, such as items without "array_" in
    // their name, which count as 0.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QVariantList values;
    for (const auto& item : items) values.append(item.second);
    return values;
  }
  return text;
}

}  // namespace XMLExtension
