#include "statusmenu/NeighbourStandIns.h"

#include "foundation/UniversalExtension.h"
#include "platform/messagebox/PlainMessageBox.h"

namespace CoreBasicUI {
void MsgBoxTQR(const QString& text, bool, bool, bool, QObject*) {
  Platform::plainMessageBox().Show(text);
}
}  // namespace CoreBasicUI

namespace StatusMenuItem {
QString ModeCaption(const CGDisplayModeRef& mode) {
  if (!mode) return QStringLiteral("Display mode");
  QStringList parts;
  if (CGDisplayModeTQR::PixelEncoding2BitDepth(mode->New_PixelEncoding) > 0)
    parts << mode->DisplayBitDepth();
  parts << (mode->RefreshRate > 0
                ? UniversalExtension::Double2StrTQR(mode->RefreshRate, false, -1) +
                      QStringLiteral(" Hz")
                : QStringLiteral("Automatic refresh rate"));
  if (!mode->Safe) parts << QStringLiteral("Additional mode");
  return parts.join(QStringLiteral(" · "));
}
}  // namespace StatusMenuItem
