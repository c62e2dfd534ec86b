#include "io/ServerReplyText.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <algorithm>

#include "io/SealedTextDocument.h"

namespace ServerReplyText {

namespace {

// What of a page Qt's reader is given: kPageRead characters from its body on,
// mended where Qt would read it otherwise than a browser shows it.
QString PageToRead(const QString& reply) {
  const qsizetype body = reply.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
  QString page = reply.mid(std::max<qsizetype>(body, 0), kPageRead);
  if (!page.isEmpty() && page.back().isHighSurrogate()) page.chop(1);
  // A "<" that begins no tag is text.
  static const QRegularExpression kLoneLess(QStringLiteral("<(?![A-Za-z/!?])"));
  page.replace(kLoneLess, QStringLiteral("&lt;"));
  // A reference to no character (nothing, half of a surrogate pair, past
  // Unicode) is the replacement character, as a browser shows it: Qt would
  // put the code in the text as it is.
  static const QRegularExpression kNumeric(QStringLiteral("&#([xX][0-9A-Fa-f]+|[0-9]+);"));
  QString mended;
  qsizetype from = 0;
  for (auto matches = kNumeric.globalMatch(page); matches.hasNext();) {
    const QRegularExpressionMatch match = matches.next();
    const QString digits = match.captured(1);
    const bool hex = digits.front() == u'x' || digits.front() == u'X';
    bool ok = false;
    const qulonglong code = hex ? digits.mid(1).toULongLong(&ok, 16) : digits.toULongLong(&ok);
    if (ok && code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) continue;
    mended += QStringView(page).mid(from, match.capturedStart() - from);
    mended += QLatin1String("&#xFFFD;");
    from = match.capturedEnd();
  }
  if (from > 0) page = mended + page.mid(from);
  // A head that is never closed ends where the body's content begins, as a
  // browser reads it; Qt would hide the rest of the page in it.
  static const QRegularExpression kHead(QStringLiteral("<head(?=[\\s>/])[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (!page.contains(QLatin1String("</head"), Qt::CaseInsensitive)) page.remove(kHead);
  return page;
}

// The text without control characters or pictures' stand-ins and with each
// run of white space one space; read only until it is longer than limit.
QString Spaced(const QString& text, qsizetype limit) {
  QString spaced;
  bool space = false;
  for (const QChar c : text) {
    if (spaced.size() > limit) break;
    if (c == QChar::ObjectReplacementCharacter) continue;
    if (c.isSpace() || c.category() == QChar::Other_Control || c == QChar(0xFEFF)) {
      space = !spaced.isEmpty();
      continue;
    }
    if (space) spaced += u' ';
    space = false;
    spaced += c;
  }
  return spaced;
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
  // Read with a document of its own that loads nothing: Qt's would open the
  // files a reply's style sheets and backgrounds name.
  const SealedTextDocument nothingLoaded;
  const QString text =
      IsMarkup(reply)
          ? QTextDocumentFragment::fromHtml(PageToRead(reply), &nothingLoaded).toPlainText()
          : reply;
  return Cut(Spaced(text, limit), limit);
}

QString StatusPhrase(const QString& phrase) {
  return Cut(Spaced(phrase, kPhraseLimit), kPhraseLimit);
}

}  // namespace ServerReplyText
