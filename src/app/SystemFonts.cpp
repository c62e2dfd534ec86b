/*
 * Derives the small font from the application's current font on each call, so the comparisons
 * follow a changed application font.
 */
#include "app/SystemFonts.h"

#include <QApplication>
#include <algorithm>

namespace SystemFonts {
namespace {
bool SameFamilyAndSize(const QFont& font, const QFont& system) {
  return font.family() == system.family() && font.pointSizeF() == system.pointSizeF() &&
         font.pixelSize() == system.pixelSize();
}
}  // namespace

QFont Small() {
  QFont font = QApplication::font();
  // A font sized in pixels reports a point size of -1. Its scaled pixel size is cut to a whole
  // number, 15 giving 12, and kept at 1 or more.
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * 0.85);
  else
    font.setPixelSize(std::max(1, int(font.pixelSize() * 0.85)));
  return font;
}

bool IsSystem(const QFont& font) { return SameFamilyAndSize(font, QApplication::font()); }

bool IsSmallSystem(const QFont& font) { return SameFamilyAndSize(font, Small()); }
}  // namespace SystemFonts
