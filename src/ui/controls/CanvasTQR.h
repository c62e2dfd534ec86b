#pragma once
// The base of the painted controls: an optional two-resolution backdrop drawn
// centred at the window's scale, and mouse state kept up to date before each
// mouse event is passed on.
//
// Each event goes to a virtual handler; a subclass that overrides one takes
// the event, otherwise the handler a window attaches (on...) receives it.

#include <QWidget>
#include <functional>

#include "app/PictureTQR.h"

class QPainter;

class CanvasTQR : public QWidget {
 public:
  explicit CanvasTQR(QWidget* parent = nullptr);

  PictureTQRRef BackdropTQR() const { return mBackdropTQR; }
  // Stores the backdrop and redraws at once, on every write.
  void SetBackdropTQR(PictureTQRRef backdrop);

  bool CheckMouseWithin(qint64 x, qint64 y) const;
  // The window's scale factor truncated to a whole number; 1 without a window.
  int ScaleTQR() const;

  bool MouseIsWithin = false;
  bool MouseIsDown = false;
  qint64 MouseLastDragX = 0;
  qint64 MouseLastDragY = 0;
  qint64 MouseLastX = -1;
  qint64 MouseLastY = -1;

  std::function<void()> onOpening;
  std::function<void(QPainter&)> onPaint;
  std::function<bool(qint64, qint64)> onMouseDown;
  std::function<void(qint64, qint64)> onMouseUp;
  std::function<void(qint64, qint64)> onMouseDrag;
  std::function<void()> onMouseEnter;
  std::function<void()> onMouseExit;
  std::function<void(qint64, qint64)> onMouseMove;

 protected:
  virtual void Opening();
  virtual void Paint(QPainter& g);
  virtual bool MouseDown(qint64 x, qint64 y);
  virtual void MouseUp(qint64 x, qint64 y);
  virtual void MouseDrag(qint64 x, qint64 y);
  virtual void MouseEnter();
  virtual void MouseExit();
  virtual void MouseMove(qint64 x, qint64 y);
  // The scale factor of the window that holds the canvas, 0 without one.
  virtual double WindowScaleFactor() const;

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  PictureTQRRef mBackdropTQR;
  bool WantsMouseUpEvent = false;
  bool mOpened = false;
};
