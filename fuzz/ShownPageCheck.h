#pragma once
// What the viewer's rewriting promises of any page: the framework is given
// elements nested no deeper than the bounds, every element closed, and
// pictures named only by their place among the page's embedded or own ones;
// and what its trial promises: it ends soon, and what it lets show lays out
// and paints within the budget.
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/PageLayoutTrial.h"

// The longest run of shown text without a break opportunity, a character or
// character reference counting one; the text of style sheets, scripts and
// titles is not shown.
inline qsizetype LongestUnbrokenRun(const QString& html) {
  qsizetype longest = 0;
  qsizetype run = 0;
  int raw = 0;
  for (qsizetype at = 0; at < html.size(); ++at) {
    const QChar c = html.at(at);
    if (c == QLatin1Char('<')) {
      const qsizetype end = html.indexOf(QLatin1Char('>'), at);
      if (end < 0) break;
      const QString tag = html.mid(at + 1, end - at - 1);
      const bool closing = tag.startsWith(QLatin1Char('/'));
      const QString name = tag.mid(closing ? 1 : 0).section(QLatin1Char(' '), 0, 0);
      if (!tag.endsWith(QLatin1Char('/')) &&
          (name == QLatin1String("style") || name == QLatin1String("script") ||
           name == QLatin1String("title")))
        raw += closing ? -1 : 1;
      // A line ends at a paragraph or a line break.
      if (name == QLatin1String("p") || name == QLatin1String("br") || name == QLatin1String("br/"))
        run = 0;
      at = end;
      continue;
    }
    if (raw > 0) continue;
    if (c.unicode() == 0x200B ||
        (c.isSpace() && c.unicode() != 0xA0 && c.unicode() != 0x2007 && c.unicode() != 0x202F)) {
      run = 0;
      continue;
    }
    if (c.isHighSurrogate() && at + 1 < html.size() && html.at(at + 1).isLowSurrogate()) ++at;
    // A character reference, as the framework reads one.
    if (c == QLatin1Char('&')) {
      const qsizetype semicolon = html.indexOf(QLatin1Char(';'), at);
      if (semicolon > at + 1 && semicolon - at <= 9) {
        bool reference = true;
        for (qsizetype i = at + 1; i < semicolon; ++i)
          reference = reference && !html.at(i).isSpace();
        if (reference) at = semicolon;
      }
    }
    longest = qMax(longest, ++run);
  }
  return longest;
}

inline void CheckShownPage(const QString& page) {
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
  FuzzCheck(LongestUnbrokenRun(html) <= HTMLViewerTQR::kUnbrokenRunLimit,
            "The shown page has a run of text without a break opportunity");
}

// The text of a page as the framework lays it out, its blocks apart.
inline QStringList ShownBlocks(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  // Frames begin and end with characters of their own. (A regular
  // expression would not read text with a lone surrogate.)
  QStringList blocks(1);
  for (QChar c : document.toRawText()) {
    if (c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
      blocks.append(QString());
    else
      blocks.last() += c;
  }
  return blocks;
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

// The break opportunities the viewer adds take nothing from the page's text,
// stand where they are said to, and never split a grapheme cluster the
// framework would show whole: the page read with its breaks marked reads,
// but for the marks, as it reads without them, and each mark is where a
// cluster begins or inside one too long to show as one glyph.
inline void CheckPageBreaks(const HTMLViewerTQR::ShownPage& shown) {
  const QChar kBreak(0x200B);
  const QChar kMark(0xFDEF);
  QString marked = shown.html;
  QString plain;
  qsizetype last = -1;
  for (qsizetype at : shown.breaks) {
    FuzzCheck(at > last && at < marked.size() && marked.at(at) == kBreak,
              "An added break is not where the page says");
    plain += QStringView(marked).mid(last + 1, at - last - 1);
    marked[at] = kMark;
    last = at;
  }
  if (shown.breaks.isEmpty()) return;
  plain += QStringView(marked).mid(last + 1);
  const QStringList markedBlocks = ShownBlocks(marked);
  const QStringList plainBlocks = ShownBlocks(plain);
  FuzzCheck(markedBlocks.size() == plainBlocks.size(), "Added breaks change the page's blocks");
  for (qsizetype block = 0; block < markedBlocks.size(); ++block) {
    const QString& text = markedBlocks.at(block);
    QString sent = text;
    sent.remove(kMark);
    FuzzCheck(sent == plainBlocks.at(block),
              "Added breaks change the page's text: " + plainBlocks.at(block).left(80));
    if (sent.size() == text.size()) continue;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, sent);
    qsizetype marks = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
      if (text.at(at) != kMark) continue;
      const qsizetype place = at - marks++;
      clusters.setPosition(place);
      if (clusters.isAtBoundary() ? !InsideFlag(sent, place) : OutsideFlag(sent, place)) continue;
      // The cluster the break falls in, and its characters.
      const qsizetype begin = clusters.toPreviousBoundary();
      const qsizetype end = clusters.toNextBoundary();
      const qsizetype length = QStringView(sent).mid(begin, end - begin).toUcs4().size();
      FuzzCheck(length > HTMLViewerTQR::kClusterLimit / 2,
                QStringLiteral("An added break splits a cluster of %1 characters: ").arg(length) +
                    sent.mid(begin, end - begin).left(40));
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
