#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextTable>
#include <atomic>

#include "../../io/IoTestSupport.h"
#include "ShownPageCheck.h"
#include "io/SealedTextDocument.h"
#include "platform/launcher/AppLauncher.h"
#include "services/LegacyUpdateEngine.h"
#include "support/FileOpens.h"
#include "support/OrdinaryPages.h"
#include "support/ViewerPages.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/ImageResources.h"

namespace {

class HTMLViewerTQRTest : public IoTest {
 protected:
  QStringList Pages() const { return Entries(Path("tmp")); }
  // A trial finds every part holding `word` too costly, and any other free.
  static void CostlyWhere(const QString& word) {
    HTMLViewerTQR::SetLayoutCost(
        [word](const QString& part, const PageLayoutTrial::Setting&, const std::atomic<bool>&) {
          return part.contains(word) ? PageLayoutTrial::Cost(std::chrono::hours(1))
                                     : PageLayoutTrial::Cost();
        });
  }
};

TEST_F(HTMLViewerTQRTest, PagesAreOwnerOnlyFilesDeletedNewestFirst) {
  QStringList pages;
  {
    HTMLViewerTQR viewer;
    const QByteArray first = "<p>caf\xc3\xa9 one</p>";
    viewer.LoadTemporaryPageTQR(QString::fromUtf8(first));
    viewer.LoadTemporaryPageTQR("<p>two</p>");
    ASSERT_TRUE(PageShows(&viewer));
    ASSERT_EQ(viewer.TemporaryPages().size(), 2);
    for (const FolderItem& page : viewer.TemporaryPages()) {
      EXPECT_TRUE(QRegularExpression("^TQRTemp-[a-z0-9]{20}\\.html$").match(page.Name()).hasMatch())
          << page.Name().toStdString();
      EXPECT_EQ(Mode(page.NativePath()), 0600);
      pages << page.NativePath();
    }
    EXPECT_EQ(Read(pages[0]), first);  // UTF-8, no byte-order mark
    EXPECT_TRUE(viewer.toPlainText().contains("two"));
    // The newest page cannot be removed: the older one still goes, after it.
    QFile::remove(pages[1]);
    QDir().mkpath(pages[1] + "/inside");
  }
  EXPECT_FALSE(QFile::exists(pages[0]));
  EXPECT_EQ(DebugLines(), QStringList{"Failed to delete temporary HTML file at: " + pages[1]});
  EXPECT_TRUE(Box->Shown().isEmpty());
}

TEST_F(HTMLViewerTQRTest, AViewerWithoutPagesAndAPageGoneMeanwhileLogNothing) {
  { HTMLViewerTQR untouched; }
  {
    HTMLViewerTQR viewer;
    viewer.LoadTemporaryPageTQR("<p>x</p>");
    QFile::remove(viewer.TemporaryPages().at(0).NativePath());
  }
  EXPECT_TRUE(DebugLines().isEmpty());
  EXPECT_TRUE(Pages().isEmpty());
}

TEST_F(HTMLViewerTQRTest, AMissingTemporaryFolderShowsTheMessage) {
  Folders->temporary = Path("nowhere");
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR("<p>x</p>");
  EXPECT_EQ(Box->Shown(),
            QStringList{"Could not load temporary HTML page because a temporary item could not be "
                        "allocated on the startup disk.\n\nPlease ensure you have permission to "
                        "write to this disk."});
  EXPECT_TRUE(viewer.TemporaryPages().isEmpty());
}

TEST_F(HTMLViewerTQRTest, NoRemoteOrScriptedContentIsFetchedOrFollowed) {
  auto launcher = std::make_unique<SimulatedAppLauncher>();
  SimulatedAppLauncher* opened = launcher.get();
  Platform::SetAppLauncher(std::move(launcher));
  Write(Path("work/local.png"), QByteArray("not really"));
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR("<script>alert(1)</script><img src='http://example.com/x.png'>");
  ASSERT_TRUE(PageShows(&viewer));
  // Pictures are never nothing, which the framework would read as a file name.
  for (const QUrl& picture : {QUrl("http://example.com/x.png"), QUrl("https://example.com/x.png"),
                              QUrl::fromLocalFile(Path("work/local.png"))})
    EXPECT_EQ(viewer.loadResource(QTextDocument::ImageResource, picture).value<QPixmap>().size(),
              QSize(1, 1));
  for (const char* link : {"http://example.com", "file:///etc/passwd", "javascript:alert(1)",
                           "https://example.com/notes"})
    emit viewer.anchorClicked(QUrl(link));
  EXPECT_EQ(opened->calls, QStringList{"OpenURL https://example.com/notes"});
  EXPECT_FALSE(viewer.toPlainText().contains("alert"));
  Platform::SetAppLauncher(std::make_unique<SimulatedAppLauncher>());
}

// A PNG of one colour as a data: address; grey pictures stay small however
// many pixels they have.
QString Picture(QSize size, QColor colour, QImage::Format format = QImage::Format_Grayscale8) {
  QImage image(size, format);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

QString RedPixel() { return Picture({1, 1}, Qt::red, QImage::Format_RGB32); }

TEST_F(HTMLViewerTQRTest, PicturesComeOnlyFromThePageOrTheProgramAndEachRefusalIsLoggedOnce) {
  Write(Path("tmp/near.png"), QByteArray("not really"));
  ImageResources::Image("picAppIcon");  // registers the program's resources
  const QString refused =
      "HTML viewer: refused to load %1: only what the page embeds or the "
      "program holds is shown.";
  const QString malformed =
      "HTML viewer: refused to load %1: embedded data is shown up to 2 MB "
      "and only when well formed.";
  // Relative names are resolved against the page, which lies in the
  // temporary folder.
  const struct {
    QString source;
    QString logged;  // empty: shown
  } rows[] = {
      {"/dev/zero", refused.arg("file:///dev/zero")},
      {"/etc/passwd", refused.arg("file:///etc/passwd")},
      {"near.png", refused.arg(QUrl::fromLocalFile(Path("tmp/near.png")).toString())},
      {"file:///etc/passwd", refused.arg("file:///etc/passwd")},
      {"http://example.com/a.png", refused.arg("http://example.com/a.png")},
      {"data:image/png;base64,@@@", malformed.arg("data:image/png;base64,@@@")},
      {RedPixel(), ""},
      {"qrc:/images/picAppIcon.png", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source.toStdString());
    GlobalMethods::ClearDebugLog();
    HTMLViewerTQR viewer;
    viewer.resize(400, 300);
    viewer.LoadTemporaryPageTQR("<p>Picture:</p><img src=\"" + row.source + "\">" + "<img src=\"" +
                                row.source + "\">");
    ASSERT_TRUE(PageShows(&viewer));
    // Laying the page out and drawing it asks for its pictures, again and again.
    viewer.document()->documentLayout()->documentSize();
    viewer.grab();
    viewer.grab();
    EXPECT_EQ(DebugLines(), row.logged.isEmpty() ? QStringList() : QStringList{row.logged});
    // A refused picture is a blank pixel.
    const QImage loaded = viewer.loadResource(QTextDocument::ImageResource, QUrl(row.source))
                              .value<QPixmap>()
                              .toImage();
    EXPECT_EQ(loaded.size() == QSize(1, 1) && loaded.pixelColor(0, 0).alpha() == 0,
              !row.logged.isEmpty());
  }
  // A 50 MB picture is never decoded, and its log line quotes only its start.
  GlobalMethods::ClearDebugLog();
  const QString huge = "data:image/png;base64," + QString(50 * 1024 * 1024, 'A');
  HTMLViewerTQR viewer;
  EXPECT_EQ(viewer.loadResource(QTextDocument::ImageResource, QUrl(huge)).value<QPixmap>().size(),
            QSize(1, 1));
  EXPECT_EQ(DebugLines(), QStringList{malformed.arg(huge.left(120) + "... (52428822 characters)")});
  // The program's own picture, as it is stored.
  EXPECT_EQ(viewer.loadResource(QTextDocument::ImageResource, QUrl("qrc:/images/picAppIcon.png"))
                .value<QPixmap>()
                .size(),
            QImage(":/images/picAppIcon.png").size());
}

TEST_F(HTMLViewerTQRTest, EmbeddedDataIsDecodedUpToItsLimit) {
  const QByteArray limit(HTMLViewerTQR::kEmbeddedLimit, 'z');
  const struct {
    QString url;
    std::optional<QByteArray> data;
  } rows[] = {
      {"data:text/plain,caf%C3%A9", QByteArray("caf\xc3\xa9")},
      {"data:;base64,aGVs bG8=", QByteArray("hello")},
      {"data:image/png;BASE64,aGVsbG8=", QByteArray("hello")},
      {"data:image/png;base64," + QString::fromLatin1(limit.toBase64()), limit},
      {"data:image/png;base64," + QString::fromLatin1((limit + "z").toBase64()), std::nullopt},
      {"data:text/plain," + QString(limit.size() + 1, 'z'), std::nullopt},
      {"data:text/plain", std::nullopt},
      {"https://example.com/a.png", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(HTMLViewerTQR::EmbeddedData(QUrl(row.url)), row.data)
        << row.url.left(60).toStdString();
}

TEST_F(HTMLViewerTQRTest, APageIsShownUpToItsBound) {
  QString rows;
  while (rows.size() < 10 * 1024 * 1024) rows += "<tr><td>Fixed</td><td>A faster menu.</td></tr>";
  const QString note = "<p><i>The rest of this page is too long to be shown here.</i></p>";
  const QString table = "<table>" + rows + "</table>";
  const QString unclosed = "<p title='" + QString(10 * 1024 * 1024, 'q') + ">x</p>";
  // NULs are shown as nothing, and bounded as any text.
  for (const QString& large :
       {table, unclosed, QString(200'000, 'w'), QString(200'000, QChar(0))}) {
    const QString shown = HTMLViewerTQR::PageAsShown(large).html;
    EXPECT_TRUE(shown.endsWith(note)) << shown.right(80).toStdString();
    EXPECT_LT(shown.size(), 200'000);
  }
  // The viewer shows a long page's beginning and says the rest is left out.
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR(table);
  ASSERT_TRUE(PageShows(&viewer));
  const QString text = viewer.toPlainText();
  EXPECT_TRUE(text.contains("Fixed\nA faster menu.")) << text.left(40).toStdString();
  EXPECT_TRUE(text.contains("The rest of this page is too long to be shown here."));
  EXPECT_LT(text.size(), 100'000);
  // The file keeps the whole page.
  EXPECT_EQ(Read(viewer.TemporaryPages().at(0).NativePath()).size(), table.toUtf8().size());
}

TEST_F(HTMLViewerTQRTest, APageIsWrittenAnewWithItsStructureBounded) {
  const QString picture = RedPixel();
  const QString b30 = QString("<b>").repeated(30);
  const QString b24 = QString("<b>").repeated(24), unb24 = QString("</b>").repeated(24);
  const struct {
    QString page;
    QString shown;
  } rows[] = {
      {"<p>Short</p>", "<p>Short</p>"},
      {"<p>a<p>b<p><b>c", "<p>a</p><p>b</p><p><b>c</b></p>"},
      {"<ul><li>a<li>b<ul><li>c</ul><li>d</ul>",
       "<ul><li>a</li><li>b<ul><li>c</li></ul></li><li>d</li></ul>"},
      {"<td>lone cell<tr>row", "<table><tr><td>lone cell</td></tr><tr>row</tr></table>"},
      {"<TABLE><tbody><TR><Td>x</td><td>y</table>", "<table><tr><td>x</td><td>y</td></tr></table>"},
      // Tables deeper than three keep their text, a row to a line.
      {"<table><tr><td><table><tr><td><table><tr><td><table><tr><td>a<td>b<tr><td>c</table>"
       "</table></table></table>",
       "<table><tr><td><table><tr><td><table><tr><td><br/> a b<br/> c</td></tr></table></td>"
       "</tr></table></td></tr></table>"},
      {b30 + "x", b24 + "x" + unb24},
      {"a<!-- <table> -->b<!DOCTYPE html><?xml x?>c", "abc"},
      {"<p title='say \"hi\"' =x data-x>t</p>",
       "<p title=\"say &quot;hi&quot;\" x=\"\" data-x=\"\">t</p>"},
      {"x</b></table>y<br>", "xy<br/>"},
      // An ampersand is no reference with the tag after it left out.
      {"a &<>amp; &amp; b", "a &amp;amp; &amp; b"},
      {"<style>a<b>b</b></style>c", "<style>ab</style>c"},
      {"<img src=\"" + picture + "\" width=3><img src='" + picture + "'>",
       "<img src=\":/html-viewer-picture/0\" width=\"3\"/><img src=\":/html-viewer-picture/0\"/>"},
      {"<img src=\"/etc/passwd\"><img src='&#47;dev/zero'><img><img src='qrc:/a.png'>",
       "<img src=\":/html-viewer-picture/0\"/>"},
      // References to no character (nothing, half of a surrogate pair, past
      // Unicode, as the framework reads numbers) read as the replacement
      // character, in text and values; a NUL is left out of text, as HTML
      // ignores it there, and replaced in values.
      {"a&#0;b&#x0;c&#XD800;d&#55296;e&#x110000;f&#x0x0;g&#x10FFFF;h&#00000000;i" +
           QString(QChar(0)) + "j<p title='&#0;" + QString(QChar(0)) + "&#xDFFF;'>t</p>",
       "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg&#x10FFFF;h&amp;#00000000;ij"
       "<p title=\"\uFFFD\uFFFD\uFFFD\">t</p>"},
      // What is no reference in HTML reads as text, though the framework
      // would read a number with a sign, and read on after an ampersand it
      // cannot resolve, into a reference or a NUL.
      {"a&#+0;b&e='&#0;c&zw" + QString(QChar(0)) + "j;<i title='&#+0;&e&#x0;'>",
       "a&amp;#+0;b&amp;e='\uFFFDc&amp;zwj;<i title=\"&amp;#+0;&amp;e\uFFFD\"></i>"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(HTMLViewerTQR::PageAsShown(row.page).html, row.shown) << row.page.toStdString();
  const HTMLViewerTQR::ShownPage named = HTMLViewerTQR::PageAsShown(
      "<img src=\"/etc/passwd\"><img src='&#47;dev/zero'><img "
      "src='qrc:/a.png'><img src=\"" +
      picture + "\">");
  EXPECT_EQ(named.pictures, QStringList({"qrc:/a.png", picture}));
  EXPECT_EQ(named.refused, QStringList({"/etc/passwd", "/dev/zero"}));
}

TEST_F(HTMLViewerTQRTest, OfAnAttributeNamedTwiceOnlyTheFirstIsWritten) {
  const QString picture = RedPixel();
  const struct {
    QString page;
    QString shown;
    QStringList pictures;
    QStringList refused;
  } rows[] = {
      {"<img src=\"" + picture + "\" src=\"/dev/zero\">",
       "<img src=\":/html-viewer-picture/0\"/>",
       {picture},
       {}},
      {"<img src='/dev/zero' SRC=\"" + picture + "\">", "", {}, {"/dev/zero"}},
      {"<img src=\"" + picture + "\" width=3 Src='&#47;etc/passwd' width=400 src=zero.png>",
       "<img src=\":/html-viewer-picture/0\" width=\"3\"/>",
       {picture},
       {}},
      {"<p title=a title=b TITLE=c>t</p>", "<p title=\"a\">t</p>", {}, {}},
      {"<a href='https://example.com/' href='file:///etc/passwd'>x</a>",
       "<a href=\"https://example.com/\">x</a>",
       {},
       {}},
  };
  for (const auto& row : rows) {
    const HTMLViewerTQR::ShownPage shown = HTMLViewerTQR::PageAsShown(row.page);
    EXPECT_EQ(shown.html, row.shown) << row.page.left(60).toStdString();
    EXPECT_EQ(shown.pictures, row.pictures) << row.page.left(60).toStdString();
    EXPECT_EQ(shown.refused, row.refused) << row.page.left(60).toStdString();
  }
}

// The page's text as the viewer lays it out, without the breaks it was given.
QString ShownText(const QString& html) {
  SealedTextDocument document;
  document.setHtml(html);
  return document.toPlainText().remove(QChar(0x200B));
}

TEST_F(HTMLViewerTQRTest, LongWordsOfMixedWritingGetBreakOpportunitiesAndWeighAsTheirRuns) {
  const qsizetype limit = HTMLViewerTQR::kUnbrokenRunLimit;
  const QString mixed = QString::fromUtf8("\u05d0a").repeated(50'000);
  // Well inside the bound by its characters alone.
  const QString shorter = QString::fromUtf8("\u05d0a").repeated(20'000);
  const QString note = "<p><i>The rest of this page is too long to be shown here.</i></p>";
  const struct {
    QString page;
    bool cut;
  } hostile[] = {
      {"<p>" + mixed, true},
      {"<p>" + shorter, true},
      {CoreWhiteLabel::ReleaseNotesPage("<div class='releasenotes'>" + shorter + "</div>"), true},
      {"<p>" + QString::fromUtf8("a\u0431").repeated(20'000), true},
      {"<p>" + QString::fromUtf8("\u05d01").repeated(20'000), true},
      {QString("<b>a</b>b").repeated(5'000), true},
      {"<table><tr><td>" + QString::fromUtf8("\u0627z").repeated(5'000) + "</table>", true},
      {QString(200'000, 'w'), true},
      {"<p>" + QString("ab").repeated(45'000), false},
      {"<p>" + QString("x&amp;&#1488;&lt;").repeated(1'000), false},
      // A style sheet's spaces are no break opportunities of the text around it.
      {QString(79, 'a') + "<style>p {}</style>" + QString(79, 'a'), false},
      {QString::fromUtf8("\U0001F600").repeated(1'000) + "<pre>" + QString(1'000, 'p'), false},
      // Clusters too long to show as one glyph break all the same.
      {"<p>a" + QString(1'000, QChar(0x0301)), false},
      {"<p>" + QString::fromUtf8("\U0001F468\u200D").repeated(1'000), false},
  };
  for (const auto& row : hostile) {
    SCOPED_TRACE(row.page.left(40).toStdString());
    // As a trial's part of that weight holds them.
    const HTMLViewerTQR::ShownPage page = HTMLViewerTQR::PageAsShown(row.page, 100'000);
    EXPECT_LE(LongestUnbrokenRun(ShownDocument(page).document), limit);
    const QString& shown = page.html;
    EXPECT_EQ(shown.endsWith(note) || shown.endsWith(note + "</body></html>"), row.cut)
        << shown.right(80).toStdString();
    // Nothing but break opportunities was added to the text.
    const QString text = ShownText(shown);
    const QString whole = ShownText(row.page);
    if (row.cut)
      EXPECT_TRUE(
          whole.trimmed().startsWith(text.left(text.indexOf("The rest of this page")).trimmed()));
    else
      EXPECT_EQ(text, whole);
  }
  // Ordinary text, words of the longest length, style sheets and the
  // update window's page are written as they came.
  const QString longest = "https://example.com/" + QString(limit - 20, 'x');
  const QString sheet =
      "<style>p{background:url(data:image/png;base64," + QString(300, 'A') + ")}</style>";
  for (const QString& ordinary :
       {QString("<p>Short</p>"),
        QString::fromUtf8(
            "<p>\u05e9\u05dc\u05d5\u05dd world, version 6.0.2 (\u05d2\u05e8\u05e1\u05d4 "
            "6) &amp; \u0645\u0631\u062d\u0628\u0627 123</p>"),
        "<p>" + longest + " " + longest + "</p>", sheet + "<p>x</p>",
        CoreWhiteLabel::ReleaseNotesPage(
            "<div class='releasenotes'><p>A faster menu.</p></div>")}) {
    SCOPED_TRACE(ordinary.left(40).toStdString());
    const HTMLViewerTQR::ShownPage shown = HTMLViewerTQR::PageAsShown(ordinary);
    EXPECT_TRUE(ShownDocument(shown).breaks.isEmpty()) << shown.html.toStdString();
    EXPECT_EQ(ShownText(shown.html), ShownText(ordinary));
  }
  // One character past the longest word gets one break, at the limit.
  const ShownDocument shown(HTMLViewerTQR::PageAsShown("<p>" + longest + "y</p>"));
  EXPECT_EQ(shown.document.toPlainText(), longest + QChar(0x200B) + "y");
}

// The grapheme clusters of a page's text as the framework lays it out, but
// for zero-width spaces on their own.
QStringList Clusters(const QString& text) {
  QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
  QStringList clusters;
  qsizetype start = 0;
  for (qsizetype end = boundaries.toNextBoundary(); end >= 0; end = boundaries.toNextBoundary()) {
    const QString cluster = text.mid(start, end - start);
    if (cluster != QChar(0x200B)) clusters.append(cluster);
    start = end;
  }
  return clusters;
}

TEST_F(HTMLViewerTQRTest, BreakOpportunitiesGoBetweenGraphemeClusters) {
  const QString flag = QString::fromUtf8("\U0001F1FA\U0001F1F8");
  const QString family =
      QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
  const QString hand = QString::fromUtf8("\U0001F44B\U0001F3FD");
  const QString accented = QString::fromUtf8("a\u0301\u0302");
  for (const QString& page : {
           "<p>x" + flag.repeated(200),
           "<p>" + family.repeated(100),
           "<p>" + hand.repeated(100),
           "<p>" + accented.repeated(100),
           "<p>" + QString("&#x1F1FA;&#x1F1F8;").repeated(100),
           "<p>x" + QString::fromUtf8("<b>\U0001F1FA</b>\U0001F1F8").repeated(100),
           // Flags in a new block pair anew.
           QString::fromUtf8("<p>\U0001F1FA</p><p>\U0001F1F8") + flag.repeated(100),
           "<p>" + QString::fromUtf8("&hearts;&zwj;\U0001F468").repeated(100),
       }) {
    SCOPED_TRACE(page.left(40).toStdString());
    const ShownDocument shown(HTMLViewerTQR::PageAsShown(page));
    EXPECT_FALSE(shown.breaks.isEmpty());
    EXPECT_LE(LongestUnbrokenRun(shown.document), HTMLViewerTQR::kUnbrokenRunLimit);
    SealedTextDocument read;
    read.setHtml(page);
    EXPECT_EQ(Clusters(shown.document.toPlainText()), Clusters(read.toPlainText()));
  }
}

// The deepest tables of a page, counted in the viewer's document.
int TableDepth(QTextFrame* frame) {
  int deepest = 0;
  for (QTextFrame* child : frame->childFrames())
    deepest = std::max(deepest, TableDepth(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
  return deepest;
}

TEST_F(HTMLViewerTQRTest, DeeplyNestedTablesAreShownWithTheirTextAndBoundedLayout) {
  for (int depth : {25, 10'000}) {
    const QString nested = QString("<table><tr><td>").repeated(depth) + "Deepest words" +
                           QString("</td></tr></table>").repeated(depth);
    for (const QString& page : {nested, CoreWhiteLabel::ReleaseNotesPage(
                                            "<div class='releasenotes'>" + nested + "</div>")}) {
      SCOPED_TRACE(depth);
      HTMLViewerTQR viewer;
      viewer.resize(600, 400);
      viewer.LoadTemporaryPageTQR(page);
      ASSERT_TRUE(PageShows(&viewer));
      // Checked before the layout, which would never end otherwise.
      ASSERT_LE(TableDepth(viewer.document()->rootFrame()), HTMLViewerTQR::kTableNestingLimit);
      viewer.document()->documentLayout()->documentSize();
      viewer.grab();
      if (depth == 25) {
        EXPECT_TRUE(viewer.toPlainText().contains("Deepest words"));
      }
    }
  }
}

TEST_F(HTMLViewerTQRTest, PicturesNamingFilesAreNeverOpened) {
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(Qt::red);
  QDir().mkpath(Path("pics"));
  ASSERT_TRUE(red.save(Path("pics/real.png")));
  ASSERT_TRUE(red.save(Path("tmp/near.png")));
  const UnblockedFifo fifo(Path("pics/fifo.png"));
  ASSERT_TRUE(fifo.Made());
  const QString pics = Path("pics");
  for (const QString& source :
       {Path("pics/fifo.png"), Path("pics/real.png"), "/" + pics + "/real.png",
        "file://" + pics + "/real.png", QString("near.png"), QString("../pics/real.png")}) {
    SCOPED_TRACE(source.toStdString());
    HTMLViewerTQR viewer;
    viewer.resize(300, 200);
    // The page's trial, too, opens none of them.
    const OpenWatch watch({pics, Path("tmp")});
    viewer.LoadTemporaryPageTQR("<p>Before</p><img src=\"" + source + "\"><p>After</p>");
    ASSERT_TRUE(PageShows(&viewer));
    viewer.document()->documentLayout()->documentSize();
    const QImage shot = viewer.grab().toImage();
    EXPECT_EQ(watch.Opened().filter(QRegularExpression("\\.png$")), QStringList());
    bool anyRed = false;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) anyRed = anyRed || shot.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_FALSE(anyRed);
    EXPECT_EQ(viewer.toPlainText(), "Before\nAfter");
  }
}

// Style sheets, imports and backgrounds of a page name files before and
// after its cut: showing the page, its trial among it, opens none of them.
TEST_F(HTMLViewerTQRTest, NoFileAPageNamesIsOpenedBeforeOrAfterItsCut) {
  QDir().mkpath(Path("sheets"));
  const UnblockedFifo fifo(Path("sheets/fifo.css"));
  ASSERT_TRUE(fifo.Made());
  const QString note = "The rest of this page is too long to be shown here.";
  // No address holds it.
  const QChar kLetter(0x0436);
  for (const QString& named : {Path("sheets/fifo.css"), QString("/dev/zero")}) {
    for (const QString& markup : MarkupNamingAFile()) {
      const QString names = markup.arg(named);
      SCOPED_TRACE(names.toStdString());
      // Cut ten letters before the end of a run of them: the trial, which
      // reads its parts as the viewer would, finds more too costly.
      const auto page = [&](qsizetype run) {
        return names + "<p>before</p><p>" + QString(run, kLetter) + names + "<p>" +
               QString(5'000, 'y') + "</p>";
      };
      const qsizetype shown = HTMLViewerTQR::PageAsShown(page(5'000), 1'000).html.count(kLetter);
      ASSERT_LT(shown, 1'000);
      HTMLViewerTQR::SetLayoutCost([shown, kLetter](const QString& part,
                                                    const PageLayoutTrial::Setting& setting,
                                                    const std::atomic<bool>& cancelled) {
        PageLayoutTrial::Measure(part, setting, std::chrono::hours(1), cancelled);
        return part.count(kLetter) > shown ? PageLayoutTrial::Cost(std::chrono::hours(1))
                                           : PageLayoutTrial::Cost();
      });
      HTMLViewerTQR viewer;
      viewer.resize(400, 300);
      viewer.show();
      const OpenWatch watch({Path("sheets")});
      viewer.LoadTemporaryPageTQR(page(shown + 10));
      ASSERT_TRUE(PageShows(&viewer));
      viewer.document()->documentLayout()->documentSize();
      viewer.grab();
      EXPECT_TRUE(viewer.toPlainText().contains(note));
      EXPECT_EQ(viewer.toPlainText().count(kLetter), shown);
      EXPECT_EQ(watch.Opened(), QStringList());
    }
  }
}

TEST_F(HTMLViewerTQRTest, PicturesAreDecodedOnceAndOnlyUpToTheirPixelBounds) {
  const QString huge = Picture({5000, 5000}, Qt::black);
  const QString large[] = {Picture({1800, 1800}, Qt::white), Picture({1800, 1800}, Qt::gray),
                           Picture({1800, 1800}, Qt::darkGray)};
  QString page;
  for (int i = 0; i < 30; ++i) page += "<img src=\"" + huge + "\">";
  for (const QString& picture : large) page += "<img src=\"" + picture + "\">";
  HTMLViewerTQR viewer;
  viewer.resize(400, 300);
  viewer.LoadTemporaryPageTQR(page);
  ASSERT_TRUE(PageShows(&viewer));
  viewer.document()->documentLayout()->documentSize();
  viewer.grab();
  viewer.grab();
  const QString why = ": pictures are shown up to 4 million pixels each and 8 million a page.";
  EXPECT_EQ(DebugLines(), QStringList{"HTML viewer: refused to load " + huge.left(120) +
                                      QString("... (%1 characters)").arg(huge.size()) + why});
  const auto shown = [&](const QString& picture) {
    return viewer.loadResource(QTextDocument::ImageResource, QUrl(picture)).value<QPixmap>();
  };
  EXPECT_EQ(shown(huge).size(), QSize(1, 1));
  EXPECT_EQ(shown(large[0]).size(), QSize(1800, 1800));
  EXPECT_EQ(shown(large[1]).size(), QSize(1800, 1800));
  EXPECT_EQ(shown(large[2]).size(), QSize(1, 1));
  // Decoded once: the same picture every time it is drawn.
  EXPECT_EQ(shown(large[0]).cacheKey(), shown(large[0]).cacheKey());
}

TEST_F(HTMLViewerTQRTest, OnlyAsMuchOfAPageAsLaysOutWithinTheBudgetIsShown) {
  using namespace std::chrono_literals;
  const QString words = QString("word ").repeated(10'000);
  const QString page = "<h2>Flags</h2><p>" + words + "</p>";
  const QString note = "The rest of this page is too long to be shown here.";
  const auto eachCharacter = [](PageLayoutTrial::Cost cost) {
    return [cost](const QString& part, const PageLayoutTrial::Setting&, const std::atomic<bool>&) {
      return cost * part.size();
    };
  };
  const struct {
    const char* what;
    HTMLViewerTQR::LayoutCost cost;
    QString unshownText;  // when not the default
    QString shown;        // the start of the text shown
    bool whole;
    QStringList logged;
  } rows[] = {
      {"cheap", eachCharacter(1ns), {}, "Flags\nword word", true, {}},
      // The real measure, with the viewer's setting on its worker; its
      // time decides nothing here.
      {"measured",
       [](const QString& part, const PageLayoutTrial::Setting& setting,
          const std::atomic<bool>& cancelled) {
         PageLayoutTrial::Measure(part, setting, std::chrono::hours(1), cancelled);
         return PageLayoutTrial::Cost();
       },
       {},
       "Flags\nword word",
       true,
       {}},
      {"costly past its first parts",
       eachCharacter(20us),
       {},
       "Flags\nword word",
       false,
       {"HTML viewer: a page too costly to lay out whole is shown in part."}},
      {"too costly from its first part",
       eachCharacter(1ms),
       {},
       "This page could not be shown.",
       false,
       {"HTML viewer: a page too costly to lay out is not shown."}},
      {"too costly, with its own words",
       eachCharacter(1ms),
       "This notice could not be shown.",
       "This notice could not be shown.",
       false,
       {"HTML viewer: a page too costly to lay out is not shown."}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    GlobalMethods::ClearDebugLog();
    HTMLViewerTQR::SetLayoutCost(row.cost);
    HTMLViewerTQR viewer;
    if (!row.unshownText.isEmpty()) viewer.SetUnshownText(row.unshownText);
    viewer.resize(400, 300);
    viewer.LoadTemporaryPageTQR(page);
    // Nothing of the page reaches the viewer's own layout before its trial.
    EXPECT_TRUE(viewer.IsPreparing());
    EXPECT_TRUE(viewer.toPlainText().isEmpty());
    ASSERT_TRUE(PageShows(&viewer));
    const QString text = viewer.toPlainText().remove(QChar(0x200B));
    EXPECT_TRUE(text.startsWith(row.shown)) << text.left(60).toStdString();
    EXPECT_EQ(text.contains(words.trimmed()), row.whole);
    EXPECT_EQ(text.contains(note), !row.whole && row.shown.startsWith("Flags"));
    EXPECT_EQ(DebugLines(), row.logged);
  }
}

// Pages of ordinary text that their trial lets show are shown whole,
// however much their tables and changes of script weigh.
TEST_F(HTMLViewerTQRTest, LongOrdinaryPagesTheirTrialLetsShowAreShownWhole) {
  const QString notes = CoreWhiteLabel::ReleaseNotesPage(ThirtyVersionsInATable());
  ASSERT_GE(notes.toUtf8().size(), 26'000);
  const QString notice = JapaneseNotice();
  ASSERT_GE(notice.size(), 17'800);
  // Tried at no cost, as the tests' pages are.
  for (const QString& page : {notes, notice}) {
    SCOPED_TRACE(page.left(60).toStdString());
    HTMLViewerTQR viewer;
    viewer.LoadTemporaryPageTQR(page);
    ASSERT_TRUE(PageShows(&viewer));
    EXPECT_EQ(viewer.toPlainText().remove(QChar(0x200B)), ShownText(page));
  }
  EXPECT_TRUE(DebugLines().isEmpty());
}

// Shown again, a page shows what its trial let show, not more.
TEST_F(HTMLViewerTQRTest, APageReloadedShowsThePartItsTrialLetShow) {
  HTMLViewerTQR::SetLayoutCost(
      [](const QString& part, const PageLayoutTrial::Setting&, const std::atomic<bool>&) {
        return std::chrono::duration_cast<PageLayoutTrial::Cost>(std::chrono::microseconds(20) *
                                                                 part.size());
      });
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR("<p>" + QString("word ").repeated(10'000) + "</p>");
  ASSERT_TRUE(PageShows(&viewer));
  const QString shown = viewer.toPlainText();
  ASSERT_TRUE(shown.contains("The rest of this page is too long to be shown here."));
  viewer.reload();
  ASSERT_TRUE(PageShows(&viewer));
  const QString again = viewer.toPlainText();
  EXPECT_TRUE(again == shown) << again.size() << " characters, not " << shown.size();
}

// Opened again, a page shows as much as its first trial let it, though
// the machine is slower now; another page is tried anew.
TEST_F(HTMLViewerTQRTest, APageOpenedAgainShowsAsMuchAsItDidWhateverTheMachinesLoad) {
  auto slowness = std::make_shared<std::atomic<int>>(20);
  auto trials = std::make_shared<std::atomic<int>>(0);
  HTMLViewerTQR::SetLayoutCost([slowness, trials](const QString& part,
                                                  const PageLayoutTrial::Setting&,
                                                  const std::atomic<bool>&) {
    ++*trials;
    return std::chrono::duration_cast<PageLayoutTrial::Cost>(std::chrono::microseconds(*slowness) *
                                                             part.size());
  });
  const QString page = "<p>" + QString("word ").repeated(10'000) + "</p>";
  const auto shownIn = [](const QString& page) {
    HTMLViewerTQR viewer;
    viewer.resize(400, 300);
    viewer.LoadTemporaryPageTQR(page);
    EXPECT_TRUE(PageShows(&viewer));
    return viewer.toPlainText();
  };
  const QString first = shownIn(page);
  ASSERT_TRUE(first.contains("The rest of this page is too long to be shown here."));
  *slowness = 80;
  *trials = 0;
  const QString again = shownIn(page);
  EXPECT_TRUE(again == first) << again.size() << " characters, not " << first.size();
  EXPECT_EQ(*trials, 0);
  const QString other = shownIn("<p>" + QString("text ").repeated(10'000) + "</p>");
  EXPECT_GT(*trials, 0);
  EXPECT_LT(other.size(), first.size());
}

TEST_F(HTMLViewerTQRTest, ALaterPageReplacesOneStillBeingTried) {
  CostlyWhere("first");
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR("<p>first</p>");
  viewer.LoadTemporaryPageTQR("<p>second</p>");
  ASSERT_TRUE(PageShows(&viewer));
  EXPECT_EQ(viewer.toPlainText(), "second");
  EXPECT_TRUE(DebugLines().isEmpty()) << "the first page's trial no longer counts";
}

// The page is read once: what its trial measured is what shows, though its
// file is written anew in between, with a page its trial would refuse.
TEST_F(HTMLViewerTQRTest, APageShowsAsItWasTriedThoughItsFileChangesMeanwhile) {
  CostlyWhere("changed");
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR("<p>tried</p>");
  ASSERT_TRUE(viewer.IsPreparing());
  QFile file(viewer.TemporaryPages().last().NativePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("<p>changed</p>");
  file.close();
  ASSERT_TRUE(PageShows(&viewer));
  EXPECT_EQ(viewer.toPlainText(), "tried");
}

TEST_F(HTMLViewerTQRTest, WhatIsCopiedIsThePagesTextAsItReads) {
  // Longer than a word may run unbroken: the viewer lays it out with a
  // break opportunity, which no copy holds.
  const QString address =
      "https://www.tesmer.example/support/notices/2026/lumetra-display-modes/"
      "details?topic=hidpi-scaling&edition=linux-x11&section=refresh-x";
  ASSERT_EQ(address.size(), 133);
  // The page's own zero-width spaces stay, however it writes them.
  const QString own = QString::fromUtf8("own\u200Bbreak and own\u200Bbreak");
  // References to no character read as the replacement character, and a
  // NUL in the text as nothing.
  const QString none = QString::fromUtf8("no\uFFFDthing\uFFFD, half\uFFFD, past\uFFFD, null");
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR("<h2>Read more</h2><p>" + address.toHtmlEscaped() +
                              "</p><p>own\u200Bbreak and own&#8203;break</p><p>no&#0;thing&#x0;, "
                              "half&#xD800;, past&#x110000;, nu" +
                              QString(QChar(0)) + "ll</p>");
  ASSERT_TRUE(PageShows(&viewer));
  ASSERT_EQ(viewer.toPlainText().count(QChar(0x200B)), 3);
  const auto copied = [&viewer] {
    viewer.copy();
    return QGuiApplication::clipboard()->mimeData();
  };
  viewer.selectAll();
  EXPECT_EQ(copied()->text(), "Read more\n" + address + "\n" + own + "\n" + none);
  EXPECT_TRUE(copied()->html().contains(address.toHtmlEscaped())) << copied()->html().toStdString();
  EXPECT_TRUE(copied()->html().contains(own)) << copied()->html().toStdString();
  EXPECT_TRUE(copied()->html().contains(none)) << copied()->html().toStdString();
  EXPECT_EQ(copied()->html().count(QChar(0x200B)), 2);
  // The address alone, as a drag over it selects it.
  QTextCursor selection(viewer.document());
  selection.setPosition(viewer.document()->find("https://").selectionStart());
  selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  viewer.setTextCursor(selection);
  EXPECT_EQ(copied()->text(), address);
  // The last paragraph alone, which holds no added break.
  selection.movePosition(QTextCursor::End);
  selection.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  viewer.setTextCursor(selection);
  EXPECT_EQ(copied()->text(), none);
}

// The text a page reads as, by the framework's own reading of it.
QString ReadText(const QString& html) {
  SealedTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

TEST_F(HTMLViewerTQRTest, ACopyOfALongPageIsItsTextWithoutTheAddedBreaksAndNothingElse) {
  const QString word(100'000, 'w');
  const QString marks(100, QChar(0x0301));
  const QString flags = QString::fromUtf8("\U0001F1FA\U0001F1F8").repeated(150);
  const QString note = "The rest of this page is too long to be shown here.";
  const struct {
    QString page;
    QString copied;
  } rows[] = {
      // A cluster longer than any one glyph, with a break inside it.
      {"<p>before a" + marks + " after", "before a" + marks + " after"},
      {word, word},
      // The bound cuts the word where its paragraph's tag weighs in; the
      // note that says so is shown text too.
      {"<p>" + word, word.left(100'000 - HTMLViewerTQR::kTagWeight) + "\n" + note},
      // Lists and tables, and the page's own zero-width space.
      {"<ul><li>" + QString(200, 'x') + "</li></ul><table><tr><td>" + flags +
           "</td><td>own\u200Bbreak</td></tr></table>",
       ReadText("<ul><li>" + QString(200, 'x') + "</li></ul><table><tr><td>" + flags +
                "</td><td>own\u200Bbreak</td></tr></table>")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.page.left(40).toStdString());
    HTMLViewerTQR viewer;
    viewer.LoadTemporaryPageTQR(row.page);
    ASSERT_TRUE(PageShows(&viewer));
    ASSERT_GT(viewer.toPlainText().count(QChar(0x200B)), row.copied.count(QChar(0x200B)));
    viewer.selectAll();
    viewer.copy();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(copied->text() == row.copied)
        << copied->text().size() << " characters, not " << row.copied.size();
    EXPECT_EQ(copied->html().count(QChar(0x200B)), row.copied.count(QChar(0x200B)));
  }
}

// A page cut before its markup knows the first character of the text that
// follows, however long the markup between.
TEST_F(HTMLViewerTQRTest, ACutKnowsTheTextThatFollowsIt) {
  const QString flagHalf = QString::fromUtf8("\U0001F1F8");
  // The paragraph and its letters (a run of one script, which weighs as a
  // tag) take the bound of 500 whole.
  const QString full = "<p>" + QString(500 - 2 * HTMLViewerTQR::kTagWeight, 'a');
  const struct {
    QString page;
    QString after;
  } rows[] = {
      {full + "<!--" + QString(300, 'c') + "-->" + flagHalf, flagHalf},
      {full + "</b><i><span>&#x1F1F8;</span>", flagHalf},
      {full + "&zwj;x", QString(QChar(0x200D))},
      {full + "<style>p {}</style><script>x</script><title>t</title>b", "b"},
      {"<style>" + QString(600, 'p') + "</style>b", "b"},
      {full + "<br>x", QString(QChar(QChar::LineSeparator))},
      {full + "<img src=\"" + RedPixel() + "\">x", QString(QChar::ObjectReplacementCharacter)},
      {full + "<img src=\"/etc/passwd\">x", "x"},
      {full + "<b></b>", ""},
      // A reference to no character reads as the replacement character, and
      // a NUL as nothing.
      {full + "</b>&#0;x", QString(QChar(0xFFFD))},
      {full + "<i>&#xD800;", QString(QChar(0xFFFD))},
      {full + "<i>" + QString(QChar(0)) + "&#x110000;", QString(QChar(0xFFFD))},
      // Too many tags to read for it: what follows may run on.
      {full + QString("<b>").repeated(5'000) + "x", QString(QChar(0x200D))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.page.right(40).toStdString());
    const HTMLViewerTQR::ShownPage shown = HTMLViewerTQR::PageAsShown(row.page, 500);
    ASSERT_TRUE(shown.cut);
    EXPECT_EQ(shown.after, row.after);
  }
}

TEST_F(HTMLViewerTQRTest, APageIsCutOnlyBetweenClusters) {
  const QString flag = QString::fromUtf8("\U0001F1FA\U0001F1F8");
  const QString family =
      QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
  const QString note = "The rest of this page is too long to be shown here.";
  // The text before the note, as shown, and whether it ends inside a cluster.
  const auto endsInside = [&](const QString& shown, const QString& unit) {
    const QString text = shown.left(shown.indexOf(note)).remove(QChar(0x200B)).trimmed();
    return text.endsWith(QChar(0x200D)) || (text.size() - 1) % unit.size() != 0;
  };
  // A comment longer than any look ahead inside each flag.
  const QString splitFlag =
      QString::fromUtf8("\U0001F1FA<!--") + QString(300, 'a') + QString::fromUtf8("-->\U0001F1F8");
  const struct {
    QString page;
    QString unit;      // the cluster repeated
    qsizetype weight;  // what one weighs in the page
  } rows[] = {
      {"<p>x" + flag.repeated(200), flag, flag.size()},
      {"<p>x" + family.repeated(200), family, family.size()},
      {"x" + splitFlag.repeated(3000), flag,
       flag.size() + HTMLViewerTQR::kTagWeight + (splitFlag.size() - flag.size()) / 64},
  };
  for (const auto& [page, unit, weight] : rows) {
    SCOPED_TRACE(page.left(20).toStdString());
    // Bounds at every place in a cluster.
    for (qsizetype limit = 300; limit < 300 + 2 * weight; ++limit) {
      SCOPED_TRACE(limit);
      const ShownDocument shown(HTMLViewerTQR::PageAsShown(page, limit));
      EXPECT_FALSE(endsInside(shown.document.toPlainText(), unit));
    }
    // In a window whose trial lets only the first parts show.
    HTMLViewerTQR::SetLayoutCost(
        [](const QString& part, const PageLayoutTrial::Setting&, const std::atomic<bool>&) {
          return PageLayoutTrial::Cost(std::chrono::microseconds(250) * part.size());
        });
    HTMLViewerTQR viewer;
    viewer.resize(200, 150);
    viewer.LoadTemporaryPageTQR(page);
    ASSERT_TRUE(PageShows(&viewer));
    ASSERT_TRUE(viewer.toPlainText().contains(note));
    EXPECT_FALSE(endsInside(viewer.toPlainText(), unit));
  }
}

// A page wraps to the width its box shows, beside its vertical scroll bar
// when it is taller than the box and across the box when it is not, and
// never scrolls sideways.
TEST_F(HTMLViewerTQRTest, APageWrapsToTheWidthItsBoxShows) {
  const QString shorter = "<p>" + QString("A short page. ").repeated(20) + "</p>";
  for (const QString& taller :
       {CoreWhiteLabel::ReleaseNotesPage(ThirtyVersionsInATable()), JapaneseNotice()}) {
    SCOPED_TRACE(taller.left(60).toStdString());
    HTMLViewerTQR viewer;
    viewer.resize(500, 300);
    viewer.show();
    for (const QString& page : {shorter, taller, shorter}) {
      viewer.LoadTemporaryPageTQR(page);
      ASSERT_TRUE(PageShows(&viewer));
      QCoreApplication::processEvents();
      EXPECT_EQ(viewer.verticalScrollBar()->isVisible(), page == taller);
      EXPECT_EQ(viewer.document()->pageSize().width(), viewer.viewport()->width());
      EXPECT_LE(viewer.document()->size().width(), viewer.viewport()->width());
      EXPECT_FALSE(viewer.horizontalScrollBar()->isVisible());
      EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0);
    }
  }
}

}  // namespace
