// The notice window: every way of closing it acknowledges the notice, Ignore
// also ignores it, the lists only grow, and the layout keeps to its edges.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "services/ServicesTestSupport.h"
#include "services/wndWebNotice.h"
#include "support/ViewerPages.h"
#include "ui/controls/HTMLViewerTQR.h"

namespace {

// Every window made here goes through Show, which gives it an id and a loaded page. What a test
// then observes is the text of the two stored id lists and the set of notice windows still open.
class wndWebNoticeTest : public ServicesTest {
 protected:
  // Sets the id before the window appears and waits for the page, so the caller can act on a
  // finished window straight away. The pointer is only good until the window is closed.
  wndWebNotice* Show(qint64 uuid) {
    auto* window = new wndWebNotice();
    window->ThisUUID = uuid;
    window->htmlMessage()->LoadTemporaryPageTQR("<p>Notice</p>");
    window->Show(QString(), false);
    EXPECT_TRUE(PageShows(window->htmlMessage()));
    return window;
  }
  void SetList(const char* key, const QString& text) {
    CorePreferences::SetPrefsValue(QString(key), text);
  }
};

TEST_F(wndWebNoticeTest, EveryCloseAppendsTheIdToTheAcknowledgedListOnce) {
  struct Row {
    const char* how;
    std::function<void(wndWebNotice*)> close;
  };
  // The last row ignores its argument: quitting closes windows through Windowing, not through the
  // notice itself, and must still acknowledge it.
  const Row ways[] = {
      {"Done", [](wndWebNotice* w) { QTest::mouseClick(w->btnDone(), Qt::LeftButton); }},
      {"Remind Later",
       [](wndWebNotice* w) { QTest::mouseClick(w->btnRemindMeLater(), Qt::LeftButton); }},
      {"title bar", [](wndWebNotice* w) { w->close(); }},
      {"File > Close", [](wndWebNotice* w) { EXPECT_TRUE(w->HandleMenuItem("FileClose")); }},
      {"quit", [](wndWebNotice*) { Windowing::CloseWindowsForQuit(); }},
  };
  for (const Row& way : ways) {
    SCOPED_TRACE(way.how);
    struct Case {
      QString before;
      qint64 uuid;
      QString after;
    };
    // The id goes at the end, even when smaller than others: 21 after "3,17" gives "3,17,21". An
    // id already listed leaves the text alone, and an entry that is no number is written back as
    // 0, so "7,x" with 9 becomes "7,0,9".
    const Case cases[] = {
        {"", 42, "42"},
        {"3,17", 21, "3,17,21"},
        {"3,17", 17, "3,17"},
        {"7,x", 9, "7,0,9"},
    };
    for (const Case& c : cases) {
      SetList("WebNoticesAcknowledged", c.before);
      Show(c.uuid);
      way.close(Open<wndWebNotice>().first());
      // Deferred deletes wait for an event loop, which this test does not run. Delivering them
      // here keeps a closed window from living on into the next case.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(Open<wndWebNotice>().isEmpty());
      EXPECT_EQ(StoredText("WebNoticesAcknowledged"), c.after) << c.before.toStdString();
      EXPECT_EQ(StoredText("WebNoticesIgnored"), "");
    }
  }
}

TEST_F(wndWebNoticeTest, IgnoreRecordsTheIdInBothListsAndClosesTheWindow) {
  QTest::mouseClick(Show(8)->btnIgnore(), Qt::LeftButton);
  EXPECT_TRUE(Open<wndWebNotice>().isEmpty());
  EXPECT_EQ(StoredText("WebNoticesIgnored"), "8");
  EXPECT_EQ(StoredText("WebNoticesAcknowledged"), "8");

  // Id 8 is already ignored but not yet acknowledged, so the first list must stay as it is while
  // the second one grows.
  SetList("WebNoticesIgnored", "5,8");
  SetList("WebNoticesAcknowledged", "1");
  QTest::mouseClick(Show(8)->btnIgnore(), Qt::LeftButton);
  EXPECT_EQ(StoredText("WebNoticesIgnored"), "5,8");
  EXPECT_EQ(StoredText("WebNoticesAcknowledged"), "1,8");
}

// The second notice closes first, so the list reads "4,3": ids are added in order of closing, and
// each window adds its own id rather than that of the latest notice.
TEST_F(wndWebNoticeTest, WindowsOfTwoNoticesClosedInTurnEachKeepTheirId) {
  wndWebNotice* first = Show(3);
  wndWebNotice* second = Show(4);
  second->close();
  first->close();
  EXPECT_EQ(StoredText("WebNoticesAcknowledged"), "4,3");
}

TEST_F(wndWebNoticeTest, TheLayoutFollowsTheWindowsEdgesAndReturnAndEscapePressNothing) {
  wndWebNotice* window = Show(1);
  EXPECT_EQ(window->windowTitle(), "");
  EXPECT_EQ(window->size(), QSize(700, 550));
  EXPECT_EQ(window->minimumSize(), QSize(640, 550));
  EXPECT_EQ(window->lblBigInfo()->text(), "Important notice from Tesmer Software!");
  EXPECT_EQ(window->lblBigInfo()->textFormat(), Qt::PlainText);
  EXPECT_EQ(window->htmlMessage()->geometry(), QRect(21, 43, 658, 446));
  EXPECT_EQ(window->btnRemindMeLater()->text(), "Remind Later");

  window->resize(900, 700);
  QApplication::processEvents();
  EXPECT_EQ(window->lblBigInfo()->geometry(), QRect(20, 14, 860, 17));
  EXPECT_EQ(window->Rectangle1()->geometry(), QRect(20, 42, 860, 598));
  // The page sits one pixel inside Rectangle1 on each side: 20 + 1 = 21 from the left, and 860 - 2
  // = 858 wide.
  EXPECT_EQ(window->htmlMessage()->geometry(), QRect(21, 43, 858, 596));
  EXPECT_EQ(window->btnIgnore()->geometry(), QRect(20, 660, 80, 20));
  // The right-hand buttons keep their distance from the right edge: Done ends at 800 + 80 = 880,
  // 20 short of 900, and Remind Later ends at 788, 12 before Done.
  EXPECT_EQ(window->btnRemindMeLater()->geometry(), QRect(673, 660, 115, 20));
  EXPECT_EQ(window->btnDone()->geometry(), QRect(800, 660, 80, 20));

  window->resize(100, 100);
  EXPECT_EQ(window->size(), QSize(640, 550));

  // Key presses act on the focused widget, so Done gets the focus first; even then neither key may
  // press it.
  QApplication::setActiveWindow(window);
  window->btnDone()->setFocus();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(window->btnDone(), key);
  EXPECT_EQ(Open<wndWebNotice>().size(), 1);
  EXPECT_EQ(StoredText("WebNoticesAcknowledged"), "");
}

TEST_F(wndWebNoticeTest, TheNoticesTextCanBeSelectedAndCopied) {
  wndWebNotice* window = Show(1);
  EXPECT_TRUE(window->HandleMenuItem("EditSelectAll"));
  EXPECT_EQ(window->htmlMessage()->textCursor().selectedText(), "Notice");
  // Cut and Clear report the command as handled, yet must leave the text in place.
  EXPECT_TRUE(window->HandleMenuItem("EditCut"));
  EXPECT_TRUE(window->HandleMenuItem("EditClear"));
  EXPECT_EQ(window->htmlMessage()->toPlainText(), "Notice") << "the page is read-only";
}

}  // namespace
