#include "ui/controls/HTMLViewerTQR.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <algorithm>
#include <functional>

#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "foundation/OffMainThread.h"
#include "io/FolderItemExtension.h"
#include "io/HtmlElements.h"
#include "io/SealedTextDocument.h"

namespace {

const QString kLF = QStringLiteral("\n");

void Show(const QString& header, const QString& description) {
  CoreBasicUI::MsgBoxTQR(header + kLF + kLF + description, false, true, false, nullptr);
}

// The viewer could not read the page it was given.
class PageLoadException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
};

// What a log line may quote of an address: never all of a long one.
QString Described(const QUrl& name) {
  constexpr qsizetype kQuoted = 120;
  const QString text = name.toString(QUrl::RemoveUserInfo);
  if (text.size() <= kQuoted) return text;
  return text.left(kQuoted) + QStringLiteral("... (%1 characters)").arg(text.size());
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The name a shown page gives its picture at place `index`: a resource
// path, which the framework looks up in the program's resources and nowhere
// else before it asks the viewer.
const QString kPicturePrefix = QStringLiteral(":/html-viewer-picture/");

QString MalformedData() {
  return QStringLiteral("embedded data is shown up to %1 MB and only when well formed")
      .arg(HTMLViewerTQR::kEmbeddedLimit / (1024 * 1024));
}
const QString kNotEmbedded =
    QStringLiteral("only what the page embeds or the program holds is shown");

const QChar kZeroWidthSpace(0x200B);
const QLatin1String kSpelledAmpersand("&amp;");
// Elements whose text the framework reads but does not lay out.
bool IsRaw(const QString& tag) {
  return tag == QLatin1String("style") || tag == QLatin1String("script") ||
         tag == QLatin1String("title");
}

const QString kCutText = QStringLiteral("The rest of this page is too long to be shown here.");
const QString kCutNote = QStringLiteral("<p><i>") + kCutText + QStringLiteral("</i></p>");
// How many tags after a cut are read for the text that follows it.
constexpr qsizetype kTagsBeforeText = 1024;

bool IsBreak(char32_t code) {
  return code == kZeroWidthSpace.unicode() ||
         (QChar::isSpace(code) && code != 0xA0 && code != 0x2007 && code != 0x202F);
}

bool IsRegional(char32_t code) { return code >= 0x1F1E6 && code <= 0x1F1FF; }

// Tells `visit` of each character of `text` where it is, its code, and
// whether a grapheme cluster begins with it as the viewer breaks them:
// indicators pair into flags from the first of a row, which the
// framework's own reading loses after a pictograph, and a cluster of more
// than kClusterLimit characters shows as no one glyph and begins anew.
template <typename Visit>
void ReadClusters(const QString& text, Visit visit) {
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype regional = 0;
  qsizetype length = 0;
  for (qsizetype at = 0; at < text.size();) {
    char32_t code = text.at(at).unicode();
    const bool pair =
        text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
    if (pair) code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    clusters.setPosition(at);
    bool begins = clusters.isAtBoundary() || length >= HTMLViewerTQR::kClusterLimit;
    if (IsRegional(code) && regional > 0) begins = regional % 2 == 0;
    regional = IsRegional(code) ? regional + 1 : 0;
    if (begins) length = 0;
    ++length;
    visit(at, code, begins);
    at += pair ? 2 : 1;
  }
}

// Where in a block's text a zero-width space goes: wherever the text would
// run on past kUnbrokenRunLimit characters without a break opportunity, at
// the start of the cluster that runs past.
QList<qsizetype> BreaksIn(const QString& text) {
  QList<qsizetype> breaks;
  qsizetype unbroken = 0;
  qsizetype clusterStart = 0;
  qsizetype clusterLength = 0;
  ReadClusters(text, [&](qsizetype at, char32_t code, bool begins) {
    if (begins) {
      clusterStart = at;
      clusterLength = 0;
    }
    ++clusterLength;
    if (IsBreak(code)) {
      unbroken = 0;
    } else if (++unbroken > HTMLViewerTQR::kUnbrokenRunLimit) {
      breaks.append(clusterStart);
      unbroken = clusterLength;
    }
  });
  return breaks;
}

// The page was cut before `after` (the text that followed there): the
// cluster before the cut goes too where it would have run on into it, so
// that no part of one shows.
void TrimCut(QTextDocument* document, QTextCursor& edit, const QString& after) {
  QTextBlock note = document->lastBlock();
  while (note.isValid() && note.text() != kCutText) note = note.previous();
  if (!note.isValid()) return;
  QTextBlock last = note.previous();
  while (last.isValid() && last.length() <= 1) last = last.previous();
  if (!last.isValid()) return;
  const QString text = last.text();
  qsizetype lastStart = 0;
  bool runsOn = false;
  ReadClusters(text + after, [&](qsizetype at, char32_t, bool begins) {
    if (at < text.size() && begins) lastStart = at;
    if (at == text.size()) runsOn = !begins;
  });
  if (!runsOn) return;
  edit.setPosition(last.position() + int(lastStart));
  edit.setPosition(last.position() + int(text.size()), QTextCursor::KeepAnchor);
  edit.removeSelectedText();
}

bool IsOneOf(const QString& tag, std::initializer_list<QLatin1String> names) {
  for (QLatin1String name : names)
    if (tag == name) return true;
  return false;
}

bool IsVoid(const QString& tag) {
  return IsOneOf(tag, {QLatin1String("br"), QLatin1String("img"), QLatin1String("hr"),
                       QLatin1String("meta"), QLatin1String("link"), QLatin1String("input"),
                       QLatin1String("area"), QLatin1String("base"), QLatin1String("basefont"),
                       QLatin1String("param"), QLatin1String("wbr"), QLatin1String("embed"),
                       QLatin1String("source"), QLatin1String("track")});
}

bool IsNameChar(QChar c, bool first) {
  const char16_t u = c.unicode();
  if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) return true;
  return !first && ((u >= '0' && u <= '9') || u == '-' || u == '_' || u == ':' || u == '.');
}

