/*
 * Turns Qt's widget events into the canvas's own handlers, which by default call the function a
 * window attached. Mouse positions are cut to whole points and the public mouse fields are updated
 * before a handler runs, so handlers can read them. Painting goes from the backdrop to Paint,
 * which therefore draws on top.
 */
#include "ui/controls/CanvasTQR.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "app/ExtensionGraphics.h"

namespace {
// Floor, not truncation: a drag to -0.4 gives -1, outside the canvas, where truncation would give
// 0, inside.
qint64 X(const QMouseEvent* event) { return qint64(std::floor(event->position().x())); }
qint64 Y(const QMouseEvent* event) { return qint64(std::floor(event->position().y())); }
}  // namespace

// Without tracking, Qt sends moves only while a button is held, and MouseMove would not fire on
// hovering.
CanvasTQR::CanvasTQR(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void CanvasTQR::SetBackdropTQR(PictureTQRRef backdrop) {
  mBackdropTQR = std::move(backdrop);
  repaint();
}

bool CanvasTQR::CheckMouseWithin(qint64 x, qint64 y) const {
  if (x < 0 || x > qint64(width()) - 1) return false;
  if (y < 0 || y > qint64(height()) - 1) return false;
  return true;
}

double CanvasTQR::WindowScaleFactor() const {
  const QWidget* holder = window();
  // Before the window has a native handle the factor is 0, which ScaleTQR turns into 1.
  if (!holder || !holder->windowHandle()) return 0;
  return holder->devicePixelRatioF();
}

int CanvasTQR::ScaleTQR() const {
  // A factor of 1.5 gives 1, and 2.75 gives 2.
  const double factor = std::trunc(WindowScaleFactor());
  return factor >= 1 ? int(factor) : 1;
}

void CanvasTQR::Opening() {
  if (onOpening) onOpening();
}

void CanvasTQR::Paint(QPainter& g) {
  if (onPaint) onPaint(g);
}

bool CanvasTQR::MouseDown(qint64 x, qint64 y) { return onMouseDown && onMouseDown(x, y); }

void CanvasTQR::MouseUp(qint64 x, qint64 y) {
  if (onMouseUp) onMouseUp(x, y);
}

void CanvasTQR::MouseDrag(qint64 x, qint64 y) {
  if (onMouseDrag) onMouseDrag(x, y);
}

void CanvasTQR::MouseEnter() {
  if (onMouseEnter) onMouseEnter();
}

void CanvasTQR::MouseExit() {
  if (onMouseExit) onMouseExit();
}

void CanvasTQR::MouseMove(qint64 x, qint64 y) {
  if (onMouseMove) onMouseMove(x, y);
}

void CanvasTQR::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event on each showing; the flag is set before Opening so that a nested show
  // cannot run it twice.
  if (mOpened) return;
  mOpened = true;
  Opening();
}

void CanvasTQR::paintEvent(QPaintEvent*) {
  QPainter g(this);
  // A backdrop without its 1x picture has no size to centre by.
  if (mBackdropTQR && mBackdropTQR->Pic) {
    // Centred by the 1x size whatever the scale: width 100 and picture 33 give 33. A larger
    // picture starts at a negative offset.
    const int x = int((width() - mBackdropTQR->Pic->width()) / 2.0);
    const int y = int((height() - mBackdropTQR->Pic->height()) / 2.0);
    ExtensionGraphics::DrawPictureTQR(g, mBackdropTQR, x, y, ScaleTQR());
  }
  Paint(g);
}

void CanvasTQR::mousePressEvent(QMouseEvent* event) {
  const qint64 x = X(event), y = Y(event);
  MouseLastDragX = x;
  MouseLastDragY = y;
  MouseIsWithin = CheckMouseWithin(x, y);
  MouseIsDown = true;
  // Claim the press in every case, so its drags and release come here.
  event->accept();
  // The result decides only whether MouseUp follows; drags are passed on either way.
  WantsMouseUpEvent = MouseDown(x, y);
}

void CanvasTQR::mouseMoveEvent(QMouseEvent* event) {
  const qint64 x = X(event), y = Y(event);
  event->accept();
  if (MouseIsDown) {
    // Drops moves within the same whole point, counted from the press.
    if (x == MouseLastDragX && y == MouseLastDragY) return;
    MouseLastDragX = x;
    MouseLastDragY = y;
    MouseIsWithin = CheckMouseWithin(x, y);
    MouseDrag(x, y);
    return;
  }
  MouseIsWithin = CheckMouseWithin(x, y);
  MouseLastX = x;
  MouseLastY = y;
  MouseMove(x, y);
}

void CanvasTQR::mouseReleaseEvent(QMouseEvent* event) {
  const qint64 x = X(event), y = Y(event);
  event->accept();
  MouseIsWithin = CheckMouseWithin(x, y);
  MouseIsDown = false;
  if (WantsMouseUpEvent) MouseUp(x, y);
}

void CanvasTQR::enterEvent(QEnterEvent*) {
  MouseIsWithin = true;
  MouseEnter();
}

void CanvasTQR::leaveEvent(QEvent*) {
  MouseIsWithin = false;
  MouseLastX = -1;
  MouseLastY = -1;
  MouseExit();
}
