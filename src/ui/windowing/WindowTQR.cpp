#include "ui/windowing/WindowTQR.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <algorithm>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "foundation/TextCompare.h"
#include "platform/activation/ApplicationActivation.h"

namespace {
quint64 gNextSerial = 1;
}

WindowTQR::WindowTQR(QWidget* parent) : QWidget(parent, Qt::Window), mSerial(gNextSerial++) {
  // A closed window is gone, as the framework's windows are.
  setAttribute(Qt::WA_DeleteOnClose);
  WindowList::Add(this);
}

WindowTQR::~WindowTQR() { WindowList::Remove(this); }

void WindowTQR::Show(const QString&, bool noActivate) {
  if (!mHasMenuBar) {
    if (App* app = App::Running()) app->MenuBar().InstallIn(this);
    mHasMenuBar = true;
  }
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
  const App* app = App::Running();
  if (CancelClosing(app && app->IsTerminating())) {
    event->ignore();
    return;
  }
  ClosedForSureTQR = true;
  Closing();
  event->accept();
}

namespace {
// A window made with its own button hints has the buttons it names; any
// other gets what the window manager gives every window.
bool HasButton(const QWidget* window, Qt::WindowType hint) {
  const Qt::WindowFlags flags = window->windowFlags();
  return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(hint);
}
}  // namespace

void WindowTQR::Event_MenuBarSelected() {
  if (HasButton(this, Qt::WindowMinimizeButtonHint)) RequiredMenuItem(WindowMinimize()).Enable();
  if (HasButton(this, Qt::WindowMaximizeButtonHint)) RequiredMenuItem(WindowZoom()).Enable();
  if (HasButton(this, Qt::WindowCloseButtonHint)) RequiredMenuItem(FileClose()).Enable();
  MenuBarSelected();
}

bool WindowTQR::HandleMenuItem(const QString& itemName) {
  if (TextEquals(itemName, QStringLiteral("FileClose"))) return _FileClose_Action();
  if (TextEquals(itemName, QStringLiteral("WindowMinimize"))) return _WindowMinimize_Action();
  if (TextEquals(itemName, QStringLiteral("WindowZoom"))) return _WindowZoom_Action();
  return false;
}

bool WindowTQR::_FileClose_Action() {
  close();
  return true;
}

bool WindowTQR::_WindowMinimize_Action() {
  showMinimized();
  return true;
}

bool WindowTQR::_WindowZoom_Action() {
  if (isMaximized())
    showNormal();
  else
    showMaximized();
  return true;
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

void CloseWindowsForQuit() {
  // The windows as they were when the quit began; closing one may close others.
  QList<QPointer<QWidget>> snapshot;
  for (QWidget* window : ApplicationWindows()) snapshot << QPointer<QWidget>(window);
  for (const QPointer<QWidget>& window : snapshot) {
    if (!window) continue;
    auto* ours = qobject_cast<WindowTQR*>(window.data());
    window->close();
    if (ours && window && !ours->ClosedForSureTQR) {
      ours->setWindowModified(false);
      ours->close();
    }
  }
}
}  // namespace Windowing
