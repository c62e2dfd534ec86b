#include "platform/appearance/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

}  // namespace

double ReadableColour::Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColour::On(const QColor& wanted, const QColor& background, double ratio) {
  if (Contrast(wanted, background) >= ratio) return wanted;
  // Towards white on a dark background, towards black on a light one, in
  // small steps so the hue stays recognisable.
  const QColor end = Luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
  QColor best = end;
  for (int step = 1; step <= 40; ++step) {
    const double t = step / 40.0;
    const QColor mixed =
        QColor::fromRgbF(float(wanted.redF() + (end.redF() - wanted.redF()) * t),
                         float(wanted.greenF() + (end.greenF() - wanted.greenF()) * t),
                         float(wanted.blueF() + (end.blueF() - wanted.blueF()) * t));
    if (Contrast(mixed, background) >= ratio) {
      best = mixed;
      break;
    }
  }
  return best;
}
