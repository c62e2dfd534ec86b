#pragma once
// The three windows a message box is shown in: application-modal, as a sheet
// over another window, or as a plain window with a close button. Each holds
// one message-box pane and is never listed in the Window menu.

#include "ui/windowing/WindowTQR.h"

class ccMsgBox;

// What the three share: the pane, the size, the Return key.
class MsgBoxHost : public WindowTQR {
  Q_OBJECT

 public:
  ccMsgBox* ctnMsgBox() const { return mPane; }
  // The pane of a message-box window; null for any other window.
  static ccMsgBox* PaneOf(QWidget* window);

 protected:
  MsgBoxHost(int type, Qt::WindowFlags flags);
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  ccMsgBox* mPane = nullptr;
};

class wndMsgBoxModal : public MsgBoxHost {
  Q_OBJECT

 public:
  wndMsgBoxModal();
};

class wndMsgBoxSheet : public MsgBoxHost {
  Q_OBJECT

 public:
  wndMsgBoxSheet();
};

class wndMsgBox : public MsgBoxHost {
  Q_OBJECT

 public:
  wndMsgBox();

 protected:
  void Activated() override;
};
