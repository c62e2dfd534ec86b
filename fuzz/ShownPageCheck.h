#pragma once
// What the viewer's rewriting promises of any page: the framework is given
// elements nested no deeper than the bounds, every element closed, and
// pictures named only by their place among the page's embedded or own ones;
// a page cut ends on a whole cluster, and showing one opens no file it
// names; and what its trial promises: it ends soon, and what it lets show
// lays out and paints within the budget.
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QUrl>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "io/SealedTextDocument.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/PageLayoutTrial.h"

// Files that a page's relative names find, in a folder whose every opening
// is watched: showing a page opens none of them, nor any other file.
class Canaries {
 public:
  static Canaries& Get() {
    static Canaries canaries;
    return canaries;
  }
  // Where a page's relative names lead: the base of the documents that are
  // given one, and while it lives, the working folder, where those of any
  // other document lead.
  QUrl Base() const { return QUrl::fromLocalFile(mFolder.path() + QLatin1Char('/')); }
  class Inside {
   public:
    explicit Inside(const Canaries& canaries) : mBack(QDir::currentPath()) {
      QDir::setCurrent(canaries.mFolder.path());
    }
    ~Inside() { QDir::setCurrent(mBack); }

   private:
    const QString mBack;
  };
  // Whether any file of the folder, or the folder, was opened since the
  // last call.
  bool Opened() {
    bool opened = false;
    alignas(inotify_event) char events[4096];
    while (read(mWatch, events, sizeof events) > 0) opened = true;
    return opened;
  }

 private:
  Canaries() : mWatch(inotify_init1(IN_NONBLOCK)) {
    QStringList names{QStringLiteral("sheet.css"), QStringLiteral("picture.png")};
    for (char letter = 'a'; letter <= 'z'; ++letter) names << QString(QLatin1Char(letter));
    for (const QString& name : names) {
      QFile canary(mFolder.filePath(name));
      if (canary.open(QIODevice::WriteOnly)) canary.write("p {}");
    }
    inotify_add_watch(mWatch, QFile::encodeName(mFolder.path()).constData(), IN_OPEN);
  }
  ~Canaries() { close(mWatch); }
  QTemporaryDir mFolder;
  int mWatch;
};

// A shown page as the viewer lays it out: read by the framework, cut
// between clusters and given its break opportunities; relative names lead
// to `base`.
struct ShownDocument {
  explicit ShownDocument(const HTMLViewerTQR::ShownPage& shown, const QUrl& base = QUrl()) {
    document.setBaseUrl(base);
    document.setHtml(shown.html);
    breaks = HTMLViewerTQR::PrepareShown(&document,
                                         shown.cut ? std::optional(shown.after) : std::nullopt);
  }
  SealedTextDocument document;
  QList<int> breaks;
};

// The longest run of a document's text without a break opportunity, in
// characters.
inline qsizetype LongestUnbrokenRun(const QTextDocument& document) {
  qsizetype longest = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    qsizetype run = 0;
    for (char32_t c : block.text().toUcs4()) {
      const bool space = QChar::isSpace(c) && c != 0xA0 && c != 0x2007 && c != 0x202F;
      run = c == 0x200B || space ? 0 : run + 1;
      longest = qMax(longest, run);
    }
  }
  return longest;
}

// Indicators make flags in pairs from the first of a row, which the
// framework's reading of clusters loses after a pictograph.
inline qsizetype RegionalBefore(const QString& text, qsizetype at) {
  const auto regional = [&text](qsizetype at) {
    if (at < 0 || at + 1 >= text.size()) return false;
    const char32_t code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    return text.at(at).isHighSurrogate() && code >= 0x1F1E6 && code <= 0x1F1FF;
  };
  if (!regional(at)) return 0;
  qsizetype before = 0;
  while (regional(at - 2 * (before + 1))) ++before;
  return before;
}
inline bool InsideFlag(const QString& text, qsizetype at) {
  return RegionalBefore(text, at) % 2 == 1;
}
inline bool OutsideFlag(const QString& text, qsizetype at) {
  const qsizetype before = RegionalBefore(text, at);
  return before > 0 && before % 2 == 0;
}

// Where `place` of a block's text (which `clusters` reads) falls inside a
// grapheme cluster as the viewer shows them, flags paired from the first of
// a row: the characters of that cluster; 0 where a cluster begins there.
inline qsizetype SplitCluster(QTextBoundaryFinder& clusters, const QString& text, qsizetype place) {
  clusters.setPosition(place);
  if (clusters.isAtBoundary() ? !InsideFlag(text, place) : OutsideFlag(text, place)) return 0;
  const qsizetype begin = clusters.toPreviousBoundary();
  const qsizetype end = clusters.toNextBoundary();
  return QStringView(text).mid(begin, end - begin).toUcs4().size();
}

