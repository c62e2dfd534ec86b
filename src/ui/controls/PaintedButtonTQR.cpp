/*
 * Turns the push keys into the Action event by way of the virtual Push, and schedules a redraw
 * when the window's activation or the control's enabled state changes, since the enabled look
 * depends on both. Other keys go on to the canvas.
 */
#include "ui/controls/PaintedButtonTQR.h"

#include <QKeyEvent>

#include "ui/controls/ButtonFocus.h"
#include "ui/windowing/WindowMenu.h"

void PaintedButtonTQR::Push() { RaiseAction(0, 0); }

void PaintedButtonTQR::RaiseAction(qint64 x, qint64 y) {
  // An unset handler is skipped, as calling an empty std::function throws.
  if (onAction) onAction(x, y);
}

bool PaintedButtonTQR::IsActiveTQR() const { return isActiveWindow(); }

bool PaintedButtonTQR::EnabledLookTQR() const {
  return IsActiveTQR() && isEnabled() && CoreBasicUI::ParentsEnabledTQR(this);
}

void PaintedButtonTQR::ApplyFocusSettingTQR() {
  setFocusPolicy(CoreBasicUI::ButtonsAcceptFocus() ? Qt::StrongFocus : Qt::NoFocus);
}

bool PaintedButtonTQR::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate ||
      type == QEvent::EnabledChange)
    update();
  return CanvasTQR::event(event);
}

void PaintedButtonTQR::keyPressEvent(QKeyEvent* event) {
  if (!TakesPushKeysTQR() || !IsPushKeyTQR(*event)) {
    CanvasTQR::keyPressEvent(event);
    return;
  }
  event->accept();
  Push();
}
