#include "ui/controls/HTMLViewerTQR.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <functional>

#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "foundation/OffMainThread.h"
#include "io/FolderItemExtension.h"
#include "io/HtmlElements.h"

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

// The viewer's document asks the viewer for every resource, and only the
// viewer: the framework's own fallback would read any local file a page
// names and decode embedded data of any size.
class ViewerDocument : public QTextDocument {
 public:
  using Loader = std::function<QVariant(int type, const QUrl& name)>;
  ViewerDocument(QObject* parent, Loader loader) : QTextDocument(parent), mLoader(loader) {}
  void Detach() { mLoader = nullptr; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    return mLoader ? mLoader(type, name) : QVariant();
  }

 private:
  Loader mLoader;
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
// What a copy of a page marks the viewer's breaks with: a noncharacter,
// which the framework keeps as it is.
const QChar kBreakMark(0xFDEF);

// Where the framework ends the block of text before a tag: always (its
// blocks begin and end where most block elements do), never, or maybe (after
// a division, at tables, and at elements whose text it leaves out, by what
// comes before or after).
enum class BlockEdge { None, Always, Maybe };
BlockEdge EdgeAt(const QString& tag, bool closing) {
  static const QSet<QString> kBlocks = {
      QStringLiteral("blockquote"), QStringLiteral("body"), QStringLiteral("caption"),
      QStringLiteral("center"),     QStringLiteral("dd"),   QStringLiteral("dl"),
      QStringLiteral("dt"),         QStringLiteral("h1"),   QStringLiteral("h2"),
      QStringLiteral("h3"),         QStringLiteral("h4"),   QStringLiteral("h5"),
      QStringLiteral("h6"),         QStringLiteral("li"),   QStringLiteral("ol"),
      QStringLiteral("p"),          QStringLiteral("pre"),  QStringLiteral("qt"),
      QStringLiteral("td"),         QStringLiteral("th"),   QStringLiteral("ul")};
  static const QSet<QString> kMaybe = {QStringLiteral("head"),   QStringLiteral("link"),
                                       QStringLiteral("script"), QStringLiteral("style"),
                                       QStringLiteral("table"),  QStringLiteral("title"),
                                       QStringLiteral("tr")};
  if (kBlocks.contains(tag)) return BlockEdge::Always;
  if (tag == QLatin1String("div") || tag == QLatin1String("hr"))
    return closing ? BlockEdge::Maybe : BlockEdge::Always;
  return kMaybe.contains(tag) ? BlockEdge::Maybe : BlockEdge::None;
}

// What the framework lays out for a character reference ("&...;"), written
// to `shown`; its length there. One it reads as some other character than
// its code (by a name, or a number it takes as Windows-1252) stands for a
// pictograph here: no grapheme cluster ends before or after one where it
// would not before or after that character.
qsizetype Referenced(QStringView reference, char16_t shown[2]) {
  const QStringView body = reference.mid(1, reference.size() - 2);
  static const struct {
    QLatin1String name;
    char16_t code;
  } kNamed[] = {{QLatin1String("amp"), '&'},    {QLatin1String("lt"), '<'},
                {QLatin1String("gt"), '>'},     {QLatin1String("quot"), '"'},
                {QLatin1String("apos"), '\''},  {QLatin1String("zwj"), 0x200D},
                {QLatin1String("zwnj"), 0x200C}};
  for (const auto& named : kNamed)
    if (body == named.name) {
      shown[0] = named.code;
      return 1;
    }
  shown[0] = 0x00A9;
  if (body.size() < 2 || body.at(0) != QLatin1Char('#')) return 1;
  QStringView digits = body.mid(1);
  int base = 10;
  if (digits.at(0).toLower() == QLatin1Char('x')) {
    digits = digits.mid(1);
    base = 16;
  }
  bool ok = false;
  const uint code = digits.toUInt(&ok, base);
  if (!ok || (code >= 0x80 && code < 0xA0)) return 1;
  if (!QChar::requiresSurrogates(code)) {
    shown[0] = char16_t(code);
    return 1;
  }
  shown[0] = QChar::highSurrogate(code);
  shown[1] = QChar::lowSurrogate(code);
  return 2;
}

// Elements whose text the framework reads but does not lay out.
bool IsRaw(const QString& tag) {
  return tag == QLatin1String("style") || tag == QLatin1String("script") ||
         tag == QLatin1String("title");
}

const QString kCutNote =
    QStringLiteral("<p><i>The rest of this page is too long to be shown here.</i></p>");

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
      code = entity.startsWith(QLatin1String("#x")) ? entity.mid(2).toUInt(&ok, 16)
                                                    : entity.mid(1).toUInt(&ok, 10);
      ok = ok && code > 0 && code <= 0x10FFFF;
    } else {
      const struct {
        const char* name;
        char32_t code;
      } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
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
        if (!WriteText(end)) return Cut();
        continue;
      }
      const Tag tag = ReadTag();
      const qsizetype units = HTMLViewerTQR::kTagWeight + (mAt - start) / 64;
      if (!Spend(units, units * Level())) return Cut();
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

  // A character of the page's text: its length there, the code its break
  // and script are read by, and what the framework lays out for it.
  struct Character {
    qsizetype length = 1;
    char32_t code = 0;
    char16_t shown[2] = {};
    qsizetype shownLength = 1;
    // A regional indicator, of which two make a flag.
    bool Regional() const {
      const char32_t shownCode =
          shownLength == 2 ? QChar::surrogateToUcs4(shown[0], shown[1]) : shown[0];
      return shownCode >= 0x1F1E6 && shownCode <= 0x1F1FF;
    }
  };

  Character Read(qsizetype at, qsizetype end) const {
    Character c;
    const QChar first = mIn.at(at);
    c.code = first.unicode();
    c.shown[0] = first.unicode();
    if (first.isHighSurrogate() && at + 1 < end && mIn.at(at + 1).isLowSurrogate()) {
      c.code = QChar::surrogateToUcs4(first, mIn.at(at + 1));
      c.length = 2;
      c.shown[1] = mIn.at(at + 1).unicode();
      c.shownLength = 2;
    } else if (first == QLatin1Char('&')) {
      c.length = ReferenceLength(at, end);
      if (c.length > 1) c.shownLength = Referenced(QStringView(mIn).mid(at, c.length), c.shown);
    } else if (IsBreak(c.code) && c.code < 0x20) {
      // Spaces between words, as the framework reads them.
      c.shown[0] = ' ';
    }
    return c;
  }

  // Writes the text up to `end` while the page's bounds allow; false when
  // it was cut. The framework lays a line out at a cost that grows with the
  // square of the runs of one script or direction in it, and each such run
  // costs about as much as a tag: a word longer than kUnbrokenRunLimit gets
  // a zero-width break opportunity, and each run weighs as a tag.
  bool WriteText(qsizetype end) {
    // The grapheme clusters of what is laid out, read on from the cluster
    // before and, after a tag that may have begun a block, on their own too.
    const bool shown = mRaw == 0;
    const qsizetype joinedBefore = mCluster.size();
    const qsizetype apartBefore = mAlone.size();
    QString joined;
    QString apart;
    if (shown) {
      joined = mCluster;
      const qsizetype most =
          std::min((mLimit - mWeight) / Level(), HTMLViewerTQR::kShownPageLimit - mUnits) + 1;
      for (qsizetype at = mAt, read = 0; at < end && read < most; ++read) {
        const Character c = Read(at, end);
        joined.append(QStringView(c.shown, c.shownLength));
        at += c.length;
      }
      if (mAmbiguous) apart = mAlone + QStringView(joined).mid(joinedBefore).toString();
    }
    QTextBoundaryFinder joinedClusters(QTextBoundaryFinder::Grapheme, joined);
    QTextBoundaryFinder apartClusters(QTextBoundaryFinder::Grapheme, apart);
    qsizetype shownAt = 0;
    while (mAt < end) {
      const Character c = Read(mAt, end);
      // An ampersand of no reference is spelled out: with a tag left out
      // after it, it would begin one. It weighs what is written.
      const bool spelledOut = shown && c.code == '&' && c.length == 1;
      const qsizetype written = spelledOut ? kSpelledAmpersand.size() : c.length;
      const qsizetype weight =
          (written + (StartsItem(c.code) ? HTMLViewerTQR::kTagWeight : 0)) * Level();
      if (!Spend(written, weight)) return false;
      // A style sheet's text is not laid out: no break opportunity there.
      if (shown) {
        const bool starts = StartsAt(joinedClusters, joinedBefore + shownAt);
        const bool startsApart = mAmbiguous && StartsAt(apartClusters, apartBefore + shownAt);
        TakeIn(QStringView(c.shown, c.shownLength), c.Regional(), starts, startsApart,
               mOut.html.size());
        shownAt += c.shownLength;
        if (IsBreak(c.code)) {
          mUnbroken = 0;
        } else if (++mUnbroken > HTMLViewerTQR::kUnbrokenRunLimit) {
          mOut.html.insert(mClusterStart, kZeroWidthSpace);
          mOut.breaks.append(mClusterStart);
          ++mClusterStart;
          mUnbroken = mClusterLength;
        }
      }
      if (spelledOut)
        mOut.html += kSpelledAmpersand;
      else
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

  // Takes in a character laid out, written at `at`: whether a cluster
  // begins with it read on from the shown text before (`starts`) and from
  // the last tag that may have begun a block (`startsApart`). A break may go
  // where both readings begin one; once they agree they read alike. Flags
  // pair their indicators from the first of a row, which the framework's
  // reading loses after a pictograph.
  void TakeIn(QStringView units, bool regional, bool starts, bool startsApart, qsizetype at) {
    if (regional && mRegional > 0) starts = mRegional % 2 == 0;
    if (regional && mRegionalApart > 0) startsApart = mRegionalApart % 2 == 0;
    mRegional = regional ? mRegional + 1 : 0;
    mRegionalApart = regional ? mRegionalApart + 1 : 0;
    bool begins = starts && (!mAmbiguous || startsApart);
    if (mAmbiguous) {
      Extend(mAlone, units, startsApart);
      if (begins) mAmbiguous = false;
    }
    Extend(mCluster, units, starts);
    // A cluster too long to show as one breaks anyway, where one reading
    // would if the two disagree: the framework mostly runs a block on past
    // the tags it may end one at.
    if (!begins && mClusterLength >= HTMLViewerTQR::kClusterLimit)
      begins = !mAmbiguous || starts || mClusterLength >= 2 * HTMLViewerTQR::kClusterLimit;
    if (begins) {
      mClusterStart = at;
      mClusterLength = 0;
    }
    ++mClusterLength;
  }

  static bool StartsAt(QTextBoundaryFinder& clusters, qsizetype at) {
    clusters.setPosition(at);
    return clusters.isAtBoundary();
  }

  // A cluster's text as far as the rules that read back need it.
  static void Extend(QString& cluster, QStringView units, bool begins) {
    if (begins) cluster.clear();
    cluster.append(units);
    constexpr qsizetype kKept = 4 * HTMLViewerTQR::kClusterLimit;
    if (cluster.size() <= 2 * kKept) return;
    qsizetype drop = cluster.size() - kKept;
    if (cluster.at(drop).isLowSurrogate()) ++drop;
    cluster.remove(0, drop);
  }

  // A character laid out that a tag stands for.
  void TakeInTagged(QChar unit, qsizetype at) {
    if (mRaw > 0) return;
    const auto begins = [unit](const QString& before) {
      QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, before + unit);
      return StartsAt(clusters, before.size());
    };
    TakeIn(QStringView(&unit, 1), false, begins(mCluster), mAmbiguous && begins(mAlone), at);
  }

  // A line break ends a cluster, whatever came before it.
  void TakeInLineBreak() {
    if (mRaw > 0) return;
    mCluster.clear();
    mAlone.clear();
    mAmbiguous = false;
    mRegional = 0;
    mClusterStart = mOut.html.size();
    mClusterLength = 0;
  }

  // A tag the framework begins or ends a block at, or may: the cluster
  // before may or may not run on past one of the latter.
  void TakeInBlockTag(const QString& name, bool closing) {
    if (mRaw > 0) return;
    const BlockEdge edge = EdgeAt(name, closing);
    if (edge == BlockEdge::None) return;
    if (edge == BlockEdge::Always) {
      TakeInLineBreak();
      return;
    }
    mAmbiguous = true;
    mAlone.clear();
    mRegionalApart = 0;
  }

  // The length of the character reference at `at` as the framework reads
  // one, or 1 when it is none: a break never goes inside one.
  qsizetype ReferenceLength(qsizetype at, qsizetype end) const {
    for (qsizetype next = at + 1; next < end && next - at <= 9; ++next) {
      const QChar c = mIn.at(next);
      if (c == QLatin1Char(';')) return next > at + 1 ? next - at + 1 : 1;
      if (c.isSpace()) return 1;
    }
    return 1;
  }

  static bool IsBreak(char32_t code) {
    return code == kZeroWidthSpace.unicode() ||
           (QChar::isSpace(code) && code != 0xA0 && code != 0x2007 && code != 0x202F);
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

  HTMLViewerTQR::ShownPage Cut() {
    // The note is the page's last line, in the colours of its body.
    const qsizetype body = Innermost(QLatin1String("body"));
    CloseTo(body >= 0 && body + 3 <= HTMLViewerTQR::kNestingLimit ? body + 1 : 0);
    mOut.html += kCutNote;
    CloseTo(0);
    mOut.cut = true;
    return std::move(mOut);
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
    const qsizetype at = mOut.html.size();
    mOut.html += QLatin1Char('<') + name + attributes + QLatin1String(empty ? "/>" : ">");
    if (name == QLatin1String("img"))
      TakeInTagged(QChar::ObjectReplacementCharacter, at);
    else if (name == QLatin1String("br"))
      TakeInLineBreak();
    else
      TakeInBlockTag(name, false);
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
      TakeInBlockTag(name, true);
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
      QString written = value;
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

  // A picture with a source it may show; any other is left out.
  bool Admit(const Tag& tag) {
    for (const auto& [name, value] : tag.attributes) {
      if (name != QLatin1String("src")) continue;
      const QString source = DecodedValue(value).trimmed();
      if (IsShownPictureSource(source)) return true;
      if (!mOut.refused.contains(source)) mOut.refused.append(source);
      return false;
    }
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
      else if (!tag.closing && name == QLatin1String("tr")) {
        mOut.html += QLatin1String("<br/>");
        TakeInLineBreak();
      } else if (!tag.closing && (name == QLatin1String("td") || name == QLatin1String("th"))) {
        // The framework drops a space between tags, or keeps it.
        TakeInBlockTag(QStringLiteral("table"), false);
        mAlone = QLatin1Char(' ');
        mOut.html += QLatin1Char(' ');
      }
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
  // Characters written since the last break opportunity, and the kind of
  // the current run of one script or direction.
  qsizetype mUnbroken = 0;
  // The grapheme cluster laid out last: its text, read on from all shown
  // before and, while mAmbiguous, from the last tag that may have begun a
  // block; where in html it begins, and its characters.
  QString mCluster;
  QString mAlone;
  bool mAmbiguous = false;
  qsizetype mClusterStart = 0;
  qsizetype mClusterLength = 0;
  // The regional indicators in a row just before, in either reading.
  qsizetype mRegional = 0;
  qsizetype mRegionalApart = 0;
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
  setDocument(new ViewerDocument(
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
  if (auto* own = dynamic_cast<ViewerDocument*>(document())) own->Detach();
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
  mShownHtml.clear();
  mShownBreaks.clear();
  QTextBrowser::doSetSource(name, type);
  mTriedText.reset();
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
  mShownBreaks = std::move(shown.breaks);
  mShownHtml = shown.html;
  return mShownHtml;
}

QVariant HTMLViewerTQR::loadResource(int type, const QUrl& name) {
  const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource;
  if (page && !mPage.isEmpty() && name.adjusted(QUrl::RemoveFragment) == mPage) {
    if (type != QTextDocument::HtmlResource && mPage != mTemporaryPage)
      return QTextBrowser::loadResource(type, name);
    // Shown up to the bounds; the text its trial measured, not read anew.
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

QMimeData* HTMLViewerTQR::createMimeDataFromSelection() const {
  // The zero-width spaces the viewer gave long words show nothing: what is
  // copied is the text as it reads, with the page's own.
  const QTextCursor cursor = textCursor();
  auto* data = new QMimeData();
  if (mShownBreaks.isEmpty()) {
    data->setText(cursor.selection().toPlainText());
    data->setHtml(cursor.selection().toHtml());
  } else if (const std::optional<QTextDocumentFragment> selection =
                 SelectionWithoutBreaks(cursor.selectionStart(), cursor.selectionEnd())) {
    data->setText(selection->toPlainText());
    data->setHtml(selection->toHtml());
  } else {
    data->setText(cursor.selection().toPlainText().remove(kZeroWidthSpace));
    data->setHtml(cursor.selection().toHtml().remove(kZeroWidthSpace));
  }
  return data;
}

std::optional<QTextDocumentFragment> HTMLViewerTQR::SelectionWithoutBreaks(qsizetype start,
                                                                           qsizetype end) const {
  // The page read again with its added breaks marked: the copy reads place
  // by place as the page shown, but where the page shows an added break.
  QString marked = mShownHtml;
  for (qsizetype at : mShownBreaks) marked[at] = kBreakMark;
  const QTextDocument* shown = document();
  ViewerDocument copy(nullptr, [shown](int type, const QUrl& name) {
    return type == QTextDocument::StyleSheetResource ? shown->resource(type, name) : QVariant();
  });
  copy.setDefaultFont(shown->defaultFont());
  copy.setDefaultStyleSheet(shown->defaultStyleSheet());
  copy.setBaseUrl(shown->baseUrl());
  copy.setHtml(marked);
  const QString shownText = shown->toRawText();
  const QString copiedText = copy.toRawText();
  if (shownText.size() != copiedText.size()) return std::nullopt;
  QList<qsizetype> added;
  for (qsizetype at = 0; at < shownText.size(); ++at) {
    if (copiedText.at(at) == shownText.at(at)) continue;
    if (copiedText.at(at) != kBreakMark || shownText.at(at) != kZeroWidthSpace) return std::nullopt;
    if (at >= start && at < end) added.append(at);
  }
  QTextCursor cursor(&copy);
  for (qsizetype i = added.size() - 1; i >= 0; --i) {
    cursor.setPosition(int(added.at(i)));
    cursor.deleteChar();
  }
  cursor.setPosition(int(start));
  cursor.setPosition(int(end - added.size()), QTextCursor::KeepAnchor);
  return cursor.selection();
}

void HTMLViewerTQR::OpenLink(const QUrl& url) {
  if (url.scheme() == QLatin1String("https")) CoreBasicUI::OpenURLOrOfferCopy(url.toString());
}
