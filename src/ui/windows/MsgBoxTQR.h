#pragma once
// Stand-in for the program's message box: until the message boxes of their
// own arrive, messages go to the framework's plain message box, which shows
// the text up to the first blank line as heading and the rest as body.

#include <QString>

class QWidget;

namespace CoreBasicUI {
// Shows text (a header, a blank line, a description) and returns when the
// user has dismissed it. The quote, modal, sheet and parent arguments shape
// the program's own box; the plain box is always application-modal.
void MsgBoxTQR(const QString& text, bool doubleQuotes, bool modal, bool asSheet, QWidget* parent);
}  // namespace CoreBasicUI
