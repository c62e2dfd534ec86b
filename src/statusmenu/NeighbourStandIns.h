#pragma once
// Least stand-ins for calls into parts of the program that are still being
// built elsewhere: each goes when its part lands.

#include <QString>

#include "display/CGDisplayTQR.h"

class QObject;

namespace CoreBasicUI {
// The application-modal message box; here the plain message box.
void MsgBoxTQR(const QString& text, bool quotesToDouble, bool modal, bool asSheet, QObject* parent);
}  // namespace CoreBasicUI

namespace StatusMenuItem {
// "Millions (32 bit) · 59.94 Hz", with " · Additional mode" for an unsafe mode.
QString ModeCaption(const CGDisplayModeRef& mode);
}  // namespace StatusMenuItem
