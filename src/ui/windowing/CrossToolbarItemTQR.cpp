/*
 * Fills in the description of one toolbar item; the longer constructor builds on the shorter one,
 * then checks the icon's 2x picture and sets its resolution.
 */
#include "ui/windowing/CrossToolbarItemTQR.h"

#include <cmath>

#include "app/ExtensionGraphics.h"
#include "base/RuntimeException.h"

CrossToolbarItemTQR::CrossToolbarItemTQR(const QString& identifier, const QString& caption,
                                         const QVariant& tag, PictureTQRRef icon, qint64 style,
                                         bool enabled, bool pressed)
    : Identifier(identifier),
      Tag(tag),
      Caption(caption),
      Enabled(enabled),
      Style(style),
      Icon(std::move(icon)),
      Pressed(pressed),
      IconIsTemplate(true) {}

CrossToolbarItemTQR::CrossToolbarItemTQR(const QString& identifier, const QString& caption,
                                         const QVariant& tag, PictureTQRRef icon,
                                         PictureTQRRef selectedIcon, qint64 style, bool enabled,
                                         bool pressed)
    : CrossToolbarItemTQR(identifier, caption, tag, std::move(icon), style, enabled, pressed) {
  SelectedIcon = std::move(selectedIcon);
  // An item may go without an icon, and then there is nothing to check. SelectedIcon is stored as
  // it is.
  if (!Icon) return;
  if (!Icon->Pic2x || Icon->Pic2x->isNull())
    throw NilObjectException(QStringLiteral("The toolbar icon has no 2x picture."));
  // A taller 2x picture declares a height of 32 points.
  const int height = Icon->Pic2x->height();
  // Points are pixels * 72 / dpi, so 64 pixels get 64 / 32 * 72 = 144 dpi and measure 32 points.
  // Fractions are cut: 50 pixels give 112, not 112.5. Pictures of 32 pixels or fewer keep their
  // own resolution.
  if (height > 32)
    ExtensionGraphics::SetResolutionTQR(*Icon->Pic2x,
                                        std::trunc(static_cast<double>(height) / 32.0 * 72.0));
}
