/*
 * Works out where windows go from plain lists of display rectangles, without touching a window
 * itself. Displays and Screens read those lists through replaceable sources; the default display
 * source also reads Screens, so replacing the screen source changes the free areas too. WindowTQR
 * restores a saved rectangle through FixTopLeft and FixWidthHeight, where -1 means leave as it is,
 * then picks a display with OpeningDisplay and fits the result with KeepInside. With no displays
 * the index functions give -1, which a caller must test before indexing.
 */
#include "ui/windowing/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/display/DisplayServices.h"
#include "ui/windowing/WindowScreens.h"

namespace WindowPlacement {
namespace {
QList<ShownScreen> FromApplication() {
  QList<ShownScreen> screens;
  for (const QScreen* screen : QGuiApplication::screens())
    screens << ShownScreen{screen->geometry(), screen->availableGeometry()};
  return screens;
}

QList<DisplayArea> FromDisplayServices() {
  DisplayServices& services = Platform::displayServices();
  std::optional<QList<DisplayID>> online = services.OnlineDisplays();
  // No answer from the services counts as no displays, and FixTopLeft and FixWidthHeight then
  // reset every wish to -1.
  if (!online) return {};
  QList<DisplayID> ids = *online;
  // CenterOnFirst is given the head of this list, so the main display has to lead it. A main
  // display that is not among the online ones is not added.
  if (const std::optional<DisplayID> main = services.MainDisplay(); main && ids.contains(*main)) {
    ids.removeAll(*main);
    ids.prepend(*main);
  }
  QList<DisplayArea> areas;
  for (DisplayID id : ids) {
    const DisplayBounds bounds = services.Bounds(id);
    // Until a screen matches below, the whole height counts as free and availableWidth stays 0,
    // which AvailableArea reads as the whole width.
    DisplayArea area{qint64(bounds.left),   qint64(bounds.top), qint64(bounds.width),
                     qint64(bounds.height), qint64(bounds.top), qint64(bounds.height)};
    // The panels of the desktop take their share where a screen shows it.
    for (const ShownScreen& screen : Screens()) {
      if (screen.geometry !=
          QRect(int(area.left), int(area.top), int(area.width), int(area.height)))
        continue;
      const QRect& available = screen.available;
      area.availableTop = available.y();
      area.availableHeight = available.height();
      area.availableLeft = available.x();
      area.availableWidth = available.width();
      break;
    }
    areas << area;
  }
  return areas;
}

struct Sums {
  qint64 width = 0;
  qint64 height = 0;
};
// Adds widths and heights regardless of arrangement: 1920 x 1080 and 1280 x 1024 give 3200 x 2104.
// Limits built on this are loose; KeepInside does the exact fitting.
Sums SumOf(const QList<DisplayArea>& displays) {
  Sums sums;
  for (const DisplayArea& display : displays) {
    sums.width += display.width;
    sums.height += display.height;
  }
  return sums;
}
}  // namespace

std::function<QList<DisplayArea>()>& DisplaySource() {
  // Handed out by reference, so an assignment swaps the source for later Displays calls. An
  // emptied function gives an empty list there instead of a throw.
  static std::function<QList<DisplayArea>()> source = FromDisplayServices;
  return source;
}

QList<DisplayArea> Displays() { return DisplaySource() ? DisplaySource()() : QList<DisplayArea>(); }

std::function<QList<ShownScreen>()>& ScreenSource() {
  static std::function<QList<ShownScreen>()> source = FromApplication;
  return source;
}

QList<ShownScreen> Screens() { return ScreenSource() ? ScreenSource()() : QList<ShownScreen>(); }

WindowDimensionsTQR Unchanged() { return WindowDimensionsTQR{-1, -1, -1, -1}; }

void FixTopLeft(WindowDimensionsTQR& wanted, const QList<DisplayArea>& displays,
                qint64 menuBarHeight, qint64 frameHeight, qint64 currentWidth) {
  // Without a display every place is out of reach: nothing is moved.
  if (displays.isEmpty()) {
    wanted.Top = wanted.Left = -1;
    return;
  }
  const Sums sums = SumOf(displays);
  // With a menu bar of 25 and a frame of 28, a Top below 54 is dropped. An unset Top of -1 falls
  // under the limit as well and so stays unset.
  if (wanted.Top < menuBarHeight + frameHeight + 1) wanted.Top = -1;
  // Fewer than 20 points of the window would lie right of x = 0.
  if (wanted.Left < 20 - currentWidth) wanted.Left = -1;
  if (sums.height - 20 < wanted.Top) wanted.Top = -1;
  if (sums.width - 20 < wanted.Left) wanted.Left = -1;
}

void FixWidthHeight(WindowDimensionsTQR& wanted, const QList<DisplayArea>& displays,
                    qint64 menuBarHeight, qint64 frameHeight, qint64 minWidth, qint64 maxWidth,
                    qint64 minHeight, qint64 maxHeight) {
  // Without a display the sums are 0 and would shrink the window to nothing.
  if (displays.isEmpty()) {
    wanted.Width = wanted.Height = -1;
    return;
  }
  const Sums sums = SumOf(displays);
  // Only a height above the sum is cut, and then by frame and menu bar too: 1200 against a sum of
  // 1080, with 28 and 25, becomes 1026, while 1080 itself stays.
  if (sums.height < wanted.Height) wanted.Height = sums.height - frameHeight - menuBarHeight - 1;
  if (sums.width < wanted.Width) wanted.Width = sums.width;
  // An unset -1 must skip the limits, or it would turn into the minimum. The outer min lets the
  // maximum win; std::clamp is undefined when the minimum is the larger.
  if (wanted.Width != -1) wanted.Width = std::min(std::max(wanted.Width, minWidth), maxWidth);
  if (wanted.Height != -1) wanted.Height = std::min(std::max(wanted.Height, minHeight), maxHeight);
}

Position CenterOnFirst(const DisplayArea& first, qint64 menuBarHeight, qint64 frameHeight,
                       qint64 width, qint64 height) {
  Position position;
  // A free height of 1055, a window of 600, a frame of 28 and a menu bar of 25 give 427 / 3 + 53,
  // cut to 195.
  position.top =
      static_cast<qint64>(std::trunc(double(first.availableHeight - height - frameHeight) / 3.0 +
                                     double(menuBarHeight + frameHeight)));
  // A window taller than the free height makes the third negative: a height of 1400 gives -71
  // above, which is raised until the frame starts at the free area's top.
  if (position.top < first.availableTop + frameHeight)
    position.top = first.availableTop + frameHeight;
  position.left = static_cast<qint64>(std::trunc(double(first.width) / 2.0 - double(width) / 2.0));
  return position;
}

qint64 ScreenIndex(const QList<DisplayArea>& displays, qint64 left, qint64 top, qint64 width,
                   qint64 height) {
  if (displays.isEmpty()) return -1;
  const qint64 area = height * width;
  QList<std::pair<double, qint64>> shares;
  for (qint64 i = 0; i < displays.size(); ++i) {
    const DisplayArea& display = displays[i];
    qint64 x1 = left - display.left, y1 = top - display.top;
    qint64 x2 = x1 + width, y2 = y1 + height;
    x1 = std::max<qint64>(x1, 0);
    x2 = std::min(x2, display.width);
    y1 = std::max<qint64>(y1, 0);
    y2 = std::min(y2, display.height);
    const qint64 overlap = (x2 < x1 || y2 < y1) ? 0 : (x2 - x1) * (y2 - y1);
    // A window of zero width or height has area 0 and matches the first display here, so the
    // division below never meets a zero area.
    if (overlap == area) return i;
    shares.append({double(overlap) / double(area), i});
  }
  // Ascending and stable, so the last entry has the largest share and, on a tie, the highest
  // index: a window split evenly between displays 0 and 1 gives 1.
  std::stable_sort(shares.begin(), shares.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (shares.last().first == 0) return -1;
  return shares.last().second;
}

QRect AvailableArea(const DisplayArea& display) {
  if (display.availableWidth <= 0)
    return QRect(int(display.left), int(display.availableTop), int(display.width),
                 int(display.availableHeight));
  return QRect(int(display.availableLeft), int(display.availableTop), int(display.availableWidth),
               int(display.availableHeight));
}

qint64 OpeningDisplay(const QList<DisplayArea>& displays, const QRect& frame) {
  if (displays.isEmpty()) return -1;
  const QPoint centre = frame.center();
  qint64 best = 0;
  qint64 bestShare = -1;
  for (qint64 i = 0; i < displays.size(); ++i) {
    const DisplayArea& display = displays[i];
    const QRect bounds(int(display.left), int(display.top), int(display.width),
                       int(display.height));
    if (bounds.contains(centre)) return i;
    const QRect shared = bounds.intersected(frame);
    const qint64 share = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
    // Strictly greater, so tied shares keep the earlier display, unlike ScreenIndex, and a frame
    // off every display ends at index 0.
    if (share > bestShare) {
      bestShare = share;
      best = i;
    }
  }
  return best;
}

QRect KeptArea(const DisplayArea& display, const QList<ShownScreen>& screens, const QRect& frame) {
  const QRect bounds(int(display.left), int(display.top), int(display.width), int(display.height));
  QList<DisplayArea> shown;
  for (const ShownScreen& screen : screens) {
    if (screen.geometry == bounds) return AvailableArea(display);
    const QRect& area = screen.available.isEmpty() ? screen.geometry : screen.available;
    // Screens take the form of displays so that OpeningDisplay and AvailableArea work on them
    // unchanged.
    shown << DisplayArea{screen.geometry.x(),
                         screen.geometry.y(),
                         screen.geometry.width(),
                         screen.geometry.height(),
                         area.y(),
                         area.height(),
                         area.x(),
                         area.width()};
  }
  // Keeps OpeningDisplay from returning -1 as the index below.
  if (shown.isEmpty()) return AvailableArea(display);
  return AvailableArea(shown[OpeningDisplay(shown, frame)]);
}

QRect KeepInside(const QRect& content, const QMargins& frame, const QSize& minimum,
                 const QRect& available) {
  if (available.isEmpty()) return content;
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // The area wins over the window's minimum: a window running past the
  // area's edge loses its buttons there, one shorter than its design scrolls.
  QSize size = content.size().expandedTo(minimum);
  size.setWidth(std::max(1, std::min(size.width(), available.width() - frameWidth)));
  size.setHeight(std::max(1, std::min(size.height(), available.height() - frameHeight)));
  // The frame's top left, pulled in from the right and bottom first so that
  // a frame larger than the area ends with its top left inside.
  int left = content.x() - frame.left();
  int top = content.y() - frame.top();
  // Uses x plus width because QRect::right() is one less. In an area 1920 wide at x = 0, a
  // frameless window 800 wide wanted at 1500 moves to 1120.
  left = std::min(left, available.x() + available.width() - (size.width() + frameWidth));
  top = std::min(top, available.y() + available.height() - (size.height() + frameHeight));
  left = std::max(left, available.x());
  top = std::max(top, available.y());
  return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

}  // namespace WindowPlacement
