#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include "../../io/IoTestSupport.h"
#include "platform/launcher/AppLauncher.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/controls/ImageResources.h"

namespace {

class HTMLViewerTQRTest : public IoTest {
 protected:
  QStringList Pages() const { return Entries(Path("tmp")); }
};

TEST_F(HTMLViewerTQRTest, PagesAreOwnerOnlyFilesDeletedNewestFirst) {
  QStringList pages;
  {
    HTMLViewerTQR viewer;
    const QByteArray first = "<p>caf\xc3\xa9 one</p>";
    viewer.LoadTemporaryPageTQR(QString::fromUtf8(first));
    viewer.LoadTemporaryPageTQR("<p>two</p>");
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
  EXPECT_FALSE(viewer.loadResource(QTextDocument::ImageResource, QUrl("http://example.com/x.png"))
                   .isValid());
  EXPECT_FALSE(viewer.loadResource(QTextDocument::ImageResource, QUrl("https://example.com/x.png"))
                   .isValid());
  // Nor anything local: only what the page embeds or the program holds.
  EXPECT_FALSE(
      viewer.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(Path("work/local.png")))
          .isValid());
  for (const char* link : {"http://example.com", "file:///etc/passwd", "javascript:alert(1)",
                           "https://example.com/notes"})
    emit viewer.anchorClicked(QUrl(link));
  EXPECT_EQ(opened->calls, QStringList{"OpenURL https://example.com/notes"});
  EXPECT_FALSE(viewer.toPlainText().contains("alert"));
  Platform::SetAppLauncher(std::make_unique<SimulatedAppLauncher>());
}

// A PNG of one red pixel as a data: address.
QString RedPixel() {
  QImage image(1, 1, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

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
    // Laying the page out and drawing it asks for its pictures, again and again.
    viewer.document()->documentLayout()->documentSize();
    viewer.grab();
    viewer.grab();
    EXPECT_EQ(DebugLines(), row.logged.isEmpty() ? QStringList() : QStringList{row.logged});
    EXPECT_EQ(viewer.loadResource(QTextDocument::ImageResource, QUrl(row.source)).isValid(),
              row.logged.isEmpty());
  }
  // A 50 MB picture is never decoded, and its log line quotes only its start.
  GlobalMethods::ClearDebugLog();
  const QString huge = "data:image/png;base64," + QString(50 * 1024 * 1024, 'A');
  HTMLViewerTQR viewer;
  EXPECT_FALSE(viewer.loadResource(QTextDocument::ImageResource, QUrl(huge)).isValid());
  EXPECT_EQ(DebugLines(), QStringList{malformed.arg(huge.left(120) + "... (52428822 characters)")});
  // The program's own picture, as it is stored.
  QFile icon(":/images/picAppIcon.png");
  ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
  EXPECT_EQ(viewer.loadResource(QTextDocument::ImageResource, QUrl("qrc:/images/picAppIcon.png"))
                .toByteArray(),
            icon.readAll());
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
  const QString picture = "<img src=\"" + RedPixel() + "\"><p>After the picture.</p>";
  for (const QString& small : {QString("<p>Short</p>"), picture})
    EXPECT_EQ(HTMLViewerTQR::BoundedPage(small), small);
  for (const QString& large : {table, unclosed, QString(200'000, 'w')}) {
    const QString shown = HTMLViewerTQR::BoundedPage(large);
    EXPECT_TRUE(shown.endsWith(note)) << shown.right(80).toStdString();
    EXPECT_TRUE(large.startsWith(shown.chopped(note.size())));
    EXPECT_LT(shown.size(), 200'000);
  }
  // The viewer shows a long page's beginning and says the rest is left out.
  HTMLViewerTQR viewer;
  viewer.LoadTemporaryPageTQR(table);
  const QString text = viewer.toPlainText();
  EXPECT_TRUE(text.contains("Fixed\nA faster menu.")) << text.left(40).toStdString();
  EXPECT_TRUE(text.contains("The rest of this page is too long to be shown here."));
  EXPECT_LT(text.size(), 100'000);
  // The file keeps the whole page.
  EXPECT_EQ(Read(viewer.TemporaryPages().at(0).NativePath()).size(), table.toUtf8().size());
}

}  // namespace
