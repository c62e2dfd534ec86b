/*
 * Turns XML text, bytes or a file into a QDom tree and reads typed values out of it by path. The
 * factories go through Parse to Build, which walks the stream reader and returns either a filled
 * document or an error code with an empty one. A reader then holds one node of that document:
 * Query expands a path into matching nodes, GetVariable takes the text of the first, and the typed
 * getters convert that text or return the caller's default. The callers of Query test Exists
 * first, so a reader over none does not even look at the path.
 */
#include "io/XMLData.h"

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <cctype>
#include <cerrno>
#include <cmath>

#include "base/DebugLog.h"
#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "foundation/GlobalMethods.h"
#include "foundation/UniversalExtension.h"
#include "io/SmartFolderItemTQR.h"
#include "platform/messagebox/PlainMessageBox.h"

namespace {

void Report(const QString& message, bool showErrors) {
  if (showErrors)
    Platform::plainMessageBox().Show(message);
  else
    CoreBasicUI::DebugLogTQR(message);
}

// Builds the document from the stream itself, so that nothing the stream
// would resolve (a document type declaration and its entities) is ever read.
XMLData::ParseResult Build(QXmlStreamReader& reader) {
  XMLData::ParseResult result;
  QDomDocument& doc = result.document;
  // A default document has no body until it first creates a node; the walk
  // below needs it as a parent from the start.
  doc.createComment(QString());
  QDomNode current = doc;
  int depth = 0;
  // An error makes atEnd true, whether it is the reader's own or raised below, so the break after
  // raiseError ends the walk too.
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
        reader.raiseError(QStringLiteral("Document type declarations are not accepted."));
        break;
      case QXmlStreamReader::EntityReference:
        reader.raiseError(QStringLiteral("Entity references are not accepted."));
        break;
      case QXmlStreamReader::StartElement: {
        // The root counts as depth 1, so 512 nested elements pass and the 513th fails.
        if (++depth > XMLData::kMaxDepth) {
          reader.raiseError(QStringLiteral("Elements are nested too deeply."));
          break;
        }
        // The qualified name keeps its prefix, so a path must spell the step as the document does,
        // such as "a:item".
        QDomElement element = doc.createElement(reader.qualifiedName().toString());
        for (const QXmlStreamAttribute& attribute : reader.attributes())
          element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        current = current.appendChild(element);
        break;
      }
      case QXmlStreamReader::EndElement:
        --depth;
        current = current.parentNode();
        break;
      case QXmlStreamReader::Characters: {
        if (current == doc) break;
        QString text = reader.text().toString();
        if (reader.isCDATA()) {
          current.appendChild(doc.createCDATASection(text));
        } else if (QDomNode last = current.lastChild(); last.isText() && !last.isCDATASection()) {
          // isText is also true for a CDATA section, hence the second test. Joining adjacent runs
          // keeps one value in one node, which matters because FirstChildValue reads only the
          // first child.
          last.setNodeValue(last.nodeValue() + text);
        } else if (!reader.isWhitespace()) {
          // Whitespace that would start a text node is dropped, so indentation makes no nodes and
          // an element holding only blanks has no child.
          current.appendChild(doc.createTextNode(text));
        }
        break;
      }
      case QXmlStreamReader::Comment:
        current.appendChild(doc.createComment(reader.text().toString()));
        break;
      case QXmlStreamReader::ProcessingInstruction:
        current.appendChild(
            doc.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                            reader.processingInstructionData().toString()));
        break;
      // The XML declaration lands here and makes no node, so it cannot become the document's first
      // child.
      default:
        break;
    }
  }
  // A half-built tree is thrown away, so callers see either a whole document or a code other than
  // 0.
  if (reader.hasError()) {
    result.errorCode = int(reader.error());
    result.errorText = reader.errorString();
    result.document = QDomDocument();
  }
  return result;
}

QString AttributeValue(const QDomNode& node) { return node.toAttr().value(); }

// The value of an element's first child node: the text of a text or CDATA
// node, the empty text for any other kind.
QString FirstChildValue(const QDomNode& element) {
  // Later children are not looked at: where a comment comes before the text, the value is empty.
  QDomNode child = element.firstChild();
  return child.isText() ? child.nodeValue() : QString();
}

// The colon lets prefixed names pass. The test sees one UTF-16 unit at a time, so names with
// characters beyond U+FFFF are refused.
bool IsNameChar(QChar c, bool first) {
  if (c.isLetter() || c == u'_' || c == u':') return true;
  if (first) return false;
  return c.isDigit() || c == u'-' || c == u'.' || c.isMark();
}

