#include "platform/appearance/ReadableColour.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <algorithm>
#include <cmath>

#include "platform/appearance/MenuArrows.h"

namespace {

double Luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The colour a half-transparent one shows over the background.
QColor Over(const QColor& colour, const QColor& background) {
  if (colour.alpha() == 255) return colour;
  const double a = colour.alphaF();
  const auto mix = [a](double top, double below) { return float(top * a + below * (1 - a)); };
  return QColor::fromRgbF(mix(colour.redF(), background.redF()),
                          mix(colour.greenF(), background.greenF()),
                          mix(colour.blueF(), background.blueF()));
}

// The application's style, polishing the palette the desktop gives so that
// it already has a readable placeholder. That palette then stays the
// desktop's own, shared by every widget; one set on the application is each
// widget's to copy, under a key of its own, and the style's pictures of
// buttons and frames, cached by that key, would be drawn again for every
// window.
class ReadablePlaceholderStyle : public LastingArrowsStyle {
 public:
  using LastingArrowsStyle::LastingArrowsStyle;
  using QProxyStyle::polish;

  void polish(QPalette& palette) override {
    QProxyStyle::polish(palette);
    palette = ReadableColour::WithReadablePlaceholder(palette);
  }
};

class PlaceholderKeeper : public QObject {
 public:
  PlaceholderKeeper() {
    if (!qApp) return;
    if (!dynamic_cast<ReadablePlaceholderStyle*>(QApplication::style()))
      QApplication::setStyle(new ReadablePlaceholderStyle(QApplication::style()));
    qApp->installEventFilter(this);
    Apply();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) Apply();
    return false;
  }

 private:
  // A palette set on the application itself, as some platform themes set
  // theirs, is not the style's to polish.
  static void Apply() {
    const QPalette current = QApplication::palette();
    const QPalette readable = ReadableColour::WithReadablePlaceholder(current);
    // Setting the palette sends the change again, which then finds it readable.
    if (readable != current) QApplication::setPalette(readable);
  }
};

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

QPalette ReadableColour::WithReadablePlaceholder(const QPalette& palette) {
  QPalette result = palette;
  // Disabled boxes are outside the contrast rule and keep their dimmer hint.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor base = palette.color(group, QPalette::Base);
    const QColor shown = Over(palette.color(group, QPalette::PlaceholderText), base);
    const QColor readable = On(shown, base);
    if (readable != palette.color(group, QPalette::PlaceholderText))
      result.setColor(group, QPalette::PlaceholderText, readable);
  }
  return result;
}

std::unique_ptr<QObject> ReadableColour::KeepPlaceholderReadable() {
  return std::make_unique<PlaceholderKeeper>();
}
