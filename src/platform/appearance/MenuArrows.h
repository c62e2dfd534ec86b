#pragma once
// Qt's menus draw a highlighted row's submenu arrow with a palette changed for
// that one paint, and the style caches the arrow's picture by the palette's
// key: without care, every paint of such a row adds a picture to Qt's cache.
// The program's styles derive from this one, which draws such an arrow with
// an equal palette met before, so that its key stays the same.

#include <QProxyStyle>

class LastingArrowsStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