bool IsName(QStringView name) {
  // This rejects paths such as "/item", "item/" and "a//b", whose split leaves an empty part.
  if (name.isEmpty()) return false;
  for (qsizetype i = 0; i < name.size(); ++i)
    if (!IsNameChar(name[i], i == 0)) return false;
  return true;
}

struct PathStep {
  QString name;
  bool attribute = false;
};

// "item/@id" becomes the element step item and the attribute step id. An "@" in an earlier part,
// or with no name behind it, fails the name check and raises.
QList<PathStep> ParsePath(const QString& path) {
  QList<PathStep> steps;
  const QStringList parts = path.split(u'/');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    PathStep step;
    QStringView part = parts[i];
    if (part.startsWith(u'@') && i == parts.size() - 1) {
      step.attribute = true;
      part = part.mid(1);
    }
    if (!IsName(part))
      throw InvalidArgumentException(
          QStringLiteral("The XML path \"") + path +
          QStringLiteral("\" is not supported: use child element names joined by \"/\", "
                         "optionally ending in \"@attribute\"."));
    step.name = part.toString();
    steps.append(step);
  }
  return steps;
}

// The plain form undoes percent-encoding only and keeps a "+": "a%20b+c" becomes "a b+c".
QString URLDecoded(const QString& value, bool plainDecoding) {
  if (plainDecoding) return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toUtf8()));
  return UniversalExtension::DecodingFromURLTQR(EncodedText::FromString(value)).ToString();
}

const QHash<QString, QString>& HtmlEntities() {
  static const QHash<QString, QString> kEntities = {
      {"amp", "&"},         {"lt", "<"},         {"gt", ">"},
      {"quot", "\""},       {"apos", "'"},       {"nbsp", QString(QChar(0xA0))},
      {"copy", "\u00A9"},   {"reg", "\u00AE"},   {"trade", "\u2122"},
      {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},
      {"lsquo", "\u2018"},  {"rsquo", "\u2019"}, {"ldquo", "\u201C"},
      {"rdquo", "\u201D"},  {"euro", "\u20AC"},  {"bull", "\u2022"},
      {"middot", "\u00B7"}, {"times", "\u00D7"}, {"deg", "\u00B0"},
  };
  return kEntities;
}

// Decodes in one pass and does not read its own output again, so "&amp;copy;" becomes "&copy;" and
// stops there. A reference it does not know stays as written.
QString HTMLDecoded(const QString& text) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    qsizetype semicolon = text[i] == u'&' ? text.indexOf(u';', i + 1) : -1;
    // The name must have 1 to 11 characters, so a stray ampersand far from the next semicolon is
    // not taken for a reference.
    if (semicolon > i + 1 && semicolon - i <= 12) {
      QStringView name = QStringView(text).mid(i + 1, semicolon - i - 1);
      bool ok = false;
      char32_t code = 0;
      if (name.startsWith(u'#')) {
        bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogates and numbers above 0x10FFFF are not characters that can be written out
        // on their own.
        ok = ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (ok) out += QString::fromUcs4(&code, 1);
      } else if (auto found = HtmlEntities().constFind(name.toString());
                 found != HtmlEntities().constEnd()) {
        ok = true;
        out += *found;
      }
      if (ok) {
        i = semicolon + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

bool IsHexDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 0)) return false;
  return true;
}

QString NotAColor(const QString& text) {
  return text +
         QStringLiteral(" is not a valid color value. Be sure to use the &h, or &c, prefix.");
}

}  // namespace

XMLData::ParseResult XMLData::Parse(const QString& text) {
  QXmlStreamReader reader(text);
  return Build(reader);
}

// Bytes are decoded by the encoding the document declares; the text form above is decoded already.
XMLData::ParseResult XMLData::Parse(const QByteArray& bytes) {
  QXmlStreamReader reader(bytes);
  return Build(reader);
}

// Holding the document as well lets a reader made by GetXMLData outlive the one it came from.
XMLData::XMLData(const QDomNode& node) : mDocument(node.ownerDocument()), private_node(node) {
  if (node.isDocument()) mDocument = node.toDocument();
}

// Works on a set of nodes that each step replaces with its matches, in document order, so
// "feed/item" gives the items of all feeds, not only of the first. Once the set is empty it stays
// empty.
QList<QDomNode> XMLData::Query(const QString& path) const {
  if (path.isEmpty()) return {private_node};
  const QList<PathStep> steps = ParsePath(path);
  QList<QDomNode> nodes{private_node};
  for (const PathStep& step : steps) {
    QList<QDomNode> next;
    for (const QDomNode& node : nodes) {
      if (step.attribute) {
        QDomElement element = node.toElement();
        if (!element.isNull() && element.hasAttribute(step.name))
          next.append(element.attributeNode(step.name));
        continue;
      }
      for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.isElement() && child.nodeName() == step.name) next.append(child);
    }
    nodes = std::move(next);
  }
  return nodes;
}

