#include "io/ServerReplyText.h"

#include <QHash>
#include <optional>
#include <utility>

#include "io/HtmlElements.h"

namespace ServerReplyText {

namespace {

// Elements whose content is not read as text.
bool IsUnreadElement(const QString& name) {
  return name == u"head" || name == u"script" || name == u"style" || name == u"template";
}

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The text of the character reference at reply[at] ("&amp;", "&#39;",
// "&#x27;"), and its length; nothing when it is none.
std::optional<std::pair<QString, qsizetype>> Reference(const QString& reply, qsizetype at) {
  static const QHash<QString, QString> kNamed = {
      {QStringLiteral("amp"), QStringLiteral("&")},
      {QStringLiteral("lt"), QStringLiteral("<")},
      {QStringLiteral("gt"), QStringLiteral(">")},
      {QStringLiteral("quot"), QStringLiteral("\"")},
      {QStringLiteral("apos"), QStringLiteral("'")},
      {QStringLiteral("nbsp"), QStringLiteral(" ")},
      {QStringLiteral("hellip"), QStringLiteral("\u2026")},
      {QStringLiteral("ndash"), QStringLiteral("\u2013")},
      {QStringLiteral("mdash"), QStringLiteral("\u2014")},
      {QStringLiteral("lsquo"), QStringLiteral("\u2018")},
      {QStringLiteral("rsquo"), QStringLiteral("\u2019")},
      {QStringLiteral("ldquo"), QStringLiteral("\u201C")},
      {QStringLiteral("rdquo"), QStringLiteral("\u201D")},
      {QStringLiteral("copy"), QStringLiteral("\u00A9")}};
  // The longest reference read: "&#x10FFFF;" and the names above.
  constexpr qsizetype kLongest = 10;
  // Looked for near the "&" only: a page of ampersands stays one pass.
  const qsizetype near = QStringView(reply).mid(at + 1, kLongest).indexOf(u';');
  if (near < 0) return std::nullopt;
  const qsizetype end = at + 1 + near;
  const QString body = reply.mid(at + 1, end - at - 1);
  if (body.startsWith(u'#')) {
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    const QString digits = body.mid(hex ? 2 : 1);
    bool ok = !digits.isEmpty();
    for (QChar c : digits)
      ok = ok && ((c >= u'0' && c <= u'9') ||
                  (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))));
    if (!ok) return std::nullopt;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    // Nothing, a half of a surrogate pair or past Unicode reads as the
    // replacement character, as a browser shows it.
    const bool valid = ok && code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    const char32_t shown = valid ? char32_t(code) : U'\uFFFD';
    return std::pair{QString::fromUcs4(&shown, 1), end - at + 1};
  }
  const auto named = kNamed.constFind(body);
  if (named == kNamed.constEnd()) return std::nullopt;
  return std::pair{*named, end - at + 1};
}

// Where the tag at reply[at] ends (past its ">"), and its element's name in
// lower case, empty for a comment or declaration; nothing when reply[at]
// does not begin a tag.
std::optional<std::pair<qsizetype, QString>> Tag(const QString& reply, qsizetype at) {
  const qsizetype size = reply.size();
  if (at + 1 >= size) return std::nullopt;
  if (QStringView(reply).mid(at).startsWith(u"<!--")) {
    const qsizetype close = reply.indexOf(QStringLiteral("-->"), at + 4);
    return std::pair{close < 0 ? size : close + 3, QString()};
  }
  qsizetype i = at + 1;
  const QChar first = reply[i];
  if (first == u'!' || first == u'?') {
    const qsizetype close = reply.indexOf(u'>', i);
    return std::pair{close < 0 ? size : close + 1, QString()};
  }
  if (first == u'/') ++i;
  if (i >= size || !IsAsciiLetter(reply[i])) return std::nullopt;
  const qsizetype nameStart = i;
  while (i < size && (IsAsciiLetter(reply[i]) || (reply[i] >= u'0' && reply[i] <= u'9'))) ++i;
  const QString name = reply.mid(nameStart, i - nameStart).toLower();
  const qsizetype close = reply.indexOf(u'>', i);
  // An opening tag's name; a closing one's starts with "/".
  const QString named = first == u'/' ? QStringLiteral("/") + name : name;
  return std::pair{close < 0 ? size : close + 1, named};
}

// Cuts text to at most limit characters at a word, with "…" after it.
QString Cut(QString text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  const qsizetype space = text.lastIndexOf(u' ', limit);
  // A word longer than a few lines is cut inside.
  if (space > limit / 2) end = space;
  if (end > 0 && text[end - 1].isHighSurrogate()) --end;
  text.truncate(end);
  while (text.endsWith(u' ')) text.chop(1);
  return text + QChar(0x2026);
}

}  // namespace