const QChar kReplacement(QChar::ReplacementCharacter);

// The number a numeric character reference names, given what stands
// between its "&" and ";", read as the framework reads one (its "0x" too),
// or nothing where it names none.
std::optional<uint> NumberOf(QStringView entity) {
  if (entity.size() < 2 || entity.front() != u'#') return std::nullopt;
  QStringView digits = entity.mid(1);
  int base = 10;
  if (digits.front() == u'x' || digits.front() == u'X') {
    digits = digits.mid(1);
    base = 16;
  }
  bool ok = false;
  const uint code = digits.toUInt(&ok, base);
  return ok ? std::optional(code) : std::nullopt;
}

// HTML reads a reference to nothing, to half of a surrogate pair or past
// Unicode as the replacement character; the framework would put the code
// in the text as it is, a NUL or a lone half among them.
bool NamesNoCharacter(uint code) {
  return code == 0 || QChar::isSurrogate(code) || code > QChar::LastValidCodePoint;
}

// The length of the character reference at the start of `text`, or 1 when
// it is none: a break never goes inside one. One is a name or a number of
// ASCII letters and digits, of at most eight (the framework reads no longer
// one). An ampersand before anything else is spelled out, and what follows
// it is read as text, as HTML reads it: the framework would read a number
// with a sign, and read on after an ampersand it cannot resolve, into what
// the writer took for its text.
qsizetype ReferenceLength(QStringView text) {
  for (qsizetype next = 1; next < text.size() && next <= 9; ++next) {
    const QChar c = text.at(next);
    if (c == QLatin1Char(';')) return next > 1 ? next + 1 : 1;
    const bool letterOrDigit = c.unicode() < 128 && c.isLetterOrNumber();
    if (!letterOrDigit && !(next == 1 && c == QLatin1Char('#'))) return 1;
  }
  return 1;
}

// Whether `text` begins with a reference to no character, as the framework
// reads one.
bool BeginsWithNoCharacter(QStringView text, qsizetype length) {
  if (length <= 1) return false;
  const std::optional<uint> code = NumberOf(text.mid(1, length - 2));
  return code && NamesNoCharacter(*code);
}

// An attribute's value as HTML reads it where the framework would read it
// otherwise: a NUL and a reference to no character are the replacement
// character, and an ampersand of no reference is spelled out.
QString Mended(const QString& value) {
  if (!value.contains(QLatin1Char('&')) && !value.contains(QChar(0))) return value;
  QString out;
  for (qsizetype at = 0; at < value.size();) {
    const QStringView rest = QStringView(value).mid(at);
    const bool ampersand = rest.front() == QLatin1Char('&');
    const qsizetype length = ampersand ? ReferenceLength(rest) : 1;
    if (rest.front().isNull() || BeginsWithNoCharacter(rest, length))
      out += kReplacement;
    else if (ampersand && length == 1)
      out += kSpelledAmpersand;
    else
      out += rest.first(length);
    at += length;
  }
  return out;
}

// The entities an address may spell its characters with.
QString DecodedValue(const QString& value) {
  if (!value.contains(QLatin1Char('&'))) return value;
  QString out;
  qsizetype i = 0;
  while (i < value.size()) {
    const qsizetype semicolon = value.indexOf(QLatin1Char(';'), i);
    if (value.at(i) != QLatin1Char('&') || semicolon < 0 || semicolon - i > 10) {
      out += value.at(i++);
      continue;
    }
    const QString entity = value.mid(i + 1, semicolon - i - 1).toLower();
    char32_t code = 0;
    bool ok = false;
    if (entity.startsWith(QLatin1Char('#'))) {
      const std::optional<uint> number = NumberOf(entity);
      ok = number.has_value();
      if (ok) code = NamesNoCharacter(*number) ? kReplacement.unicode() : *number;
    } else {
      const struct {
        const char* name;
        char32_t code;
      } kNamed[] = {{"amp", '&'},   {"lt", '<'},     {"gt", '>'},     {"quot", '"'},
                    {"apos", '\''}, {"zwj", 0x200D}, {"zwnj", 0x200C}};
      for (const auto& named : kNamed)
        if (entity == QLatin1String(named.name)) {
          code = named.code;
          ok = true;
        }
    }
    if (!ok) {
      out += value.at(i++);
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i = semicolon + 1;
  }
  return out;
}

bool IsShownPictureSource(const QString& source) {
  return source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) ||
         source.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive) ||
         source.startsWith(QLatin1String(":/"));
}

// Writes a page out anew, one token at a time, with its own record of the
// open elements: the framework reads back exactly the structure written.
class PageWriter {
 public:
  PageWriter(const QString& html, qsizetype limit) : mIn(html), mLimit(limit) {}

  HTMLViewerTQR::ShownPage Run() {
    while (mAt < mIn.size()) {
      const qsizetype start = mAt;
      if (mIn.at(mAt) != QLatin1Char('<')) {
        qsizetype end = mIn.indexOf(QLatin1Char('<'), mAt);
        if (end < 0) end = mIn.size();
        if (!WriteText(end)) return Cut(mAt);
        continue;
      }
      const Tag tag = ReadTag();
      const qsizetype units = HTMLViewerTQR::kTagWeight + (mAt - start) / 64;
      if (!Spend(units, units * Level())) return Cut(start);
      Write(tag);
    }
    CloseTo(0);
    return std::move(mOut);
  }

 private:
  struct Tag {
    QString name;  // lower case; empty for one left out
    bool closing = false;
    bool selfClosing = false;
    QList<std::pair<QString, QString>> attributes;
  };