// Returns true when there is something to read, even empty text. An attribute that is present
// counts; an element without child nodes does not. Only the first match is tried, so an empty
// first element gives the default even where a later one has text. Text that is present but no
// number still goes to the getter's conversion and does not bring back the default.
bool XMLData::GetVariable(const QString& path, QString& value) const {
  value.clear();
  if (!Exists()) return false;
  const QList<QDomNode> matches = Query(path);
  if (matches.isEmpty()) return false;
  const QDomNode& first = matches.first();
  if (first.isAttr()) {
    value = AttributeValue(first);
    return true;
  }
  if (!first.isElement() || !first.hasChildNodes()) return false;
  value = FirstChildValue(first);
  return true;
}

QString XMLData::GetRawString(const QString& path, const QString& defaultValue) const {
  QString value;
  return GetVariable(path, value) ? value : defaultValue;
}

qint64 XMLData::GetInteger(const QString& path, qint64 defaultValue) const {
  QString value;
  return GetVariable(path, value) ? NumericText::LeadingInteger(value) : defaultValue;
}

double XMLData::GetDouble(const QString& path, double defaultValue) const {
  QString value;
  return GetVariable(path, value) ? NumericText::LeadingNumber(value) : defaultValue;
}

bool XMLData::GetBoolean(const QString& path, bool defaultValue) const {
  QString value;
  return GetVariable(path, value) ? GlobalMethods::CBool(value) : defaultValue;
}

QString XMLData::GetURLDecodedString(const QString& path, const QString& defaultValue,
                                     bool plainDecoding) const {
  QString value;
  return GetVariable(path, value) ? URLDecoded(value, plainDecoding) : defaultValue;
}

QString XMLData::GetHTMLDecodedString(const QString& path, const QString& defaultValue) const {
  QString value;
  return GetVariable(path, value) ? HTMLDecoded(value) : defaultValue;
}

// Alpha comes first in one form and last in the other: "&hFF336699" and "&c336699FF" are the same
// colour.
QColor XMLData::ColorFromText(const QString& text) {
  if (text.size() >= 2 && text[0] == u'&') {
    const QChar kind = text[1].toLower();
    QStringView rest = QStringView(text).mid(2);
    if (kind == u'h') {
      qsizetype digits = 0;
      while (digits < rest.size() && IsHexDigits(rest.mid(digits, 1))) ++digits;
      // Sixteen digits fill 64 bits and toULongLong gives 0 for more, so the rest is cut off. The
      // low 32 bits make the colour: "&h336699" has alpha 0 and is fully transparent.
      quint64 value =
          digits == 0 ? 0 : rest.left(std::min<qsizetype>(digits, 16)).toULongLong(nullptr, 16);
      return QColor::fromRgba(QRgb(value & 0xFFFFFFFFu));
    }
    if (kind == u'c' && (rest.size() == 6 || rest.size() == 8) && IsHexDigits(rest)) {
      auto channel = [&](int index) { return rest.mid(index * 2, 2).toInt(nullptr, 16); };
      return QColor(channel(0), channel(1), channel(2), rest.size() == 8 ? channel(3) : 255);
    }
  }
  throw InvalidArgumentException(NotAColor(text));
}

// Padding to eight digits keeps the leading zeros of a low alpha. Opaque 51, 102, 153 gives
// "&hFF336699".
QString XMLData::ColorToText(const QColor& color) {
  return QStringLiteral("&h") +
         QStringLiteral("%1").arg(color.rgba(), 8, 16, QChar(u'0')).toUpper();
}

QColor XMLData::GetColor(const QString& path, const QColor& defaultValue) const {
  QString value;
  if (!GetVariable(path, value)) return defaultValue;
  // Unreadable colour text gives the default. The path is resolved before the try, so the same
  // exception type raised for a malformed path still reaches the caller.
  try {
    return ColorFromText(value);
  } catch (const InvalidArgumentException&) {
    return defaultValue;
  }
}

QDateTime XMLData::GetDate(const QString& path, const QDateTime& defaultValue) const {
  QString value;
  if (!GetVariable(path, value)) return defaultValue;
  double seconds = NumericText::LeadingNumber(value);
  // The value counts seconds since 1970 in UTC. At 1e14 the product with 1000 is 1e17, which fits
  // 64 bits; anything larger or not finite becomes the epoch, not the default.
  if (!std::isfinite(seconds) || std::abs(seconds) > 1e14) seconds = 0;
  return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), QTimeZone::utc()).toLocalTime();
}

