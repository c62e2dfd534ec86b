#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "io/SealedTextDocument.h"
#include "support/FileOpens.h"

namespace {

// Whether any pixel of the picture is red.
bool AnyRed(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == qRgb(255, 0, 0)) return true;
  return false;
}

// The document read, laid out and drawn, as a viewer shows it.
QImage Drawn(SealedTextDocument& document, const QString& html) {
  document.setHtml(html);
  document.setTextWidth(300);
  document.size();
  QImage drawn(300, 200, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  QPainter painter(&drawn);
  document.drawContents(&painter, QRectF(0, 0, 300, 200));
  return drawn;
}

// A page's pictures, style sheets, imports and backgrounds name a FIFO and a
// red picture: read, laid out and drawn, the page opens neither, with a
// loader or without, whatever it gives; a picture given none is blank.
TEST(SealedTextDocumentTest, APageOpensNoFileItNames) {
  const QTemporaryDir folder;
  const UnblockedFifo fifo(folder.filePath("fifo.png"));
  ASSERT_TRUE(fifo.Made());
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(folder.filePath("red.png")));
  const struct {
    const char* what;
    SealedTextDocument::Loader loader;
  } loaders[] = {
      {"no loader", {}},
      {"a loader of nothing", [](int, const QUrl&) { return QVariant(); }},
      {"a loader of bytes of no picture",
       [](int, const QUrl&) { return QVariant(QByteArray("not a picture")); }},
  };
  QStringList markups = MarkupNamingAFile();
  markups << QStringLiteral("<img src=\"%1\" width=\"40\" height=\"40\">");
  for (const auto& [what, loader] : loaders)
    for (const QString& named : {folder.filePath("fifo.png"), folder.filePath("red.png")})
      for (const QString& markup : markups) {
        SCOPED_TRACE(std::string(what) + ": " + markup.arg(named).toStdString());
        const OpenWatch watch({folder.path()});
        SealedTextDocument document(nullptr, loader);
        EXPECT_FALSE(AnyRed(Drawn(document, "<p>Before</p>" + markup.arg(named) + "<p>After</p>")));
        EXPECT_EQ(watch.Opened(), QStringList());
      }
}

TEST(SealedTextDocumentTest, APictureComesFromTheLoaderAndFromNowhereElseOnceDetached) {
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(Qt::red);
  SealedTextDocument document(nullptr, [&red](int type, const QUrl& name) {
    return type == QTextDocument::ImageResource && name == QUrl("red.png") ? QVariant(red)
                                                                           : QVariant();
  });
  const QString page = "<img src=\"red.png\" width=\"40\" height=\"40\">";
  EXPECT_TRUE(AnyRed(Drawn(document, page)));
  document.Detach();
  EXPECT_FALSE(AnyRed(Drawn(document, page)));
}

}  // namespace
