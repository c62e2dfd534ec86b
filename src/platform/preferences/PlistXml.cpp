/*
 * Turns a tree of property-list values into XML text and parses such text back into a tree.
 * Writing is one recursive descent that appends to a single byte buffer. Reading drives a pull
 * parser whose methods share one stream position, so each element method must be entered on a
 * start tag and leave on the matching end tag. Parse failures travel as an internal exception up
 * to Read, which turns them into a null result and a message. Both directions share the date
 * arithmetic, which counts whole seconds in integers and handles the fraction apart.
 */
#include "platform/preferences/PlistXml.h"

#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>

#include "base/RuntimeException.h"

namespace PlistXml {
namespace {

constexpr qint64 kUnixSecondsAt2001 = 978307200;
// Beyond this a date's whole seconds no longer fit the calendar arithmetic.
constexpr double kLargestAbsoluteTime = 1e17;
// Years are cut off before any multiplication. The date pattern admits twelve digits, and a year
// of 999,999,999,999 would come to about 3.2e19 seconds, more than a signed 64-bit integer holds.
constexpr qint64 kLargestYear = 10'000'000'000;
// Deeper nesting than any real preference; it keeps a hostile file from
// exhausting the stack.
constexpr int kMaxDepth = 256;

// Leaves the plist element open; Write appends the closing tag after the value.
const QByteArray kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 DaysFromCivil(qint64 y, int m, int d) {
  // The year is counted from March, so a leap day falls at its end and January and February belong
  // to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4
  // * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1 and
  // yoe 399, which keeps yoe within 0 to 399.
  const qint64 era = (y >= 0 ? y : y - 399) / 400;
  const qint64 yoe = y - era * 400;
  const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Exact inverse of DaysFromCivil, using the same March-based year. Day 0 gives doe 135080, yoe
// 369, doy 306 and mp 10, hence month 1, day 1, and the final correction for January and February
// lifts 1969 to 1970.
void CivilFromDays(qint64 z, qint64* y, int* m, int* d) {
  z += 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Rounds toward negative infinity, so times before 1970 land on the right day: -1 second over
// 86400 gives day -1, where plain division would give day 0.
qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be within 1 to 12, since it indexes the table directly.
int DaysInMonth(qint64 y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Judges a single unit and does not look at surrogates; ForEachUnit decides those, because they
// depend on their neighbour.
bool IsXmlChar(char16_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c != 0xFFFE && c != 0xFFFF;
}

// Walks the UTF-16 units; surrogates count as valid only in pairs.
template <typename Fn>
void ForEachUnit(const QString& text, Fn fn) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    // Both halves of a pair are reported as valid and the second is skipped. A high surrogate at
    // the very end of the text, or one followed by anything else, falls to the other branch and is
    // reported as invalid.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      fn(c, true);
      fn(text[i + 1].unicode(), true);
      ++i;
    } else {
      fn(c, !QChar::isSurrogate(c) && IsXmlChar(c));
    }
  }
}

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Backslashes alone do not ask for the escape form: a path full of them is written as it is. They
// are doubled only once some other unit forces the attribute.
bool NeedsEscape(const QString& text) {
  bool needs = false;
  ForEachUnit(text, [&](char16_t, bool valid) { needs = needs || !valid; });
  return needs;
}

QString EscapedText(const QString& text, bool unicodeEscape) {
  QString out;
  out.reserve(text.size() + 8);
  ForEachUnit(text, [&](char16_t c, bool valid) {
    if (!valid) {
      out += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
      return;
    }
    switch (c) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      // A raw carriage return would come back as a line feed.
      case u'\r':
        out += QLatin1String("&#13;");
        break;
      case u'\\':
        out += unicodeEscape ? QLatin1String("\\\\") : QLatin1String("\\");
        break;
      default:
        out += QChar(c);
    }
  });
  return out;
}

// Adds no white space inside the element, because the reader keeps the text of strings and keys
// untrimmed. Indentation before the opening tag is the caller's work.
void WriteTextElement(QByteArray& out, const char* name, const QString& text) {
  const bool escape = NeedsEscape(text);
  out += '<';
  out += name;
  if (escape) out += " escape=\"unicode\"";
  out += '>';
  out += EscapedText(text, escape).toUtf8();
  out += "</";
  out += name;
  out += ">\n";
}

QString RealText(double value) {
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
  // Negative zero compares equal to zero, so only its sign bit tells them apart; the explicit text
  // keeps the sign in the file.
  if (value == 0 && std::signbit(value)) return QStringLiteral("-0");
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Writes one value with its indentation and a final line feed. An exception from any depth leaves
// out half filled, which does no harm because Write owns that buffer and it is dropped on the way
// out.
void WriteValue(QByteArray& out, const PlistValue& value, int depth) {
  const QByteArray indent(depth, '\t');
  out += indent;
  switch (value.GetKind()) {
    case PlistValue::Kind::String:
      WriteTextElement(out, "string", value.StringValue());
      return;
    case PlistValue::Kind::Number:
      // The number's type picks the element, not its value: a real 3.0 is written as real with the
      // text 3 and so comes back as a real.
      if (value.IsFloatType())
        out += "<real>" + RealText(value.DoubleValue()).toLatin1() + "</real>\n";
      else
        out += "<integer>" + QByteArray::number(value.IntegerValue()) + "</integer>\n";
      return;
    case PlistValue::Kind::Boolean:
      out += value.BooleanValue() ? "<true/>\n" : "<false/>\n";
      return;
    case PlistValue::Kind::Date:
      out += "<date>" + DateText(value.AbsoluteTime()).toLatin1() + "</date>\n";
      return;
    case PlistValue::Kind::Data:
      out += "<data>" + value.DataValue().toBase64() + "</data>\n";
      return;
    case PlistValue::Kind::Array:
    case PlistValue::Kind::Dictionary: {
      const bool isArray = value.Is(PlistValue::Kind::Array);
      const char* name = isArray ? "array" : "dict";
      if (value.Count() == 0) {
        out += QByteArray("<") + name + "/>\n";
        return;
      }
      out += QByteArray("<") + name + ">\n";
      for (qsizetype i = 0; i < value.Count(); ++i) {
        if (!isArray) {
          // The key is indented here, one level deeper than its dictionary; the value below it
          // indents itself through depth + 1.
          out += indent + '\t';
          WriteTextElement(out, "key", value.KeyAt(i));
        }
        WriteValue(out, *(isArray ? value.At(i) : value.ValueAt(i)), depth + 1);
      }
      out += indent + "</" + name + ">\n";
      return;
    }
    case PlistValue::Kind::Url:
    case PlistValue::Kind::Uuid:
    case PlistValue::Kind::Null:
      break;
  }
  throw UnsupportedOperationException("A property-list file cannot hold a value of type " +
                                      value.TypeDescription());
}

// Lets a failure at any nesting depth leave the parser at once. Read catches it, so it never
// reaches callers.
struct ParseError {
  QString message;
};

class Parser {
 public:
  explicit Parser(const QByteArray& document) : mXml(document) {
    mXml.setNamespaceProcessing(false);
  }

  PlistRef Document() {
    PlistRef root;
    bool inPlist = false;
    while (!mXml.atEnd()) {
      switch (mXml.readNext()) {
        case QXmlStreamReader::DTD:
          // The DOCTYPE that Write produces names only an external identifier and declares
          // nothing, so it passes.
          if (!mXml.entityDeclarations().isEmpty()) Fail("entity declarations are not allowed");
          break;
        case QXmlStreamReader::StartElement:
          if (root) Fail("more than one value at the top level");
          // The plist wrapper is optional, so a bare value is accepted as the root. A second plist
          // inside the first goes to Value and fails there as an unknown element.
          if (!inPlist && mXml.name() == QLatin1String("plist")) {
            inPlist = true;
          } else {
            root = Value(0);
          }
          break;
        case QXmlStreamReader::EndElement:  // only </plist> reaches here
          inPlist = false;
          break;
        case QXmlStreamReader::Characters:
          if (!mXml.isWhitespace()) Fail("text outside the value");
          break;
        case QXmlStreamReader::EntityReference:
          Fail("unknown entity");
        default:
          break;
      }
    }
    // The loop also ends on malformed or truncated input, so the error must be checked before the
    // root is trusted to be complete.
    if (mXml.hasError()) Fail(mXml.errorString());
    // A document whose sole value is a date that had to be left out also ends here, as there is no
    // container to drop it from.
    if (!root) Fail("no value");
    return root;
  }

 private:
  [[noreturn]] void Fail(const QString& message) {
    throw ParseError{QStringLiteral("line %1, column %2: %3")
                         .arg(mXml.lineNumber())
                         .arg(mXml.columnNumber())
                         .arg(message)};
  }

  // Moves to the next start or end tag; only whitespace and comments may lie
  // between the elements of a container.
  QXmlStreamReader::TokenType NextTag() {
    for (;;) {
      switch (mXml.readNext()) {
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
          return mXml.tokenType();
        case QXmlStreamReader::Characters:
          if (!mXml.isWhitespace()) Fail("unexpected text");
          break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
          break;
        case QXmlStreamReader::Invalid:
          Fail(mXml.errorString());
        default:
          Fail("unexpected content");
      }
    }
  }

  // The character content of the current element, up to its end tag.
  QString Text() {
    // Content can arrive in several pieces, for instance around a comment, so they are joined: ab,
    // a comment, then cd reads as abcd.
    QString text;
    for (;;) {
      switch (mXml.readNext()) {
        case QXmlStreamReader::Characters:
          text += mXml.text();
          break;
        case QXmlStreamReader::EndElement:
          return text;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
          break;
        case QXmlStreamReader::Invalid:
          Fail(mXml.errorString());
        default:
          Fail("unexpected content in <" + mXml.name().toString() + ">");
      }
    }
  }

  QString TextOfTextElement() {
    // The attribute belongs to the start tag and must be read before Text moves the stream on.
    const bool escaped =
        mXml.attributes().value(QLatin1String("escape")) == QLatin1String("unicode");
    QString text = Text();
    return escaped ? Unescaped(text) : text;
  }

  // Scans left to right and consumes a doubled backslash as a unit, so two backslashes followed by
  // u0041 yield one backslash and the plain text u0041, not the letter A. Surrogates are restored
  // one unit at a time, paired or not.
  QString Unescaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] != QLatin1Char('\\')) {
        out += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\\')) {
        out += QLatin1Char('\\');
        ++i;
      } else if (i + 5 < text.size() && text[i + 1] == QLatin1Char('u')) {
        char16_t unit = 0;
        for (qsizetype k = i + 2; k < i + 6; ++k) {
          const int digit = HexDigit(text[k]);
          if (digit < 0) Fail("bad escape");
          unit = static_cast<char16_t>(unit * 16 + digit);
        }
        out += QChar(unit);
        i += 5;
      } else {
        Fail("bad escape");
      }
    }
    return out;
  }

  // Returns null only for a date that was left out; Array and Dictionary rely on that to skip the
  // entry. Every other problem ends in Fail.
  PlistRef Value(int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    // This is a view into the reader's own data, valid only until the next token is read.
    // Comparisons with it must come before any call to Text.
    const QStringView name = mXml.name();
    if (name == QLatin1String("dict")) return Dictionary(depth);
    if (name == QLatin1String("array")) return Array(depth);
    if (name == QLatin1String("string")) return PlistValue::NewString(TextOfTextElement());
    if (name == QLatin1String("integer")) return Integer(Text().trimmed());
    if (name == QLatin1String("real")) return Real(Text().trimmed());
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
      const bool value = name == QLatin1String("true");
      if (!Text().trimmed().isEmpty()) Fail("a Boolean has no content");
      return PlistValue::NewBoolean(value);
    }
    if (name == QLatin1String("date")) {
      double time = 0;
      const QString text = Text().trimmed();
      switch (ReadDateText(text, &time)) {
        case DateReading::Date:
          return PlistValue::NewDate(time);
        case DateReading::OutOfRange:
          // One value no date can hold must not cost the whole file.
          mLeftOut << QStringLiteral("line %1: date %2").arg(mXml.lineNumber()).arg(text.left(40));
          return {};
        case DateReading::NoDate:
          break;
      }
      Fail("bad date");
    }
    if (name == QLatin1String("data")) {
      QByteArray base64 = Text().toLatin1();
      // The strict decoding below refuses white space, while files commonly wrap and indent their
      // base64, so it is stripped first.
      base64.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
      auto decoded =
          QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) Fail("bad base64 data");
      return PlistValue::NewData(*decoded);
    }
    Fail("unknown element <" + name.toString() + ">");
  }

  PlistRef Integer(const QString& text) {
    bool ok = false;
    qint64 value = 0;
    QStringView digits(text);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative || digits.startsWith(QLatin1Char('+'))) digits = digits.mid(1);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
      const qulonglong magnitude = digits.mid(2).toULongLong(&ok, 16);
      // The negative side reaches one further than the positive: -0x8000000000000000 is the
      // smallest 64-bit integer, whereas the same digits without the sign are refused. The
      // negation is done unsigned, so that case does not overflow.
      ok = ok && magnitude <= (negative ? 9223372036854775808ULL : 9223372036854775807ULL);
      value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    } else {
      value = text.toLongLong(&ok, 10);
    }
    if (!ok) Fail("bad integer");
    return PlistValue::NewInteger(value);
  }

  PlistRef Real(const QString& text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("nan")) return PlistValue::NewReal(std::nan(""));
    if (lower == QLatin1String("inf") || lower == QLatin1String("infinity") ||
        lower == QLatin1String("+inf") || lower == QLatin1String("+infinity"))
      return PlistValue::NewReal(INFINITY);
    if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity"))
      return PlistValue::NewReal(-INFINITY);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) Fail("bad real");
    return PlistValue::NewReal(value);
  }

  PlistRef Array(int depth) {
    PlistRef array = PlistValue::NewArray();
    // Value consumes the end tag of each element, so the end tag that stops this loop is the
    // array's own. A left-out date closes the gap: 1, bad date, 3 gives two elements.
    while (NextTag() == QXmlStreamReader::StartElement)
      if (PlistRef element = Value(depth + 1)) array->Append(element);
    return array;
  }

  PlistRef Dictionary(int depth) {
    PlistRef dictionary = PlistValue::NewDictionary();
    while (NextTag() == QXmlStreamReader::StartElement) {
      if (mXml.name() != QLatin1String("key")) Fail("a dictionary entry must start with <key>");
      const QString key = TextOfTextElement();
      if (NextTag() != QXmlStreamReader::StartElement) Fail("a key without a value");
      // A repeated key keeps its first position and takes the later value, unless that later value
      // was left out.
      if (PlistRef value = Value(depth + 1)) dictionary->SetValue(key, value);
    }
    return dictionary;
  }

  QXmlStreamReader mXml;

 public:
  QStringList mLeftOut;
};

}  // namespace