bool IsMarkup(const QString& reply) {
  for (QChar c : reply) {
    if (c.isSpace() || c == QChar(0xFEFF)) continue;
    return c == u'<';
  }
  return false;
}

QString Words(const QString& reply, qsizetype limit) {
  const bool markup = IsMarkup(reply);
  const qsizetype size = reply.size();
  QString words;
  bool space = false;
  // Elements whose end tag is known not to follow: a page of unclosed
  // heads is not searched again for each.
  QStringList unclosed;
  const auto add = [&](const QString& text) {
    for (QChar c : text) {
      if (c.isSpace() || c.category() == QChar::Other_Control || c == QChar(0xFEFF)) {
        space = !words.isEmpty();
        continue;
      }
      if (space) words += u' ';
      space = false;
      words += c;
    }
  };
  // One past the limit is enough to know that the words are cut.
  for (qsizetype i = 0; i < size && words.size() <= limit;) {
    const QChar c = reply[i];
    if (markup && c == u'<') {
      if (const auto tag = Tag(reply, i)) {
        const auto& [end, name] = *tag;
        i = end;
        if (IsUnreadElement(name) && !unclosed.contains(name)) {
          const qsizetype close =
              reply.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
          if (close >= 0) {
            const qsizetype past = reply.indexOf(u'>', close);
            i = past < 0 ? size : past + 1;
          } else if (name == u"head") {
            // Its end is often left out: the body's words follow.
            unclosed.append(name);
          } else {
            i = size;
          }
        }
        const QString element = name.startsWith(u'/') ? name.mid(1) : name;
        // Tags inside a line of text part no words.
        if (!HtmlElements::IsInline(element)) space = !words.isEmpty();
        continue;
      }
    }
    if (markup && c == u'&') {
      if (const auto reference = Reference(reply, i)) {
        add(reference->first);
        i += reference->second;
        continue;
      }
    }
    add(QString(c));
    ++i;
  }
  return Cut(words, limit);
}

QString StatusPhrase(int status) {
  static const QHash<int, QString> kPhrases = {
      {400, QStringLiteral("Bad Request")},
      {401, QStringLiteral("Unauthorized")},
      {402, QStringLiteral("Payment Required")},
      {403, QStringLiteral("Forbidden")},
      {404, QStringLiteral("Not Found")},
      {405, QStringLiteral("Method Not Allowed")},
      {406, QStringLiteral("Not Acceptable")},
      {407, QStringLiteral("Proxy Authentication Required")},
      {408, QStringLiteral("Request Timeout")},
      {409, QStringLiteral("Conflict")},
      {410, QStringLiteral("Gone")},
      {411, QStringLiteral("Length Required")},
      {412, QStringLiteral("Precondition Failed")},
      {413, QStringLiteral("Content Too Large")},
      {414, QStringLiteral("URI Too Long")},
      {415, QStringLiteral("Unsupported Media Type")},
      {416, QStringLiteral("Range Not Satisfiable")},
      {417, QStringLiteral("Expectation Failed")},
      {421, QStringLiteral("Misdirected Request")},
      {422, QStringLiteral("Unprocessable Content")},
      {425, QStringLiteral("Too Early")},
      {426, QStringLiteral("Upgrade Required")},
      {428, QStringLiteral("Precondition Required")},
      {429, QStringLiteral("Too Many Requests")},
      {431, QStringLiteral("Request Header Fields Too Large")},
      {451, QStringLiteral("Unavailable For Legal Reasons")},
      {500, QStringLiteral("Internal Server Error")},
      {501, QStringLiteral("Not Implemented")},
      {502, QStringLiteral("Bad Gateway")},
      {503, QStringLiteral("Service Unavailable")},
      {504, QStringLiteral("Gateway Timeout")},
      {505, QStringLiteral("HTTP Version Not Supported")},
      {507, QStringLiteral("Insufficient Storage")},
      {508, QStringLiteral("Loop Detected")},
      {511, QStringLiteral("Network Authentication Required")},
      {300, QStringLiteral("Multiple Choices")},
      {301, QStringLiteral("Moved Permanently")},
      {302, QStringLiteral("Found")},
      {303, QStringLiteral("See Other")},
      {304, QStringLiteral("Not Modified")},
      {307, QStringLiteral("Temporary Redirect")},
      {308, QStringLiteral("Permanent Redirect")},
  };
  return kPhrases.value(status);
}

}  // namespace ServerReplyText
