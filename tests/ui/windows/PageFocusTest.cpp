// A page a window brings to the front takes the keyboard at its first
// control, whether the last page left the keyboard on one of its controls
// or nowhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

#include "app/AppTestBed.h"
#include "display/FinderPermissionTestSupport.h"
#include "support/ProgramWindows.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndPreferences.h"

namespace {

class PageFocusTest : public AppTestBed {
 protected:
  void SetUp() override {
    AppTestBed::SetUp();
    Startup::CachedDebugMode = true;  // the settings window with its Debug pane
    app->Opening();
    ProgramWindows::CloseAll();
  }
  void TearDown() override {
    ProgramWindows::CloseAll();
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }

  static WindowTQR* Open(const char* name) {
    for (const ProgramWindows::Window& listed : ProgramWindows::All())
      if (qstrcmp(listed.name, name) == 0) return listed.open();
    return nullptr;
  }
};

struct PagedWindow {
  const char* name;
  // The window's pages, in the order they are brought to the front.
  QList<int> pages;
  // Brings the page to the front as the user does.
  std::function<void(WindowTQR*, int)> show;
  // The page in front.
  std::function<QWidget*(WindowTQR*)> front;
};

const PagedWindow kPagedWindows[] = {
    {"settings",
     {wndPreferences::kDebug, wndPreferences::kUpdates, wndPreferences::kGeneral},
     [](WindowTQR* window, int pane) {
       auto* settings = static_cast<wndPreferences*>(window);
       if (!settings->mHasDebug) {
         settings->mHasDebug = true;
         settings->ToolbarInitialize();
       }
       settings->ChangeTitle(pane, false);
     },
     [](WindowTQR* window) {
       return static_cast<wndPreferences*>(window)->panMain->currentWidget();
     }},
    {"information",
     {1, 0},
     [](WindowTQR* window, int tab) {
       static_cast<wndDetailedInformation*>(window)->panMain()->setCurrentIndex(tab);
     },
     [](WindowTQR* window) {
       return static_cast<wndDetailedInformation*>(window)->panMain()->currentWidget();
     }},
};

TEST_F(PageFocusTest, APageBroughtToTheFrontTakesTheKeyboardAtItsFirstControl) {
  for (const PagedWindow& paged : kPagedWindows) {
    WindowTQR* window = Open(paged.name);
    ASSERT_NE(window, nullptr) << paged.name;
    for (const bool leftNowhere : {false, true}) {
      for (const int page : paged.pages) {
        SCOPED_TRACE(testing::Message() << paged.name << ", page " << page
                                        << (leftNowhere ? ", keyboard nowhere" : ""));
        // The keyboard on a control of the page before, or on none.
        QWidget* before = window->focusWidget();
        if (leftNowhere && before) before->clearFocus();
        const QWidget* last = paged.front(window);
        paged.show(window, page);
        ASSERT_NE(paged.front(window), last);
        QApplication::processEvents();
        const QWidget* focused = window->focusWidget();
        if (!focused) {
          ADD_FAILURE() << "the keyboard is nowhere";
          continue;
        }
        EXPECT_TRUE(paged.front(window)->isAncestorOf(focused))
            << focused->metaObject()->className() << " " << focused->objectName().toStdString();
        // A control that Tab reaches, not the page itself.
        EXPECT_TRUE(focused->isVisible() && focused->isEnabled() &&
                    (focused->focusPolicy() & Qt::TabFocus))
            << focused->metaObject()->className() << " " << focused->objectName().toStdString();
      }
    }
  }
}

// Who switches with the tabs' keys keeps the keyboard on them.
TEST_F(PageFocusTest, TheKeyboardOnTheTabsStaysThereAsTheyChangePages) {
  auto* window = static_cast<wndDetailedInformation*>(Open("information"));
  ASSERT_NE(window, nullptr);
  QTabBar* tabs = window->panMain()->tabBar();
  tabs->setFocus();
  window->panMain()->setCurrentIndex(1);
  EXPECT_EQ(window->focusWidget(), tabs);
}

}  // namespace
