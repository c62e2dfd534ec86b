/*
 * Writes a mode's refresh rate and adds detail only where rows would look alike. Among compares
 * the plain text of the mode with that of each other mode of equal size, then decides between
 * plain text, three decimals and an interlaced mark.
 */
#include "display/RefreshRateText.h"

#include "foundation/UniversalExtension.h"

namespace RefreshRateText {

namespace {
const QString kHz = QStringLiteral(" Hz");

QString Fine(double rate) { return QString::number(rate, 'f', 3); }

bool SameSize(const CGDisplayModeTQR& a, const CGDisplayModeTQR& b) {
  return a.Width == b.Width && a.Height == b.Height && a.WidthPixels == b.WidthPixels &&
         a.HeightPixels == b.HeightPixels;
}
}  // namespace

QString Plain(double rate, const QString& automatic) {
  // "0.##" with a point whatever the user's locale.
  return rate > 0 ? UniversalExtension::Double2StrTQR(rate, false, -1) + kHz : automatic;
}

QString Among(const CGDisplayModeTQR& mode, const QList<CGDisplayModeRef>& modes,
              const QString& automatic) {
  const QString plain = Plain(mode.RefreshRate, automatic);
  if (!(mode.RefreshRate > 0)) return plain;
  bool interlacingApart = false, finer = false;
  for (const CGDisplayModeRef& other : modes) {
    if (!other || other.get() == &mode || !SameSize(*other, mode)) continue;
    // Rates of 59.996 and 60.000 share the plain text "60 Hz" and go on to be told apart.
    if (Plain(other->RefreshRate, automatic) != plain) continue;
    if (other->Flag_Interlaced != mode.Flag_Interlaced)
      interlacingApart = true;
    else if (Fine(other->RefreshRate) != Fine(mode.RefreshRate))
      finer = true;
  }
  QString text = finer ? Fine(mode.RefreshRate) + kHz : plain;
  // Only the interlaced mode is marked; its progressive twin keeps the unmarked text. Both details
  // can appear together when different modes call for them.
  if (interlacingApart && mode.Flag_Interlaced) text += QStringLiteral(", interlaced");
  return text;
}

}  // namespace RefreshRateText
