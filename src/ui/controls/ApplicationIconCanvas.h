#pragma once
// The application's icon in a 64 by 64 point square, from the program's own
// images, else from the icon the system shows for the program's folder.

#include "ui/controls/CanvasTQR.h"

class ApplicationIconCanvas : public CanvasTQR {
 public:
  using CanvasTQR::CanvasTQR;

 protected:
  void Opening() override;
  // Draws the icon, then passes the painter to the window's onPaint.
  void Paint(QPainter& g) override;
};