  qsizetype Level() const {
    qsizetype level = 1;
    for (int i = 0; i < mTables; ++i) level *= HTMLViewerTQR::kTableLevelWeight;
    return level;
  }

  // A character of the page's text: its length there (a character
  // reference counts as one), the code its script is read by, and whether
  // it is a reference to no character, which HTML reads as the replacement
  // character.
  struct Character {
    qsizetype length = 1;
    char32_t code = 0;
    bool none = false;
  };

  Character Read(qsizetype at, qsizetype end) const {
    Character c;
    const QChar first = mIn.at(at);
    c.code = first.unicode();
    if (first.isHighSurrogate() && at + 1 < end && mIn.at(at + 1).isLowSurrogate()) {
      c.code = QChar::surrogateToUcs4(first, mIn.at(at + 1));
      c.length = 2;
    } else if (first == QLatin1Char('&')) {
      const QStringView text = QStringView(mIn).mid(at, end - at);
      c.length = ReferenceLength(text);
      c.none = BeginsWithNoCharacter(text, c.length);
      if (c.none) c.code = kReplacement.unicode();
    }
    return c;
  }

  // Writes the text up to `end` while the page's bounds allow; false when
  // it was cut. The framework lays a line out at a cost that grows with the
  // square of the runs of one script or direction in it, and each such run
  // costs about as much as a tag: each run weighs as a tag.
  bool WriteText(qsizetype end) {
    const bool shown = mRaw == 0;
    while (mAt < end) {
      const Character c = Read(mAt, end);
      // An ampersand of no reference is spelled out: with a tag left out
      // after it, it would begin one. It weighs what is written.
      const bool spelledOut = shown && c.code == '&' && c.length == 1;
      const qsizetype written = spelledOut ? kSpelledAmpersand.size() : c.none ? 1 : c.length;
      const qsizetype weight =
          (written + (StartsItem(c.code) ? HTMLViewerTQR::kTagWeight : 0)) * Level();
      if (!Spend(written, weight)) return false;
      // HTML leaves a NUL out of a page's text, which the framework would
      // keep: it is written as nothing, though it weighs as a character, so
      // that the writer's work stays within the page's bound.
      if (spelledOut)
        mOut.html += kSpelledAmpersand;
      else if (c.none)
        mOut.html += kReplacement;
      else if (c.code != 0)
        mOut.html += QStringView(mIn).mid(mAt, c.length);
      mAt += c.length;
    }
    return true;
  }

  // Counts `units` towards the page's hard bound and `weight` towards the
  // limit; false, and nothing counted, when either would pass its bound.
  bool Spend(qsizetype units, qsizetype weight) {
    if (mUnits + units > HTMLViewerTQR::kShownPageLimit) {
      mOut.capped = true;
      return false;
    }
    if (mWeight + weight > mLimit) return false;
    mUnits += units;
    mWeight += weight;
    return true;
  }

  // Whether `code` begins a new run of one script or direction. Numbers
  // inside right-to-left text are laid out apart from it.
  bool StartsItem(char32_t code) {
    const QChar::Script script = QChar::script(code);
    const QChar::Direction direction = QChar::direction(code);
    int kind = mKind;
    if (script != QChar::Script_Common && script != QChar::Script_Inherited &&
        script != QChar::Script_Unknown) {
      kind = script;
      mRightToLeft = direction == QChar::DirR || direction == QChar::DirAL;
    } else if ((direction == QChar::DirEN || direction == QChar::DirAN) && mRightToLeft) {
      kind = -1;
    }
    const bool starts = kind != mKind;
    mKind = kind;
    return starts;
  }

  // Cuts the page before `at`, of the page as given.
  HTMLViewerTQR::ShownPage Cut(qsizetype at) {
    mOut.after = TextAfter(at);
    // The note is the page's last line, in the colours of its body.
    const qsizetype body = Innermost(QLatin1String("body"));
    CloseTo(body >= 0 && body + 3 <= HTMLViewerTQR::kNestingLimit ? body + 1 : 0);
    mOut.html += kCutNote;
    CloseTo(0);
    mOut.cut = true;
    return std::move(mOut);
  }

  // The first character of the page's text after `at` as the framework reads
  // it (a character reference as its character), which tells whether the
  // cluster before a cut there runs on: the markup before it is left out
  // whatever its length, and so is the text of style sheets, scripts and
  // titles; a line break or a picture is a character of its own. Text past
  // the end of a block is taken all the same, as the framework runs some
  // blocks on past their end tags: at worst one more whole cluster goes.
  // Past kTagsBeforeText tags without text, a joiner, which runs on from
  // almost any cluster: reading a page's every tag would cost the main
  // thread as much again as the page's shown part. Empty when no text
  // follows.
  QString TextAfter(qsizetype at) {
    const qsizetype resume = mAt;
    QStringList open = mOpen;
    const auto raw = [&open] { return std::any_of(open.cbegin(), open.cend(), IsRaw); };
    QString found;
    qsizetype tags = 0;
    for (mAt = at; mAt < mIn.size() && found.isEmpty();) {
      if (mIn.at(mAt) != QLatin1Char('<')) {
        qsizetype end = mIn.indexOf(QLatin1Char('<'), mAt);
        if (end < 0) end = mIn.size();
        // As written: a NUL is left out.
        for (qsizetype c = mAt; c < end && found.isEmpty() && !raw();) {
          const qsizetype length = Read(c, end).length;
          if (!mIn.at(c).isNull()) found = DecodedValue(mIn.mid(c, length));
          c += length;
        }
        mAt = end;
        continue;
      }
      if (++tags > kTagsBeforeText) {
        found = QChar(0x200D);
        break;
      }
      const Tag tag = ReadTag();
      if (tag.name.isEmpty()) continue;
      if (tag.closing) {
        const qsizetype closed = open.lastIndexOf(tag.name);
        if (closed >= 0) open.resize(closed);
      } else if (raw()) {
        // No element opens inside a style sheet, script or title.
      } else if (tag.name == QLatin1String("br")) {
        found = QChar(QChar::LineSeparator);
      } else if (tag.name == QLatin1String("img")) {
        if (IsShownPictureSource(SourceOf(tag))) found = QChar(QChar::ObjectReplacementCharacter);
      } else if (!IsVoid(tag.name) && !tag.selfClosing &&
                 open.size() < HTMLViewerTQR::kNestingLimit) {
        // As deep as the writer goes, past which it leaves elements out.
        open.append(tag.name);
      }
    }
    mAt = resume;
    return found;
  }