QByteArray Write(const PlistValue& root) {
  QByteArray out = kHeader;
  WriteValue(out, root, 0);
  out += "</plist>\n";
  return out;
}

// Exactly one output is touched: leftOut is replaced on success, error is set on failure. Callers
// must therefore test the returned reference, not whether error is empty.
PlistRef Read(const QByteArray& document, QString* error, QStringList* leftOut) {
  try {
    Parser parser(document);
    PlistRef root = parser.Document();
    if (leftOut) *leftOut = parser.mLeftOut;
    return root;
  } catch (const ParseError& e) {
    if (error) *error = e.message;
  } catch (const RuntimeException& e) {
    if (error) *error = e.Message();
  }
  return {};
}

QString DateText(double absoluteTime) {
  // The finiteness test is needed as well, because a NaN compares false with any limit.
  if (!std::isfinite(absoluteTime) || std::fabs(absoluteTime) > kLargestAbsoluteTime)
    throw UnsupportedOperationException("A date is out of the range a property list can hold");
  // Floor keeps the fraction non-negative for times before 2001: -0.5 splits into -1 and 0.5 and
  // is written as 2000-12-31T23:59:59.5Z.
  const double whole = std::floor(absoluteTime);
  const double fraction = absoluteTime - whole;  // exact: whole is the floor
  const qint64 seconds = static_cast<qint64>(whole) + kUnixSecondsAt2001;
  const qint64 days = FloorDiv(seconds, 86400);
  const qint64 ofDay = seconds - days * 86400;
  qint64 y = 0;
  int m = 0, d = 0;
  CivilFromDays(days, &y, &m, &d);
  // The sign is placed apart from the padded digits, so year -5 becomes -0005 and still has the
  // four digits ReadDateText requires.
  QString text = QStringLiteral("%1%2-%3-%4T%5:%6:%7")
                     .arg(y < 0 ? QStringLiteral("-") : QString())
                     .arg(y < 0 ? -y : y, 4, 10, QLatin1Char('0'))
                     .arg(m, 2, 10, QLatin1Char('0'))
                     .arg(d, 2, 10, QLatin1Char('0'))
                     .arg(ofDay / 3600, 2, 10, QLatin1Char('0'))
                     .arg(ofDay / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(ofDay % 60, 2, 10, QLatin1Char('0'));
  if (fraction != 0) {
    // Shortest digits that read back as this fraction; "0.25" gives ".25".
    text += QString::number(fraction, 'f', QLocale::FloatingPointShortest).mid(1);
  }
  return text + QLatin1Char('Z');
}

bool ParseDateText(const QString& text, double* absoluteTime) {
  return ReadDateText(text, absoluteTime) == DateReading::Date;
}

DateReading ReadDateText(const QString& text, double* absoluteTime) {
  // The final Z may be missing; the time is read as GMT either way.
  static const QRegularExpression pattern(
      QStringLiteral("^(-?\\d{4,12})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)(\\.\\d+)?Z?$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return DateReading::NoDate;
  const qint64 y = match.capturedView(1).toLongLong();
  // Far beyond kLargestAbsoluteTime (about 3.2 billion years), yet small
  // enough that the seconds below cannot overflow.
  if (y > kLargestYear || y < -kLargestYear) return DateReading::OutOfRange;
  const int m = match.capturedView(2).toInt();
  const int d = match.capturedView(3).toInt();
  const int hh = match.capturedView(4).toInt();
  const int mm = match.capturedView(5).toInt();
  const int ss = match.capturedView(6).toInt();
  // The month is tested before DaysInMonth uses it. 2023-02-29 is refused here, as is a leap
  // second written as 60.
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || hh > 23 || mm > 59 || ss > 59)
    return DateReading::OutOfRange;
  const qint64 seconds = DaysFromCivil(y, m, d) * 86400 + hh * 3600 + mm * 60 + ss;
  double value = static_cast<double>(seconds - kUnixSecondsAt2001);
  // The fraction always counts forward, also before 2001: 2000-12-31T23:59:59.5Z gives -1 + 0.5 =
  // -0.5, matching the split in DateText.
  if (match.hasCaptured(7)) value += (QLatin1String("0") + match.captured(7)).toDouble();
  if (std::fabs(value) > kLargestAbsoluteTime) return DateReading::OutOfRange;
  *absoluteTime = value;
  return DateReading::Date;
}

}  // namespace PlistXml
