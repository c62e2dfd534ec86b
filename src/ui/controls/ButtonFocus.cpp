#include "ui/controls/ButtonFocus.h"

#include <QKeyEvent>

#include "foundation/CorePreferences.h"

namespace CoreBasicUI {
bool ButtonsAcceptFocus() {
  return CorePreferences::GetPrefsNumberValue(QStringLiteral("AppleKeyboardUIMode"),
                                              QStringLiteral("NSGlobalDomain")) == 3;
}
}  // namespace CoreBasicUI

bool IsPushKeyTQR(const QKeyEvent& event) {
  int code = event.text().isEmpty() ? 0 : event.text().at(0).unicode();
  // Keys that carry no text of their own still count by what they stand for.
  if (code == 0) {
    if (event.key() == Qt::Key_Return) code = 13;
    if (event.key() == Qt::Key_Enter) code = 3;
    if (event.key() == Qt::Key_Space) code = 32;
  }
  return code == 3 || code == 13 || code == 32;
}