  void SkipSpace() {
    while (mAt < mIn.size() && mIn.at(mAt).isSpace()) ++mAt;
  }

  QString ReadName() {
    const qsizetype start = mAt;
    while (mAt < mIn.size() && IsNameChar(mIn.at(mAt), mAt == start)) ++mAt;
    return mIn.mid(start, mAt - start).toLower();
  }

  void SkipPast(QLatin1String end) {
    const qsizetype at = mIn.indexOf(end, mAt);
    mAt = at < 0 ? mIn.size() : at + end.size();
  }

  Tag ReadTag() {
    Tag tag;
    ++mAt;  // '<'
    SkipSpace();
    if (mIn.mid(mAt, 3) == QLatin1String("!--")) {
      SkipPast(QLatin1String("-->"));
      return tag;
    }
    if (mAt < mIn.size() && (mIn.at(mAt) == QLatin1Char('!') || mIn.at(mAt) == QLatin1Char('?'))) {
      SkipPast(QLatin1String(">"));
      return tag;
    }
    if (mAt < mIn.size() && mIn.at(mAt) == QLatin1Char('/')) {
      tag.closing = true;
      ++mAt;
      SkipSpace();
    }
    tag.name = ReadName();
    QSet<QString> named;
    while (mAt < mIn.size()) {
      SkipSpace();
      if (mAt >= mIn.size()) break;
      const QChar c = mIn.at(mAt);
      if (c == QLatin1Char('>')) {
        ++mAt;
        break;
      }
      if (c == QLatin1Char('/')) {
        ++mAt;
        tag.selfClosing = mAt < mIn.size() && mIn.at(mAt) == QLatin1Char('>');
        continue;
      }
      const qsizetype nameStart = mAt;
      while (mAt < mIn.size() && !mIn.at(mAt).isSpace() && mIn.at(mAt) != QLatin1Char('=') &&
             mIn.at(mAt) != QLatin1Char('>') && mIn.at(mAt) != QLatin1Char('/'))
        ++mAt;
      QString name = mIn.mid(nameStart, mAt - nameStart).toLower();
      if (mAt == nameStart) ++mAt;  // a stray '='
      SkipSpace();
      QString value;
      if (mAt < mIn.size() && mIn.at(mAt) == QLatin1Char('=')) {
        ++mAt;
        SkipSpace();
        if (mAt < mIn.size() &&
            (mIn.at(mAt) == QLatin1Char('"') || mIn.at(mAt) == QLatin1Char('\''))) {
          const QChar quote = mIn.at(mAt++);
          qsizetype end = mIn.indexOf(quote, mAt);
          if (end < 0) end = mIn.size();
          value = mIn.mid(mAt, end - mAt);
          mAt = qMin(end + 1, mIn.size());
        } else {
          const qsizetype start = mAt;
          while (mAt < mIn.size() && !mIn.at(mAt).isSpace() && mIn.at(mAt) != QLatin1Char('>'))
            ++mAt;
          value = mIn.mid(start, mAt - start);
        }
      }
      bool valid = !name.isEmpty() && IsNameChar(name.at(0), true);
      for (QChar n : name) valid = valid && IsNameChar(n, false);
      // The first of a name counts, as in a browser: what is checked of an
      // attribute is then what is written.
      if (valid && !named.contains(name)) {
        named.insert(name);
        tag.attributes.append({name, value});
      }
    }
    if (tag.name.isEmpty() || !IsNameChar(tag.name.at(0), true)) tag.name.clear();
    return tag;
  }

  void Open(const QString& name, const QString& attributes = QString(), bool empty = false) {
    mOut.html += QLatin1Char('<') + name + attributes + QLatin1String(empty ? "/>" : ">");
    if (empty) return;
    mOpen.append(name);
    if (name == QLatin1String("table")) ++mTables;
    if (IsRaw(name)) ++mRaw;
  }

  // Closes the open elements down to `depth` of them.
  void CloseTo(qsizetype depth) {
    while (mOpen.size() > depth) {
      const QString name = mOpen.takeLast();
      if (name == QLatin1String("table")) --mTables;
      if (IsRaw(name)) --mRaw;
      mOut.html += QLatin1String("</") + name + QLatin1Char('>');
    }
  }

  // The depth of the innermost open `name` above depth `floor`, or -1.
  qsizetype Innermost(QLatin1String name, qsizetype floor = 0) const {
    for (qsizetype i = mOpen.size() - 1; i >= floor; --i)
      if (mOpen.at(i) == name) return i;
    return -1;
  }

  QString Attributes(const Tag& tag) {
    QString out;
    for (const auto& [name, value] : tag.attributes) {
      QString written = Mended(value);
      if (tag.name == QLatin1String("img") && name == QLatin1String("src")) {
        const QString source = DecodedValue(value).trimmed();
        qsizetype index = mOut.pictures.indexOf(source);
        if (index < 0) {
          index = mOut.pictures.size();
          mOut.pictures.append(source);
        }
        written = kPicturePrefix + QString::number(index);
      }
      // Quoted with its markup characters spelled out: the framework reads
      // back the same value, and no tag ends inside it.
      written.replace(QLatin1Char('"'), QLatin1String("&quot;"))
          .replace(QLatin1Char('<'), QLatin1String("&lt;"))
          .replace(QLatin1Char('>'), QLatin1String("&gt;"));
      out += QLatin1Char(' ') + name + QLatin1String("=\"") + written + QLatin1Char('"');
    }
    return out;
  }

