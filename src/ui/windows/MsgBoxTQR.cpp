#include "ui/windows/MsgBoxTQR.h"

#include "platform/messagebox/PlainMessageBox.h"

namespace CoreBasicUI {
void MsgBoxTQR(const QString& text, bool, bool, bool, QWidget*) {
  Platform::plainMessageBox().Show(text);
}
}  // namespace CoreBasicUI
