#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "../../io/IoTestSupport.h"
#include "platform/launcher/AppLauncher.h"
#include "ui/controls/HTMLViewerTQR.h"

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
  EXPECT_TRUE(
      viewer.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(Path("work/local.png")))
          .isValid());
  for (const char* link : {"http://example.com", "file:///etc/passwd", "javascript:alert(1)",
                           "https://example.com/notes"})
    emit viewer.anchorClicked(QUrl(link));
  EXPECT_EQ(opened->calls, QStringList{"OpenURL https://example.com/notes"});
  EXPECT_FALSE(viewer.toPlainText().contains("alert"));
  Platform::SetAppLauncher(std::make_unique<SimulatedAppLauncher>());
}

}  // namespace
