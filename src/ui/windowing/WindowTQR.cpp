#include "ui/windowing/WindowTQR.h"

#include <QApplication>
#include <QCloseEvent>
#include <algorithm>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "platform/activation/ApplicationActivation.h"

namespace {
quint64 gNextSerial = 1;
}

WindowTQR::WindowTQR(QWidget* parent) : QWidget(parent, Qt::Window), mSerial(gNextSerial++) {
  // A closed window is gone, as the framework's windows are.
  setAttribute(Qt::WA_DeleteOnClose);
}

void WindowTQR::Show(const QString&, bool noActivate) {
  if (!noActivate && (Platform::activation().ActivationPolicy() != ActivationPolicy::kRegular ||
                      !QApplication::activeWindow()))
    CoreBasicUI::ActivateApplication();
  show();
  raise();
  if (!noActivate) activateWindow();
}

void WindowTQR::SetAnimationStyle(int style) {
  // X11 window managers choose their own animations; the value is kept so
  // callers read back what they set.
  if (style >= 1 && style <= 3) mAnimationStyle = style;
}

bool WindowTQR::CancelClosing(bool) { return false; }

void WindowTQR::closeEvent(QCloseEvent* event) {
  if (CancelClosing(App::Current().IsTerminating())) {
    event->ignore();
    return;
  }
  ClosedForSureTQR = true;
  Closing();
  event->accept();
}

namespace Windowing {
QList<QWidget*> ApplicationWindows() {
  QList<WindowTQR*> ours;
  QList<QWidget*> others;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isWindow()) continue;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    if (auto* window = qobject_cast<WindowTQR*>(widget)) {
      if (!window->ClosedForSureTQR) ours << window;
    } else if (widget->isVisible()) {
      others << widget;
    }
  }
  std::sort(ours.begin(), ours.end(),
            [](WindowTQR* a, WindowTQR* b) { return a->CreationSerial() < b->CreationSerial(); });
  QList<QWidget*> all(ours.begin(), ours.end());
  return all + others;
}
}  // namespace Windowing
