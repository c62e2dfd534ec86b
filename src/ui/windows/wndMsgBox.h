#pragma once
// The three windows a message box is shown in: application-modal, as a sheet
// over another window, or as a plain window with a close button. Each holds
// one message-box pane and is never listed in the Window menu.

#include <QMargins>
#include <functional>

#include "ui/windowing/WindowTQR.h"

class ccMsgBox;

// What the three share: the pane, the size, the Return key.
class MsgBoxHost : public WindowTQR {
  Q_OBJECT

 public:
  ccMsgBox* ctnMsgBox() const { return mPane; }
  // The pane of a message-box window; null for any other window.
  static ccMsgBox* PaneOf(QWidget* window);

  // The box is sized before it is shown, for the frame it is expected to
  // get; once the window manager announces or gives it another, the box is
  // fitted again for that frame.
  std::function<void(const QMargins& frame)> FitToFrame;
  void SetFrameFitted(const QMargins& frame) { mFrameFitted = frame; }
  // The frame around a window's content; none until it is framed.
  static QMargins FrameOf(const QWidget* window);

 protected:
  MsgBoxHost(int type, Qt::WindowFlags flags);
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void FrameAnnounced() override;

 private:
  void CheckFrame();
  void FitFor(const QMargins& frame);

  ccMsgBox* mPane = nullptr;
  QMargins mFrameFitted;
  bool mFitting = false;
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
