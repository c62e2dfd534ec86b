#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/activation/ApplicationActivation.h"

namespace {

// Activating the application brings its own window to the front, if it shows
// one. The tray's icon is a window Qt shows past the window manager: focused,
// it would take the keyboard from the menu opened right after, which then
// closes at once.
TEST(LinuxApplicationActivationTest, BringsAShownWindowToTheFrontAndNeverTheTrayIcon) {
  enum Shown { kTrayIcon, kWindow, kPopup };
  struct Case {
    const char* shows;
    std::vector<Shown> windows;
    int front;  // index into windows, or -1 for none
  } cases[] = {
      {"the tray icon only", {kTrayIcon}, -1},
      {"the tray icon and a window", {kTrayIcon, kWindow}, 1},
      {"a popup only", {kPopup}, -1},
      {"a window", {kWindow}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    std::vector<std::unique_ptr<QWidget>> widgets;
    for (Shown shown : c.windows) {
      // The flags Qt gives the window it embeds in the tray.
      const Qt::WindowFlags flags =
          shown == kTrayIcon ? Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
          : shown == kPopup  ? Qt::WindowFlags(Qt::Popup)
                             : Qt::WindowFlags(Qt::Window);
      auto widget = std::make_unique<QWidget>(nullptr, flags);
      widget->resize(40, 40);
      widget->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
      widgets.push_back(std::move(widget));
    }
    // The test platform activates every window it shows; a desktop does not
    // when the program shows its tray icon.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(LinuxApplicationActivation::FrontWindow(),
              c.front < 0 ? nullptr : widgets[c.front].get());
  }
}

}  // namespace
