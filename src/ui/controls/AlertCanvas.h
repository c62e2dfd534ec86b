#pragma once
// A small alert icon in a 16 by 16 point square. It takes the paint and
// opening events and raises neither to the window.

#include "ui/controls/CanvasTQR.h"

class AlertCanvas : public CanvasTQR {
 public:
  using CanvasTQR::CanvasTQR;

 protected:
  void Opening() override;
  void Paint(QPainter& g) override;
};
