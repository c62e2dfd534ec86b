/*
 * Picks the colour for a template tray icon by comparing relative luminances.
 */
#include "platform/statusbar/TrayAppearance.h"

#include <cmath>

namespace {
double Channel(double value) {
  return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}
double Luminance(const QColor& colour) {
  return 0.2126 * Channel(colour.redF()) + 0.7152 * Channel(colour.greenF()) +
         0.0722 * Channel(colour.blueF());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The larger value goes on top, so the order of the arguments does not matter.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TrayTint(const TrayColors& colors, const QPalette& palette) {
  if (colors.foreground.isValid()) return colors.foreground;
  if (colors.background.isValid()) {
    const QColor black(Qt::black), white(Qt::white);
    // On white, black scores 1.05 / 0.05 = 21 and white scores 1, so black wins; a tie goes to
    // black.
    return ContrastRatio(black, colors.background) >= ContrastRatio(white, colors.background)
               ? black
               : white;
  }
  return palette.color(QPalette::WindowText);
}