bool XMLData::HasValue(const QString& path) const { return Exists() && !Query(path).isEmpty(); }

QDomNode XMLData::GetNode(const QString& path) const {
  if (!Exists()) return {};
  const QList<QDomNode> matches = Query(path);
  return matches.isEmpty() ? QDomNode() : matches.first();
}

XMLData XMLData::GetXMLData(const QString& path) const { return XMLData(GetNode(path)); }

// An attribute that is present but empty gives the default here, whereas GetRawString with "@name"
// returns the empty text.
QString XMLData::GetAttribute(const QString& name, const QString& defaultValue) const {
  QString value = private_node.toElement().attribute(name);
  return value.isEmpty() ? defaultValue : value;
}

QString XMLData::GetElementName() const { return Exists() ? private_node.nodeName() : QString(); }

QString XMLData::ToString() const {
  if (!Exists()) return {};
  QString text;
  QTextStream stream(&text);
  private_node.save(stream, -1);
  return text;
}

// Elements without children are skipped, so the list can be shorter than the number of matches.
QStringList XMLData::GetRawStrings(const QString& path) const {
  QStringList values;
  if (!Exists()) return values;
  for (const QDomNode& match : Query(path)) {
    if (match.isAttr())
      values.append(AttributeValue(match));
    else if (match.isElement() && match.hasChildNodes())
      values.append(FirstChildValue(match));
  }
  return values;
}

// Item names are compared without regard to case, unlike path steps. An empty item stays in the
// list as empty text, so positions are kept.
QStringList XMLData::GetArray(const QString& path, const QString& itemName, bool decode,
                              bool plainDecoding) const {
  QStringList values;
  if (!Exists()) return values;
  QDomNode container = GetNode(path);
  for (QDomNode child = container.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (child.nodeName().compare(itemName, Qt::CaseInsensitive) != 0) continue;
    QString value = child.hasChildNodes() ? FirstChildValue(child) : QString();
    values.append(decode ? URLDecoded(value, plainDecoding) : value);
  }
  return values;
}

FolderItem XMLData::GetFile(const QString& path, const FolderItem& defaultValue) const {
  QString value;
  if (!GetVariable(path, value)) return defaultValue;
  // The default stands in for a missing value only; a value that makes no reference gives an empty
  // FolderItem.
  SmartFolderItemRef reference = SmartFolderItemTQR::Create(URLDecoded(value, true));
  return reference ? reference->GetFile() : FolderItem();
}

SmartFolderItemRef XMLData::GetSmartFile(const QString& path,
                                         const SmartFolderItemRef& defaultValue) const {
  QString value;
  if (!GetVariable(path, value)) return defaultValue;
  return SmartFolderItemTQR::Create(URLDecoded(value, true));
}

XMLData XMLData::CreateFromString(const QString& text, bool showErrors) {
  if (text.isEmpty()) return XMLData();
  return CreateFromParsed(Parse(text), showErrors);
}

XMLData XMLData::CreateFromParsed(const ParseResult& parsed, bool showErrors) {
  if (parsed.errorCode != 0) {
    Report(QStringLiteral("The string could not be parsed as XML.\n\n"
                          "Defaults will be used if applicable.\n\n"
                          "Error Code: ") +
               QString::number(parsed.errorCode),
           showErrors);
    return XMLData();
  }
  // A default ParseResult holds an empty document, whose first child is null, so it gives a reader
  // over none without a report.
  return XMLData(parsed.document.firstChild());
}

XMLData XMLData::CreateFromFile(const FolderItem& file, bool showErrors) {
  if (file.IsNone() || !file.Exists()) return XMLData();
  QFile in(file.NativePath());
  ParseResult parsed;
  if (!in.open(QIODevice::ReadOnly)) {
    // A code of 0 would pass as success below, so EIO takes its place when errno is not set.
    parsed.errorCode = errno != 0 ? errno : EIO;
  } else {
    parsed = Parse(in.readAll());
  }
  if (parsed.errorCode != 0) {
    Report(QStringLiteral("The file \"") + file.Name() +
               QStringLiteral("\" could not be read.\n\n"
                              "The current user may not have permissions to read this file, or "
                              "the XML syntax could be invalid. Defaults will be used if "
                              "applicable.\n\nError Code:") +
               QString::number(parsed.errorCode),
           showErrors);
    return XMLData();
  }
  QDomNode first = parsed.document.firstChild();
  return first.isNull() ? XMLData() : XMLData(first);
}
