#include "platform/appearance/MenuArrows.h"

#include <QPalette>
#include <deque>

namespace {

// The few palettes such arrows are drawn with: a menu's, highlighted or not,
// in the desktop's light or dark colours. Main thread only, as painting is.
const QPalette& Lasting(const QPalette& palette) {
  static std::deque<QPalette> known;
  constexpr std::size_t kKept = 8;
  for (const QPalette& seen : known)
    if (seen == palette) return seen;
  if (known.size() == kKept) known.pop_front();
  known.push_back(palette);
  return known.back();
}

}  // namespace

const QStyleOption* MenuArrows::WithLastingPalette(QStyle::PrimitiveElement element,
                                                   const QStyleOption* option,
                                                   QStyleOptionMenuItem& copy) {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!item ||
      (element != QStyle::PE_IndicatorArrowRight && element != QStyle::PE_IndicatorArrowLeft))
    return option;
  copy = *item;
  copy.palette = Lasting(item->palette);
  return &copy;
}