  // The source a picture names, or null for none.
  static QString SourceOf(const Tag& tag) {
    for (const auto& [name, value] : tag.attributes)
      if (name == QLatin1String("src")) return DecodedValue(value).trimmed();
    return QString();
  }

  // A picture with a source it may show; any other is left out.
  bool Admit(const Tag& tag) {
    const QString source = SourceOf(tag);
    if (source.isNull()) return false;
    if (IsShownPictureSource(source)) return true;
    if (!mOut.refused.contains(source)) mOut.refused.append(source);
    return false;
  }

  void Write(const Tag& tag) {
    const QString& name = tag.name;
    if (name.isEmpty()) return;
    // A style sheet, script or title holds no elements; the framework would
    // read one there as its own and drop the text after the sheet.
    if (mRaw > 0 && !tag.closing) return;
    const bool tablePart =
        IsOneOf(name, {QLatin1String("table"), QLatin1String("tr"), QLatin1String("td"),
                       QLatin1String("th"), QLatin1String("thead"), QLatin1String("tbody"),
                       QLatin1String("tfoot"), QLatin1String("col"), QLatin1String("colgroup")});
    if (mFlattened > 0 && tablePart) {
      // Inside a table too deep to be shown as one: its text stays, in rows.
      if (name == QLatin1String("table"))
        mFlattened += tag.closing ? -1 : 1;
      else if (!tag.closing && name == QLatin1String("tr"))
        mOut.html += QLatin1String("<br/>");
      else if (!tag.closing && (name == QLatin1String("td") || name == QLatin1String("th")))
        mOut.html += QLatin1Char(' ');
      return;
    }
    if (IsOneOf(name, {QLatin1String("thead"), QLatin1String("tbody"), QLatin1String("tfoot"),
                       QLatin1String("col"), QLatin1String("colgroup")}))
      return;
    if (tag.closing) {
      if (!mDropped.isEmpty() && mDropped.last() == name) {
        mDropped.removeLast();
        return;
      }
      for (qsizetype i = mOpen.size() - 1; i >= 0; --i)
        if (mOpen.at(i) == name) {
          CloseTo(i);
          return;
        }
      return;
    }
    if (name == QLatin1String("img") && !Admit(tag)) return;
    if (IsVoid(name) || (tag.selfClosing && !tablePart)) {
      Open(name, Attributes(tag), true);
      return;
    }
    if (name == QLatin1String("table") && mTables >= HTMLViewerTQR::kTableNestingLimit) {
      ++mFlattened;
      return;
    }
    if (name == QLatin1String("tr") || name == QLatin1String("td") || name == QLatin1String("th")) {
      // Rows and cells belong to the innermost table: one is opened where
      // the page leaves it out.
      qsizetype table = Innermost(QLatin1String("table"));
      if (table < 0) {
        if (!Room(name == QLatin1String("tr") ? 2 : 3)) return;
        Open(QStringLiteral("table"));
        table = mOpen.size() - 1;
      }
      if (name == QLatin1String("tr")) {
        CloseTo(table + 1);
      } else {
        const qsizetype row = Innermost(QLatin1String("tr"), table + 1);
        if (row < 0) {
          CloseTo(table + 1);
          if (!Room(2)) return;
          Open(QStringLiteral("tr"));
        } else {
          CloseTo(row + 1);
        }
      }
    } else if (name == QLatin1String("li") || name == QLatin1String("dt") ||
               name == QLatin1String("dd") || name == QLatin1String("p")) {
      // These end the one before them, as the framework reads them.
      const bool paragraph = name == QLatin1String("p");
      for (qsizetype i = mOpen.size() - 1; i >= 0; --i) {
        const QString& open = mOpen.at(i);
        if (paragraph
                ? open == name
                : IsOneOf(open, {QLatin1String("li"), QLatin1String("dt"), QLatin1String("dd")})) {
          CloseTo(i);
          break;
        }
        if (paragraph ? !HtmlElements::IsInline(open)
                      : IsOneOf(open, {QLatin1String("ul"), QLatin1String("ol"),
                                       QLatin1String("dl"), QLatin1String("table")}))
          break;
      }
    }
    if (!Room(1)) {
      mDropped.append(name);
      return;
    }
    Open(name, Attributes(tag));
  }

  bool Room(qsizetype elements) const {
    return mOpen.size() + elements <= HTMLViewerTQR::kNestingLimit;
  }

  const QString& mIn;
  const qsizetype mLimit;
  qsizetype mAt = 0;
  qsizetype mUnits = 0;
  qsizetype mWeight = 0;
  HTMLViewerTQR::ShownPage mOut;
  QStringList mOpen;
  int mTables = 0;
  // Tables left out inside the deepest shown one, and elements left out
  // past the nesting limit whose end tags are still to come.
  int mFlattened = 0;
  QStringList mDropped;
  // Open elements whose text is no shown text (style sheets, scripts).
  int mRaw = 0;
  // The kind of the current run of one script or direction.
  int mKind = 0;
  bool mRightToLeft = false;
};

HTMLViewerTQR::LayoutCost& TestedLayoutCost() {
  static HTMLViewerTQR::LayoutCost cost;
  return cost;
}

// The type setSource would find for a page of unknown type.
QTextDocument::ResourceType PageType(const QUrl& name, QTextDocument::ResourceType type) {
  if (type != QTextDocument::UnknownResource) return type;
  const QString suffix = QFileInfo(name.path()).suffix().toLower();
  return suffix == QLatin1String("md") || suffix == QLatin1String("mkd") ||
                 suffix == QLatin1String("markdown")
             ? QTextDocument::MarkdownResource
             : QTextDocument::HtmlResource;
}

}  // namespace

