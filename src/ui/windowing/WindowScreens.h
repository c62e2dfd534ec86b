#pragma once
// The screens windows are shown on, beside the displays the program works
// with: on a simulated machine these are not the same.

#include <QList>
#include <QRect>
#include <functional>

#include "ui/windowing/WindowPlacement.h"

namespace WindowPlacement {

// A screen the windows are shown on, as the window system has it.
struct ShownScreen {
  QRect geometry;
  // Without the panels.
  QRect available;
};
// Where the screens come from: by default the application's screens. Tests
// replace it; with no screen at all the displays are taken for the screens.
std::function<QList<ShownScreen>()>& ScreenSource();
QList<ShownScreen> Screens();

// The free area a window whose frame is given is kept inside, on the
// display it opens on: the display's own where a screen shows that display;
// a display no screen shows as it is (a simulated machine's) gives way to the
// free area of the screen that holds the frame, which is what the user sees.
QRect KeptArea(const DisplayArea& display, const QList<ShownScreen>& screens, const QRect& frame);

}  // namespace WindowPlacement
