#pragma once
// The plain message box of a program without a display: the text goes to the
// standard error stream, so a start-up that cannot show a window still tells
// why it ends.

#include "platform/messagebox/PlainMessageBox.h"

class StandardErrorMessageBox : public PlainMessageBox {
 public:
  void Show(const QString& text) override;
};