HTMLViewerTQR::HTMLViewerTQR(QWidget* parent) : QTextBrowser(parent) {
  // The document asks the viewer for every resource, and only the viewer.
  setDocument(new SealedTextDocument(
      this, [this](int type, const QUrl& name) { return loadResource(type, name); }));
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OpenLink(url); });
  // A trial still running at the quit would hold it up.
  if (QCoreApplication* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, [this] { CancelTrial(); });
}

HTMLViewerTQR::~HTMLViewerTQR() {
  CancelTrial();
  if (auto* own = dynamic_cast<SealedTextDocument*>(document())) own->Detach();
  for (qsizetype i = xLoadTempPages.size() - 1; i >= 0; --i) {
    const FolderItem& page = xLoadTempPages.at(i);
    if (!page.Exists()) continue;
    try {
      page.Remove();
    } catch (const IOException&) {
      CoreBasicUI::DebugLogTQR("Failed to delete temporary HTML file at: " +
                               FolderItemExtension::PathTQR(page, false));
    }
  }
  xLoadTempPages.clear();
}

void HTMLViewerTQR::LoadTemporaryPageTQR(const QString& html) {
  // Reserved at once: the name is ours, created exclusively and owner-only,
  // before the text is saved over it.
  const FolderItem item =
      FolderItemExtension::GetTempFolderItemTQR(true, QStringLiteral(".html"), FolderItem());
  if (item.IsNone()) {
    Show(QStringLiteral("Could not load temporary HTML page because a temporary item could not "
                        "be allocated on the startup disk."),
         QStringLiteral("Please ensure you have permission to write to this disk."));
    return;
  }
  if (!FolderItemExtension::SaveInfoToFileTQR(item, html, true, false)) {
    // The reserved empty file is no page; nothing else holds it.
    if (item.Exists()) {
      try {
        item.Remove();
      } catch (const IOException&) {
      }
    }
    return;
  }
  if (!item.Exists()) {
    Show(QStringLiteral("Failed to find temporary HTML page after it was written to the disk."),
         QStringLiteral("The temporary file may have been deleted before it could be read, or "
                        "you may have not had permission to create this file in the computer's "
                        "temporary folder."));
    return;
  }
  try {
    QFile page(item.NativePath());
    if (!page.open(QIODevice::ReadOnly)) throw PageLoadException(page.errorString(), page.error());
    page.close();
    mTemporaryPage = item.URL();
    setSource(item.URL(), QTextDocument::HtmlResource);
  } catch (const PageLoadException& e) {
    Show(QStringLiteral("HTMLViewer.LoadPage() is unavailable."),
         QStringLiteral("An OLE Exception has occured.") + kLF + QStringLiteral("Code: ") +
             QString::number(e.ErrorNumber()));
  }
  xLoadTempPages.append(item);
}

void HTMLViewerTQR::SetLayoutCost(LayoutCost cost) {
  TestedLayoutCost() = std::move(cost);
  // What was found at another cost is not this one's.
  PageLayoutTrial::ForgetRemembered();
}

void HTMLViewerTQR::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  type = PageType(name, type);
  const QUrl page = name.adjusted(QUrl::RemoveFragment);
  // Another place of the page shown, or a page the viewer does not rewrite:
  // nothing to try.
  if ((page == mPage && !IsPreparing()) || type != QTextDocument::HtmlResource) {
    CancelTrial();
    // The page shown keeps the part its trial let show.
    ShowTried(name, type, {page == mPage ? mShownLimit : kWholePage, true});
    return;
  }
  const QVariant read = ReadPage(type, name);
  CancelTrial();
  if (!read.isValid()) {
    ShowTried(name, type, {kWholePage, true});
    return;
  }
  const QString html = read.toString();
  const PageLayoutTrial::Setting setting = TrialSetting();
  const QByteArray key = PageLayoutTrial::TrialKey(html, setting);
  if (const std::optional<PageLayoutTrial::Outcome> remembered = PageLayoutTrial::Remembered(key)) {
    ShowTrialOutcome(name, type, *remembered, html);
    return;
  }
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  mTrial = cancelled;
  LayoutCost cost = TestedLayoutCost();
  if (!cost)
    cost = [](const QString& part, const PageLayoutTrial::Setting& setting,
              const std::atomic<bool>& cancelled) {
      return PageLayoutTrial::Measure(part, setting, kLayoutBudget, cancelled);
    };
  auto outcome = std::make_shared<PageLayoutTrial::Outcome>();
  OffMainThread::Run(
      this,
      [html, setting, cost, cancelled, outcome] {
        *outcome = PageLayoutTrial::Run(html, kLayoutBudget, *cancelled, [&](const QString& part) {
          return cost(part, setting, *cancelled);
        });
      },
      [this, name, type, cancelled, outcome, html, key] {
        if (mTrial != cancelled) return;
        mTrial = nullptr;
        PageLayoutTrial::Remember(key, *outcome);
        ShowTrialOutcome(name, type, *outcome, html);
      });
}

void HTMLViewerTQR::ShowTrialOutcome(const QUrl& name, QTextDocument::ResourceType type,
                                     const PageLayoutTrial::Outcome& outcome, const QString& html) {
  if (outcome.limit == 0)
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("HTML viewer: a page too costly to lay out is not shown."));
  else if (!outcome.complete)
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("HTML viewer: a page too costly to lay out whole is shown in part."));
  ShowTried(name, type, outcome, html);
}

