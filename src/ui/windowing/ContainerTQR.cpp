#include "ui/windowing/ContainerTQR.h"

#include <QShowEvent>

#include "ui/windowing/WindowTQR.h"

void ContainerTQR::ResetUndo() { Windowing::ResetUndoOf(Windowing::ControlsOf(this)); }

void ContainerTQR::Event_Opening() {
  if (mHasOpened) return;
  mHasOpened = true;
  Windowing::OpeningControlSweep(Windowing::ControlsOf(this));
  Opening();
}

void ContainerTQR::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (mHasOpened) return;
  Windowing::Guarded("Opening", [this] { Event_Opening(); });
}

void ContainerTQR::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Qt reports a resize once it has happened: one step of it, then its end.
  Windowing::Guarded("Resizing", [this] { Event_Resizing(); });
  Windowing::Guarded("Resized", [this] { Event_Resized(); });
}