// What parts a document's text without being shown: white space and the
// ends of blocks and frames.
inline bool Parts(QChar c) { return c.isSpace() || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1; }
inline bool EndsBlock(QChar c) {
  return c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// A page cut at `limit` ends on a whole cluster of the page shown whole:
// where what shows before its note is the whole page's text up to a place
// (white space and the ends of blocks aside), a cluster begins there, or a
// cluster too long to show as one glyph goes on.
inline void CheckCutEndsOnACluster(const QString& page, qsizetype limit, const QUrl& base) {
  const HTMLViewerTQR::ShownPage shown = HTMLViewerTQR::PageAsShown(page, limit);
  const HTMLViewerTQR::ShownPage whole = HTMLViewerTQR::PageAsShown(page);
  if (!shown.cut || whole.cut) return;
  const ShownDocument prepared(shown, base);
  QString cut = prepared.document.toRawText();
  for (qsizetype i = prepared.breaks.size() - 1; i >= 0; --i) cut.remove(prepared.breaks.at(i), 1);
  const qsizetype note =
      cut.lastIndexOf(QLatin1String("The rest of this page is too long to be shown here."));
  FuzzCheck(note >= 0, "A cut page has no note that says so");
  cut.truncate(note);
  SealedTextDocument read;
  read.setBaseUrl(base);
  read.setHtml(whole.html);
  const QString text = read.toRawText();
  qsizetype at = 0;
  for (const QChar c : cut) {
    if (Parts(c)) continue;
    while (at < text.size() && Parts(text.at(at))) ++at;
    // Read otherwise where a style sheet is cut off: nothing to judge.
    if (at == text.size() || text.at(at) != c) return;
    ++at;
  }
  qsizetype begin = at;
  while (begin > 0 && !EndsBlock(text.at(begin - 1))) --begin;
  qsizetype end = at;
  while (end < text.size() && !EndsBlock(text.at(end))) ++end;
  const QString block = text.mid(begin, end - begin);
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, block);
  const qsizetype split = SplitCluster(clusters, block, at - begin);
  FuzzCheck(split == 0 || split > HTMLViewerTQR::kClusterLimit / 2,
            QStringLiteral("A cut page ends inside a cluster of %1 characters: ").arg(split) +
                block.mid(at - begin - 8, 16));
}

// The shown text holds only characters: no NUL and no half of a surrogate
// pair, which the framework would make of references HTML reads as the
// replacement character (the page itself, read from UTF-8, holds none).
inline void CheckCharacters(const QString& text) {
  for (qsizetype at = 0; at < text.size(); ++at) {
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
      ++at;
      continue;
    }
    if (c.isNull() || c.isSurrogate())
      FuzzCheck(
          false,
          QStringLiteral("The shown text holds U+%1: ").arg(c.unicode(), 4, 16, QLatin1Char('0')) +
              text.mid(at - 20, 40));
  }
}

inline void CheckShownPage(const QString& page) {
  Canaries& canaries = Canaries::Get();
  const Canaries::Inside inside(canaries);
  const HTMLViewerTQR::ShownPage shown = HTMLViewerTQR::PageAsShown(page);
  for (const QString& source : shown.pictures)
    FuzzCheck(source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) ||
                  source.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive) ||
                  source.startsWith(QLatin1String(":/")),
              "A page names a picture outside itself and the program: " + source.left(80));
  const QString& html = shown.html;
  QStringList open;
  int tables = 0;
  for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0;
       at = html.indexOf(QLatin1Char('<'), at + 1)) {
    const qsizetype end = html.indexOf(QLatin1Char('>'), at);
    FuzzCheck(end > at, "A tag of the shown page is never closed");
    const QString tag = html.mid(at + 1, end - at - 1);
    if (tag.startsWith(QLatin1Char('/'))) {
      FuzzCheck(!open.isEmpty() && open.last() == tag.mid(1), "An end tag closes no open element");
      if (open.takeLast() == QLatin1String("table")) --tables;
      continue;
    }
    const QString name = tag.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('/'));
    if (name == QLatin1String("img")) {
      // Values are written in double quotes, which they never hold.
      static const QRegularExpression kAttribute(QStringLiteral(" ([^ =\"]+)=\"([^\"]*)\""));
      int sources = 0;
      for (const QRegularExpressionMatch& attribute : kAttribute.globalMatch(tag)) {
        if (attribute.captured(1) != QLatin1String("src")) continue;
        ++sources;
        FuzzCheck(attribute.captured(2).startsWith(QLatin1String(":/html-viewer-picture/")),
                  "A picture keeps a name of the page's own: " + tag.left(80));
      }
      FuzzCheck(sources <= 1, "A picture has more than one source: " + tag.left(80));
    }
    if (tag.endsWith(QLatin1Char('/'))) continue;
    open.append(name);
    if (name == QLatin1String("table")) ++tables;
    FuzzCheck(open.size() <= HTMLViewerTQR::kNestingLimit, "The shown page nests too deep");
    FuzzCheck(tables <= HTMLViewerTQR::kTableNestingLimit, "The shown page nests tables too deep");
  }
  FuzzCheck(open.isEmpty(), "The shown page leaves elements open");
  const ShownDocument read(shown, canaries.Base());
  FuzzCheck(LongestUnbrokenRun(read.document) <= HTMLViewerTQR::kUnbrokenRunLimit,
            "The shown page has a run of text without a break opportunity");
  CheckCharacters(read.document.toRawText());
  // So do the tips of its text, which show its elements' titles.
  for (QTextBlock block = read.document.begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator part = block.begin(); !part.atEnd(); ++part)
      CheckCharacters(part.fragment().charFormat().toolTip());
  CheckCutEndsOnACluster(page, qMax<qsizetype>(page.size() / 3, 1), canaries.Base());
  // Laid out and drawn as far as a trial's first parts go, which asks for
  // its pictures.
  ShownDocument first(HTMLViewerTQR::PageAsShown(page, 4 * PageLayoutTrial::kFirstPart),
                      canaries.Base());
  first.document.setTextWidth(400);
  first.document.size();
  QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  first.document.drawContents(&painter, QRectF(0, 0, 400, 300));
  painter.end();
  FuzzCheck(!canaries.Opened(), "Showing a page opened a file it names");
}

