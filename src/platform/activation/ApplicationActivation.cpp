/*
 * Brings the program's own window to the front through Qt, and keeps the one installed activation
 * backend, which callers reach through activation().
 */
#include "platform/activation/ApplicationActivation.h"

#include <QApplication>
#include <QWidget>

#include "platform/ServiceSlot.h"

QWidget* LinuxApplicationActivation::FrontWindow() {
  // Null while another program has the focus; the search below then takes the first visible window
  // that fits.
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // The tray icon is such a window, passed by the window manager; taking
    // the focus there would close the menu opened right after.
    if (widget->isVisible() && widget->windowType() != Qt::Popup &&
        widget->windowType() != Qt::ToolTip &&
        !widget->windowFlags().testFlag(Qt::BypassWindowManagerHint))
      return widget;
  }
  return nullptr;
}

void LinuxApplicationActivation::ActivateIgnoringOtherApps() {
  QWidget* front = FrontWindow();
  // With every window hidden there is nothing to raise, and the call does nothing.
  if (!front) return;
  front->raise();
  // Raising only changes the stacking; the focus is asked for separately, and the window manager
  // may refuse it.
  front->activateWindow();
}

bool LinuxApplicationActivation::IsFrontmost() { return QApplication::activeWindow() != nullptr; }

void SimulatedApplicationActivation::SetActivationPolicy(int newPolicy) {
  policy = newPolicy;
  calls << QStringLiteral("SetActivationPolicy %1").arg(newPolicy);
}

namespace Platform {
ApplicationActivation& activation() {
  return *ServiceSlot<ApplicationActivation, SimulatedApplicationActivation>();
}
void SetActivation(std::unique_ptr<ApplicationActivation> activation) {
  // The previous backend is destroyed here, so references from activation() must not be kept
  // across this call. A null pointer must not be passed, as activation() dereferences the slot
  // unchecked.
  ServiceSlot<ApplicationActivation, SimulatedApplicationActivation>() = std::move(activation);
}
}  // namespace Platform
