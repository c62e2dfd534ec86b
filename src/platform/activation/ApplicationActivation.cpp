#include "platform/activation/ApplicationActivation.h"

#include <QApplication>
#include <QWidget>

#include "platform/ServiceSlot.h"

void LinuxApplicationActivation::ActivateIgnoringOtherApps() {
  QWidget* front = QApplication::activeWindow();
  if (!front) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->windowType() != Qt::Popup &&
          widget->windowType() != Qt::ToolTip) {
        front = widget;
        break;
      }
    }
  }
  if (!front) return;
  front->raise();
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
  ServiceSlot<ApplicationActivation, SimulatedApplicationActivation>() = std::move(activation);
}
}  // namespace Platform