// The break opportunities the viewer adds take nothing from the page's text
// but the cluster a cut goes through, stand where they are said to, and
// never split a grapheme cluster the framework would show whole: each is
// where a cluster begins, or inside one too long to show as one glyph.
inline void CheckPageBreaks(const HTMLViewerTQR::ShownPage& shown) {
  const ShownDocument prepared(shown);
  if (prepared.breaks.isEmpty()) return;
  const QString raw = prepared.document.toRawText();
  QString sent;
  qsizetype last = -1;
  for (int at : prepared.breaks) {
    FuzzCheck(at > last && at < raw.size() && raw.at(at) == QChar(0x200B),
              "An added break is not where the page says");
    sent += QStringView(raw).mid(last + 1, at - last - 1);
    last = at;
  }
  sent += QStringView(raw).mid(last + 1);
  SealedTextDocument plain;
  plain.setHtml(shown.html);
  const QString read = plain.toRawText();
  // A cut may leave out one cluster before its note.
  qsizetype same = 0;
  while (same < sent.size() && same < read.size() && sent.at(same) == read.at(same)) ++same;
  const qsizetype left = read.size() - sent.size();
  FuzzCheck(sent == read || (shown.cut && left > 0 && left <= 2 * HTMLViewerTQR::kClusterLimit &&
                             QStringView(read).mid(same + left) == QStringView(sent).mid(same)),
            "Added breaks change the page's text: " + read.left(80));
  // Each block's text as sent, and where the breaks fell in it.
  QStringList blocks(1);
  QList<QList<qsizetype>> marks(1);
  for (qsizetype at = 0, next = 0; at < raw.size(); ++at) {
    const QChar c = raw.at(at);
    if (next < prepared.breaks.size() && prepared.breaks.at(next) == at) {
      marks.last().append(blocks.last().size());
      ++next;
    } else if (c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1) {
      blocks.append(QString());
      marks.append(QList<qsizetype>());
    } else {
      blocks.last() += c;
    }
  }
  for (qsizetype block = 0; block < blocks.size(); ++block) {
    const QString& text = blocks.at(block);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype place : marks.at(block)) {
      const qsizetype split = SplitCluster(clusters, text, place);
      FuzzCheck(split == 0 || split > HTMLViewerTQR::kClusterLimit / 2,
                QStringLiteral("An added break splits a cluster of %1 characters: ").arg(split) +
                    text.mid(place - 8, 16));
    }
  }
}

// The page tried as a notice window shows it. The trial's work is bounded by
// its parts that fit, which together cost about twice the budget, and the
// first that does not, which stops once past the budget but for the step
// that passed it; what the trial let show costs no more than the budget when
// measured again, but for the noise of measuring.
inline void CheckLayoutCost(const QString& page) {
  using PageLayoutTrial::Cost;
  PageLayoutTrial::Setting setting;
  setting.font = QGuiApplication::font().toString();
  setting.option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setting.narrowest = 580;
  setting.largest = QSize(1000, 700);
  const Cost budget = HTMLViewerTQR::kLayoutBudget;
  const std::atomic<bool> cancelled = false;
  const Cost start = PageLayoutTrial::ThreadTime();
  const PageLayoutTrial::Outcome outcome =
      PageLayoutTrial::Run(page, budget, cancelled, [&](const QString& part) {
        return PageLayoutTrial::Measure(part, setting, budget, cancelled);
      });
  const Cost spent = PageLayoutTrial::ThreadTime() - start;
  FuzzCheck(spent <= 20 * budget,
            QStringLiteral("The trial of a page took %1 ms").arg(spent.count() / 1'000'000));
  if (outcome.limit == 0) return;
  const QString shown = HTMLViewerTQR::PageAsShown(page, outcome.limit).html;
  const Cost again = PageLayoutTrial::Measure(shown, setting, 3 * budget, cancelled);
  FuzzCheck(again <= 2 * budget,
            QStringLiteral("What a trial let show costs %1 ms").arg(again.count() / 1'000'000));
}
