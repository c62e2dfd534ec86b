#pragma once
// The window of the program's own message box. Lower parts show a message
// through CoreBasicUI::MsgBoxTQR, which the start-up points here.

#include <QString>

#include "app/CoreBasicUI.h"

class QWidget;

namespace CoreBasicUI {
// Builds and shows the box's window itself: what MsgBoxTQR ends in once the
// platform's message box has handed the message on, and MsgBoxTQR's sheet or
// window that is not modal.
void ShowMsgBoxWindow(const QString& text, bool quotesToDouble, bool modal, bool asSheet,
                      QWidget* parent);

// The message taken apart: repaired (no NUL), quotes replaced, line ends
// made LF, then split at the first blank line. Nothing is trimmed.
struct MsgBoxParts {
  QString header;
  QString description;
};
MsgBoxParts MsgBoxSplitTQR(const QString& text, bool quotesToDouble);

// The box's vertical layout in points, from the labels' measured heights,
// the window's top and the usable area of the screen that holds it.
struct MsgBoxLayoutInput {
  bool hasHeader = true;
  int headerBest = 0;
  int headerLine = 17;  // one line of the header's font
  int descriptionBest = 0;
  int descriptionLine = 14;
  int buttonHeight = 20;  // more where the font needs it
  int windowTop = 0;      // of the content, below the frame's title bar
  bool onScreen = false;  // false: no screen holds the window, no limit
  int availableTop = 0;
  int availableHeight = 0;
  // The window manager's frame above and below the content.
  int frameTop = 0;
  int frameBottom = 0;
};
struct MsgBoxLayout {
  int headerHeight = 0;
  int descriptionTop = 0;
  int descriptionHeight = 0;
  int buttonTop = 0;
  int windowHeight = 0;
  int windowTop = 0;
};
MsgBoxLayout MsgBoxLayoutTQR(const MsgBoxLayoutInput& in);
}  // namespace CoreBasicUI
