#pragma once
// The maths of placing windows on the displays, apart from any window:
// keeping a wanted rectangle reachable, centring on the first display and
// finding the display that holds a window. Displays are in the windows'
// coordinates (points, y downward), the main display first.

#include <QList>
#include <QMargins>
#include <QRect>
#include <functional>

#include "foundation/UniversalExtension.h"

using UniversalExtension::WindowDimensionsTQR;

namespace WindowPlacement {

struct DisplayArea {
  qint64 left = 0;
  qint64 top = 0;
  qint64 width = 0;
  qint64 height = 0;
  qint64 availableTop = 0;
  qint64 availableHeight = 0;
  // Panels at the sides; a width of 0 leaves the whole width available.
  qint64 availableLeft = 0;
  qint64 availableWidth = 0;
};

// The part of the display that windows may cover: without the panels.
QRect AvailableArea(const DisplayArea& display);

// Where the displays come from: by default the display services' online
// displays, the main one first, with the available area of the screen that
// covers each. Tests replace it.
std::function<QList<DisplayArea>()>& DisplaySource();
QList<DisplayArea> Displays();

// A rectangle whose fields are all -1: nothing to change.
WindowDimensionsTQR Unchanged();

// Top or left that would leave the window out of reach becomes -1. Only the
// displays' summed sizes count, not where they stand. With no display at all
// both become -1.
void FixTopLeft(WindowDimensionsTQR& wanted, const QList<DisplayArea>& displays,
                qint64 menuBarHeight, qint64 frameHeight, qint64 currentWidth);
// Width and height no larger than the displays' sums, then within the
// window's limits (the maximum wins over a larger minimum). With no display
// at all both become -1.
void FixWidthHeight(WindowDimensionsTQR& wanted, const QList<DisplayArea>& displays,
                    qint64 menuBarHeight, qint64 frameHeight, qint64 minWidth, qint64 maxWidth,
                    qint64 minHeight, qint64 maxHeight);

struct Position {
  qint64 top = 0;
  qint64 left = 0;
};
// Centred across the first display and a third of the way down its free height.
Position CenterOnFirst(const DisplayArea& first, qint64 menuBarHeight, qint64 frameHeight,
                       qint64 width, qint64 height);

// The first display that holds the whole window, else the one with the
// largest share of it; -1 on no display and with no displays at all.
qint64 ScreenIndex(const QList<DisplayArea>& displays, qint64 left, qint64 top, qint64 width,
                   qint64 height);

// The display a window's frame opens on: the one holding the frame's centre,
// else the one with the largest share of it, else the first; -1 with no
// displays at all.
qint64 OpeningDisplay(const QList<DisplayArea>& displays, const QRect& frame);

// The content rectangle moved, and made smaller where it must, so that the
// window with its frame lies inside the available area: at least as large as
// its minimum, unless the area is smaller still, where the area wins. A frame
// larger than the area (wider than the area is) keeps its top left corner
// (title bar and close button) inside it.
QRect KeepInside(const QRect& content, const QMargins& frame, const QSize& minimum,
                 const QRect& available);

}  // namespace WindowPlacement
