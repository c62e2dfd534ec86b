#include "ui/windows/wndMsgBox.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/ccMsgBox.h"

namespace {
constexpr int kMovableModal = 1;
constexpr int kSheet = 8;
const Qt::WindowFlags kTitleOnly = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}  // namespace

MsgBoxHost::MsgBoxHost(int type, Qt::WindowFlags flags) : WindowTQR(nullptr, type) {
  setWindowFlags(flags);
  setWindowTitle(QString());
  // Its layout sizes the labels for their text itself, and cuts a
  // description too long for the screen on purpose.
  FitsTextWhenShown = false;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window is as large as the pane: not resizable.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  mPane = new ccMsgBox(this);
  layout->addWidget(mPane);
  mPane->HandleOpening();
  Windowing::PlaceCentred(this);
}

ccMsgBox* MsgBoxHost::PaneOf(QWidget* window) {
  auto* host = qobject_cast<MsgBoxHost*>(window);
  return host ? host->ctnMsgBox() : nullptr;
}

void MsgBoxHost::keyPressEvent(QKeyEvent* event) {
  // The default button of a plain window: Return and Enter press it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    mPane->btnDismiss()->click();
    return;
  }
  WindowTQR::keyPressEvent(event);
}

void MsgBoxHost::showEvent(QShowEvent* event) {
  WindowTQR::showEvent(event);
  mPane->btnDismiss()->setFocus();
  CheckFrame();
}

// The window manager's frame arrives with a move of the content.
void MsgBoxHost::moveEvent(QMoveEvent* event) {
  WindowTQR::moveEvent(event);
  CheckFrame();
}

void MsgBoxHost::resizeEvent(QResizeEvent* event) {
  WindowTQR::resizeEvent(event);
  CheckFrame();
}

QMargins MsgBoxHost::FrameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect content = window->geometry();
  return {content.left() - frame.left(), content.top() - frame.top(),
          frame.right() - content.right(), frame.bottom() - content.bottom()};
}

void MsgBoxHost::CheckFrame() {
  // Moves made while fitting, and by the user, leave the frame as it is.
  if (isVisible()) FitFor(FrameOf(this));
}

// Announced after the box was fitted for a guess, perhaps once shown.
void MsgBoxHost::FrameAnnounced() {
  if (!FitToFrame) return WindowTQR::FrameAnnounced();
  FitFor(AnnouncedFrameTQR());
}

void MsgBoxHost::FitFor(const QMargins& frame) {
  // Not framed yet: the frame it was fitted for still stands.
  if (!FitToFrame || mFitting || frame.isNull() || frame == mFrameFitted) return;
  mFitting = true;
  Windowing::Guarded("FitToFrame", [this, frame] { FitToFrame(frame); });
  mFitting = false;
}

wndMsgBoxModal::wndMsgBoxModal() : MsgBoxHost(kMovableModal, Qt::Dialog | kTitleOnly) {}

wndMsgBoxSheet::wndMsgBoxSheet() : MsgBoxHost(kSheet, Qt::Sheet | kTitleOnly) {}

wndMsgBox::wndMsgBox()
    : MsgBoxHost(WindowType::kDocument, Qt::Window | kTitleOnly | Qt::WindowCloseButtonHint) {}

void wndMsgBox::Activated() { update(); }
