#include "platform/appearance/MenuArrows.h"

#include <QPalette>
#include <QStyleOptionMenuItem>
#include <deque>

namespace {

// The few palettes such arrows are drawn with: a menu's, highlighted or not,
// in the desktop's light or dark colours. A copy shares the kept palette's
// data and so its key, and stays whole when the next call lets that one go.
// Main thread only, as painting is.
QPalette Lasting(const QPalette& palette) {
  static std::deque<QPalette> known;
  constexpr std::size_t kKept = 8;
  for (const QPalette& seen : known)
    if (seen == palette) return seen;
  if (known.size() == kKept) known.pop_front();
  known.push_back(palette);
  return known.back();
}

}  // namespace

void LastingArrowsStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!item || (element != PE_IndicatorArrowRight && element != PE_IndicatorArrowLeft)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  QStyleOptionMenuItem lasting = *item;
  lasting.palette = Lasting(item->palette);
  QProxyStyle::drawPrimitive(element, &lasting, painter, widget);
}
