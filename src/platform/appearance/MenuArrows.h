#pragma once
// Qt's menus draw a highlighted row's submenu arrow with a palette changed for
// that one paint, and the style caches the arrow's picture by the palette's
// key: without care, every paint of such a row adds a picture to Qt's cache.
// A proxy style hands its arrows through here first.

#include <QStyle>
#include <QStyleOptionMenuItem>

namespace MenuArrows {

// The option to draw the primitive with: for a menu row's submenu arrow, a
// copy in `copy` whose palette is an equal one met before, and so keeps its
// key; else the option itself.
const QStyleOption* WithLastingPalette(QStyle::PrimitiveElement element, const QStyleOption* option,
                                       QStyleOptionMenuItem& copy);

}  // namespace MenuArrows