void HTMLViewerTQR::ShowTried(const QUrl& name, QTextDocument::ResourceType type,
                              const PageLayoutTrial::Outcome& outcome,
                              std::optional<QString> tried) {
  mTriedText = std::move(tried);
  mShownLimit = outcome.limit;
  mPage = name.adjusted(QUrl::RemoveFragment);
  mRefused.clear();
  mPictures.clear();
  mDecoded.clear();
  mPagePixels = 0;
  mPixelsRefused = false;
  QTextBrowser::doSetSource(name, type);
  mTriedText.reset();
  if (mLayoutHeld) {
    mShownBreaks = PrepareShown(document(), mCutAfter);
    mLayoutHeld = false;
    // Laid out as the framework lays out a box whose size changed: at the
    // width the box shows now, as its vertical bar may have come or gone
    // while the page was read.
    setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
    // Where the page was laid out at no size, its places were nowhere.
    if (!name.fragment().isEmpty()) scrollToAnchor(name.fragment());
  }
}

void HTMLViewerTQR::CancelTrial() {
  if (mTrial) *mTrial = true;
  mTrial = nullptr;
}

QVariant HTMLViewerTQR::ReadPage(int type, const QUrl& name) {
  const QUrl page = name.adjusted(QUrl::RemoveFragment);
  if (page != mTemporaryPage) {
    const QVariant read = QTextBrowser::loadResource(type, name);
    if (!read.isValid()) return read;
    return read.userType() == QMetaType::QString ? read : QString::fromUtf8(read.toByteArray());
  }
  // Our own page, written as UTF-8.
  QFile file(page.toLocalFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

PageLayoutTrial::Setting HTMLViewerTQR::TrialSetting() const {
  PageLayoutTrial::Setting setting;
  const QTextDocument* shown = document();
  setting.font = shown->defaultFont().toString();
  setting.option = shown->defaultTextOption();
  setting.margin = shown->documentMargin();
  setting.styleSheet = shown->defaultStyleSheet();
  // The text is as wide as the viewport, less a scroll bar where the page
  // needs one; the window may get as narrow as its minimum, and as large as
  // the screen.
  const int text = contentsRect().width();
  const QWidget* frame = window();
  const int slack =
      frame->width() - std::max(frame->minimumWidth(), frame->minimumSizeHint().width());
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  setting.narrowest = std::max(1, text - std::max(0, slack) - scrollBar);
  const QScreen* screen = this->screen();
  setting.largest = (screen ? screen->availableGeometry().size() : QSize())
                        .expandedTo(contentsRect().size())
                        .expandedTo(QSize(1, 1));
  setting.dpiX = logicalDpiX();
  setting.dpiY = logicalDpiY();
  setting.pixelRatio = devicePixelRatioF();
  return setting;
}

QString HTMLViewerTQR::ShowPage(const QString& html) {
  if (mShownLimit <= 0) return QStringLiteral("<p>") + mUnshownText.toHtmlEscaped() + "</p>";
  ShownPage shown = PageAsShown(html, mShownLimit);
  for (const QString& source : shown.refused) Refuse(mPage.resolved(QUrl(source)), kNotEmbedded);
  mPictures = std::move(shown.pictures);
  mCutAfter = shown.cut ? std::optional(shown.after) : std::nullopt;
  // The framework lays a page out as soon as it reads it: not before its
  // breaks are in (ShowTried), so that it is laid out once.
  mLayoutHeld = true;
  document()->setPageSize(QSizeF());
  return shown.html;
}

QVariant HTMLViewerTQR::loadResource(int type, const QUrl& name) {
  const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource;
  if (page && !mPage.isEmpty() && name.adjusted(QUrl::RemoveFragment) == mPage) {
    if (type != QTextDocument::HtmlResource && mPage != mTemporaryPage)
      return QTextBrowser::loadResource(type, name);
    // Shown up to the bounds; the text its trial measured, not read anew.
    mShownBreaks.clear();
    const QVariant read = mTriedText ? QVariant(*mTriedText) : ReadPage(type, name);
    return read.isValid() ? QVariant(ShowPage(read.toString())) : read;
  }
  if (type == QTextDocument::ImageResource) {
    // Never nothing: the framework would then read the name as a file.
    static const QPixmap kNone = [] {
      QPixmap none(1, 1);
      none.fill(Qt::transparent);
      return none;
    }();
    const QString path = QLatin1Char(':') + name.path();
    if (name.scheme() == QLatin1String("qrc") && path.startsWith(kPicturePrefix)) {
      bool ok = false;
      const qsizetype index = path.mid(kPicturePrefix.size()).toLongLong(&ok);
      if (!ok || index < 0 || index >= mPictures.size()) return kNone;
      const QString& source = mPictures.at(index);
      const QVariant picture = Picture(source, QUrl(source));
      return picture.isValid() ? picture : kNone;
    }
    const QVariant picture = Picture(name.toString(), name);
    return picture.isValid() ? picture : kNone;
  }
  if (!page && name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
    return QTextBrowser::loadResource(type, name);
  if (!page && name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
    if (std::optional<QByteArray> data = EmbeddedData(name)) return *data;
    Refuse(name, MalformedData());
    return {};
  }
  Refuse(name, kNotEmbedded);
  return {};
}

QVariant HTMLViewerTQR::Picture(const QString& source, const QUrl& named) {
  const auto known = mDecoded.constFind(source);
  if (known != mDecoded.constEnd()) return known->isNull() ? QVariant() : QVariant(*known);
  // Whatever happens, it happens once.
  mDecoded.insert(source, QPixmap());
  const QUrl url = named.scheme().isEmpty() && source.startsWith(QLatin1String(":/"))
                       ? QUrl(QLatin1String("qrc") + source)
                       : named;
  QByteArray bytes;
  const bool embedded = url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
  if (embedded) {
    std::optional<QByteArray> data = EmbeddedData(url);
    if (!data) {
      Refuse(url, MalformedData());
      return {};
    }
    bytes = std::move(*data);
  } else if (url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0) {
    QFile file(QLatin1Char(':') + url.path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    bytes = file.readAll();
  } else {
    Refuse(url, kNotEmbedded);
    return {};
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // An embedded picture is a plain raster one; the program's own may be drawn.
  static const QList<QByteArray> kEmbeddedFormats{"png", "jpeg", "jpg", "gif", "bmp"};
  if (embedded && !kEmbeddedFormats.contains(reader.format())) return {};
  const QSize size = reader.size();
  const qint64 pixels = qint64(qMax(size.width(), 0)) * qMax(size.height(), 0);
  if (pixels > kPicturePixelLimit || mPagePixels + pixels > kPagePixelLimit) {
    // One line for the page: a flood of pictures would fill the log.
    if (!mPixelsRefused)
      Refuse(url, QStringLiteral("pictures are shown up to %1 million pixels each and %2 million "
                                 "a page")
                      .arg(kPicturePixelLimit / (1024 * 1024))
                      .arg(kPagePixelLimit / (1024 * 1024)));
    mPixelsRefused = true;
    return {};
  }
  if (!size.isValid()) return {};
  const QImage image = reader.read();
  if (image.isNull()) return {};
  mPagePixels += pixels;
  const QPixmap picture = QPixmap::fromImage(image);
  mDecoded.insert(source, picture);
  return picture;
}

void HTMLViewerTQR::Refuse(const QUrl& name, const QString& why) {
  const QString described = Described(name);
  if (mRefused.contains(described)) return;
  mRefused.insert(described);
  CoreBasicUI::DebugLogTQR(QStringLiteral("HTML viewer: refused to load ") + described +
                           QStringLiteral(": ") + why + QLatin1Char('.'));
}

std::optional<QByteArray> HTMLViewerTQR::EmbeddedData(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0) return std::nullopt;
  const QString path = url.path(QUrl::FullyEncoded);
  // Base64 spends four characters on three bytes; more cannot decode to
  // kEmbeddedLimit bytes or less.
  if (path.size() > kEmbeddedLimit / 3 * 4 + 4096) return std::nullopt;
  const QByteArray encoded = path.toLatin1();
  const qsizetype comma = encoded.indexOf(',');
  if (comma < 0) return std::nullopt;
  const QByteArray header =
      QByteArray::fromPercentEncoding(encoded.left(comma)).trimmed().toLower();
  QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
  if (header.endsWith(";base64")) {
    payload.removeIf(IsAsciiSpace);
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    payload = std::move(*decoded);
  }
  if (payload.size() > kEmbeddedLimit) return std::nullopt;
  return payload;
}

HTMLViewerTQR::ShownPage HTMLViewerTQR::PageAsShown(const QString& html, qsizetype limit) {
  return PageWriter(html, limit).Run();
}

QList<int> HTMLViewerTQR::PrepareShown(QTextDocument* document,
                                       const std::optional<QString>& cutAfter) {
  const bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  QTextCursor edit(document);
  edit.beginEditBlock();
  if (cutAfter) TrimCut(document, edit, *cutAfter);
  QList<int> breaks;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.length() <= kUnbrokenRunLimit) continue;
    const QList<qsizetype> in = BreaksIn(block.text());
    for (qsizetype i = 0; i < in.size(); ++i) {
      // Each in the format of the text before it, which it joins.
      breaks.append(block.position() + int(in.at(i) + i));
      edit.setPosition(breaks.last());
      edit.insertText(kZeroWidthSpace);
    }
  }
  edit.endEditBlock();
  document->setUndoRedoEnabled(undo);
  return breaks;
}

QMimeData* HTMLViewerTQR::createMimeDataFromSelection() const {
  // The zero-width spaces the viewer gave long words show nothing: what is
  // copied is the text as it reads, with the page's own. Which of the
  // selection's are the viewer's, in the order the selection holds them.
  const QTextCursor cursor = textCursor();
  const QString text = document()->toRawText();
  QList<bool> added;
  const auto take = [&](int from, int to) {
    auto ours = std::lower_bound(mShownBreaks.cbegin(), mShownBreaks.cend(), from);
    for (int at = from; at < to && at < text.size(); ++at) {
      if (text.at(at) != kZeroWidthSpace) continue;
      while (ours != mShownBreaks.cend() && *ours < at) ++ours;
      added.append(ours != mShownBreaks.cend() && *ours == at);
    }
  };
  if (cursor.hasComplexSelection()) {
    // Cells, row by row, as the selection copies them.
    int row = 0, rows = 0, column = 0, columns = 0;
    cursor.selectedTableCells(&row, &rows, &column, &columns);
    const QTextTable* table = cursor.currentTable();
    for (int r = row; table && r < row + rows; ++r)
      for (int c = column; c < column + columns; ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        if (cell.row() == r && cell.column() == c) take(cell.firstPosition(), cell.lastPosition());
      }
  } else {
    take(cursor.selectionStart(), cursor.selectionEnd());
  }
  if (!added.contains(true)) return QTextBrowser::createMimeDataFromSelection();
  SealedTextDocument copy;
  copy.setUndoRedoEnabled(false);
  QTextCursor edit(&copy);
  edit.insertFragment(cursor.selection());
  const QString copied = copy.toRawText();
  QList<int> ours;
  for (qsizetype at = 0, space = 0; at < copied.size(); ++at)
    if (copied.at(at) == kZeroWidthSpace && added.value(space++)) ours.append(int(at));
  edit.beginEditBlock();
  for (qsizetype i = ours.size() - 1; i >= 0; --i) {
    edit.setPosition(ours.at(i));
    edit.setPosition(ours.at(i) + 1, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
  }
  edit.endEditBlock();
  auto* data = new QMimeData();
  data->setText(copy.toPlainText());
  data->setHtml(QTextDocumentFragment(&copy).toHtml());
  return data;
}

void HTMLViewerTQR::OpenLink(const QUrl& url) {
  if (url.scheme() == QLatin1String("https")) CoreBasicUI::OpenURLOrOfferCopy(url.toString());
}
