#include "ui/windowing/WindowTQR.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QWindow>
#include <exception>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/ExtensionRectControl.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "foundation/DebugLog.h"
#include "foundation/TextCompare.h"
#include "platform/activation/ApplicationActivation.h"
#include "ui/windowing/WindowMenu.h"

namespace {
quint64 gNextSerial = 1;

Qt::WindowFlags FlagsFor(int type) {
  if (type == WindowType::kGlobalFloating) return Qt::Tool | Qt::WindowStaysOnTopHint;
  if (type == WindowType::kFloating) return Qt::Tool;
  return Qt::Window;
}

// Qt must never see an exception leave an event handler.
template <class Fn>
void Guarded(const char* where, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& error) {
    CoreBasicUI::DebugLogTQR(QString::fromLatin1(where) + QStringLiteral(": ") +
                             QString::fromUtf8(error.what()));
  } catch (...) {
    CoreBasicUI::DebugLogTQR(QString::fromLatin1(where) + QStringLiteral(": unknown exception"));
  }
}

// Whether a new window needs the application brought forward first; the
// first question that answers yes decides.
bool ActivationNeeded() {
  ApplicationActivation& activation = Platform::activation();
  if (activation.ActivationPolicy() != ActivationPolicy::kRegular) return true;
  if (!activation.IsFrontmost()) return true;
  return activation.DeclaresUIElement();
}
}  // namespace

WindowTQR::WindowTQR(QWidget* parent, int type)
    : QWidget(parent, FlagsFor(type)), mType(type), mSerial(gNextSerial++) {
  // A closed window is gone, as the framework's windows are.
  setAttribute(Qt::WA_DeleteOnClose);
  WindowList::Add(this);
  SetupWindowBasics();
}

WindowTQR::~WindowTQR() {
  TeardownWindow();
  WindowList::Remove(this);
}

quintptr WindowTQR::Handle() const { return static_cast<quintptr>(internalWinId()); }

void WindowTQR::SetupWindowBasics() {
  if (mHasInitialized) return;
  mHasInitialized = true;
  mResizeWait = std::make_unique<TimerWindowResizeWait>();
  mResizeWait->SetInterface(this);
  mWaitNotFullScreen = std::make_unique<TimerWindowWaitNotFullScreen>();
  mWaitNotFullScreen->SetInterface(this);
  mWaitNotFullScreen->SetPeriod(1);
  mWaitNotFullScreen->SetRunMode(Scheduler::Timer::Mode::Off);
}

void WindowTQR::TeardownWindow() {
  if (mResizeWait) {
    mResizeWait->SetRunMode(Scheduler::Timer::Mode::Off);
    mResizeWait->SetInterface(nullptr);
    mResizeWait.reset();
  }
  if (mWaitNotFullScreen) {
    mWaitNotFullScreen->SetRunMode(Scheduler::Timer::Mode::Off);
    mWaitNotFullScreen->SetInterface(nullptr);
    mWaitNotFullScreen.reset();
  }
}

void WindowTQR::ShowPlain(QWidget* parent) {
  if (!mHasMenuBar) {
    if (App* app = App::Running()) app->MenuBar().InstallIn(this);
    mHasMenuBar = true;
  }
  if (parent && parentWidget() != parent) setParent(parent, windowFlags());
  // Before the show: its Opening lists the windows with this one in front.
  WindowList::BringToFront(this);
  show();
  raise();
}

void WindowTQR::Show(const QString&, bool noActivate) {
  if (ActivationNeeded() && !noActivate) CoreBasicUI::ActivateApplication();
  ShowPlain(nullptr);
  if (!noActivate) activateWindow();
}

void WindowTQR::ShowModal() {
  if (ActivationNeeded()) CoreBasicUI::ActivateApplication();
  setWindowModality(Qt::ApplicationModal);
  ShowPlain(nullptr);
  activateWindow();
  QPointer<WindowTQR> self(this);
  QEventLoop loop;
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  while (self && self->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void WindowTQR::HideFloaters() {
  QList<WindowTQR*> toHide;
  for (QWidget* widget : Windowing::ApplicationWindows()) {
    auto* window = qobject_cast<WindowTQR*>(widget);
    if (!window || !IsFloatingType(window->Type())) continue;
    const quintptr handle = window->Handle();
    mHiddenHandles << handle;
    // The handle alone could name a recycled X11 window; the guard cannot.
    mHiddenFloaters << Floater{window, handle};
    toHide << window;
  }
  for (WindowTQR* window : toHide) window->hide();
}

void WindowTQR::Show(QWidget* parent) {
  if (HideFloatersWhenShow) {
    HideFloaters();
    HasHiddenFloaters = true;
  }
  ShowPlain(parent);
}

void WindowTQR::ShowModal(QWidget* parent) {
  HideFloaters();
  HasHiddenFloaters = true;
  setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  ShowPlain(parent);
  QPointer<WindowTQR> self(this);
  QEventLoop loop;
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  while (self && self->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void WindowTQR::SetAnimationStyle(int style) {
  // X11 window managers choose their own animations; the value is kept so
  // callers read back what they set.
  if (style >= 1 && style <= 3) mAnimationStyle = style;
}

bool WindowTQR::CancelClosing(bool) { return false; }

void WindowTQR::HandleOpening() {
  // The controls as they stand when the window first shows.
  const QList<QWidget*> controls = findChildren<QWidget*>();
  for (QWidget* control : controls) {
    if (control->isWindow()) continue;
    AdjustControlHeightForWin32TQR(control);
    DebugCheckControlHeightsMacTQR(control);
  }
  CoreBasicUI::WindowMenuCreate();
  Opening();
}

void WindowTQR::HandleActivation(bool active) {
  if (ClosedForSureTQR || Handle() == 0) return;
  if (active) WindowList::BringToFront(this);
  CoreBasicUI::WindowMenuCreate();
  IsActive = active;
  ActivateDeactivate();
  if (active)
    Activated();
  else
    Deactivated();
}

void WindowTQR::HandleClosing() {
  ClosedForSureTQR = true;
  Closing();
  // Each still-hidden floater once, in the application's window order.
  QList<WindowTQR*> toClose;
  for (QWidget* widget : Windowing::ApplicationWindows()) {
    auto* window = qobject_cast<WindowTQR*>(widget);
    if (!window || window->isVisible() || window == this) continue;
    for (const Floater& floater : mHiddenFloaters) {
      if (floater.window == window && floater.handle == window->Handle()) {
        toClose << window;
        break;
      }
    }
  }
  QList<QPointer<WindowTQR>> guarded(toClose.begin(), toClose.end());
  for (const QPointer<WindowTQR>& window : guarded)
    if (window) window->close();
  CoreBasicUI::WindowMenuCreate();
}

void WindowTQR::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (mHasOpened) return;
  mHasOpened = true;
  Guarded("Opening", [this] { HandleOpening(); });
}

void WindowTQR::closeEvent(QCloseEvent* event) {
  bool refused = false;
  Guarded("CancelClosing", [&] {
    const App* app = App::Running();
    refused = CancelClosing(app && app->IsTerminating());
  });
  if (refused) {
    event->ignore();
    return;
  }
  event->accept();
  Guarded("Closing", [this] { HandleClosing(); });
}

void WindowTQR::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    const bool active = isActiveWindow();
    Guarded(active ? "Activated" : "Deactivated", [&] { HandleActivation(active); });
  } else if (event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMaximized = change->oldState().testFlag(Qt::WindowMaximized);
    if (isMaximized() && !wasMaximized) {
      IsMaximizedTQR = true;
      Guarded("Maximize", [this] { Maximize(); });
    } else if (!isMaximized() && !isMinimized() &&
               (wasMaximized || change->oldState().testFlag(Qt::WindowMinimized))) {
      mIsRestoring = true;
      IsMaximizedTQR = false;
      Guarded("Restored", [this] { Restored(); });
    }
  }
}

void WindowTQR::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  mIsRestoring = false;
  Guarded("Moved", [this] { Moved(); });
}

void WindowTQR::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Guarded("Resized", [this] {
    Resized();
    SetupWindowBasics();
  });
}

void WindowTQR::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Guarded("Paint", [&] { Paint(painter); });
}

void WindowTQR::ActivateDeactivate() {
  if (ClosedForSureTQR || Handle() == 0) return;
  try {
    RefreshControl(this);
  } catch (const std::exception& error) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("ActivateDeactivate_Safe exception: ") +
                             QString::fromUtf8(error.what()));
  } catch (...) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("ActivateDeactivate_Safe exception: "));
  }
}

void WindowTQR::RefreshControl(QObject* target) {
  auto* widget = qobject_cast<QWidget*>(target);
  if (!widget) return;
  if (auto* list = qobject_cast<QAbstractItemView*>(widget)) {
    // Every cell, as the selection colour follows the window's state.
    list->viewport()->update();
    return;
  }
  const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (widget == this || !children.isEmpty()) {
    for (QWidget* child : children)
      if (!child->isWindow()) RefreshControl(child);
    widget->update();
    return;
  }
  // Self-painted controls draw their active look themselves.
  if (widget->testAttribute(Qt::WA_OpaquePaintEvent) || widget->autoFillBackground() ||
      widget->property("selfPainted").toBool())
    widget->update();
}

FolderItem WindowTQR::GetWindowFileTQR() const {
  const QString path = windowFilePath();
  return path.isEmpty() ? FolderItem() : FolderItem(path);
}

void WindowTQR::SetWindowFileTQR(const FolderItem& file) {
  setWindowFilePath(file.NativePath());
  mAssociatedFile = file;
}

void WindowTQR::DebugCheckControlHeightsMacTQR(QWidget* control) {
  auto* label = qobject_cast<QLabel*>(control);
  // A layout sizes its labels itself; only hand-placed ones can be wrong.
  if (!label || (label->parentWidget() && label->parentWidget()->layout())) return;
  const int height = label->height();
  const int expected = ExtensionRectControl::GetBestHeightTQR(label);
  if (height == expected) return;
  // The system font at its default size lays out in whole lines of 17.
  if (!label->testAttribute(Qt::WA_SetFont) && height % 17 == 0) return;
  CoreBasicUI::DebugLogTQR(QStringLiteral("Invalid Control Height (is: %1; should be: %2) on ")
                               .arg(height)
                               .arg(expected) +
                           ExtensionRectControl::PathToControlTQR(label) +
                           QStringLiteral("; Contents: ") + label->text());
}

namespace {
// A window made with its own button hints has the buttons it names; any
// other gets what the window manager gives every window.
bool HasButton(const QWidget* window, Qt::WindowType hint) {
  const Qt::WindowFlags flags = window->windowFlags();
  return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(hint);
}

void EnableIfPresent(DesktopMenuItemTQR* (*accessor)()) {
  if (DesktopMenuItemTQR* item = accessor()) item->Enable();
}
}  // namespace

void WindowTQR::Event_MenuBarSelected() {
  if (ClosedForSureTQR || Handle() == 0) return;
  if (HasButton(this, Qt::WindowMinimizeButtonHint)) EnableIfPresent(&WindowMinimize);
  if (HasButton(this, Qt::WindowMaximizeButtonHint)) EnableIfPresent(&WindowZoom);
  if (HasButton(this, Qt::WindowCloseButtonHint)) EnableIfPresent(&FileClose);
  MenuBarSelected();
}

bool WindowTQR::HandleMenuItem(const QString& itemName) {
  struct Command {
    const char* name;
    bool (WindowTQR::*handler)();
  };
  static const Command kCommands[] = {
      {"WindowMinimize", &WindowTQR::_WindowMinimize_Action},
      {"WindowZoom", &WindowTQR::_WindowZoom_Action},
      {"FileClose", &WindowTQR::_FileClose_Action},
      {"ViewHideShowToolbar", &WindowTQR::_ViewHideShowToolbar_Action},
      {"ViewCustomizeToolbar", &WindowTQR::_ViewCustomizeToolbar_Action},
      {"ToolbarViewIcons", &WindowTQR::_ToolbarViewIcons_Action},
      {"ToolbarViewText", &WindowTQR::_ToolbarViewText_Action},
      {"ToolbarViewIconsText", &WindowTQR::_ToolbarViewIconsText_Action},
      {"ToolbarViewSmall", &WindowTQR::_ToolbarViewSmall_Action},
  };
  for (const Command& command : kCommands)
    if (TextEquals(itemName, QLatin1String(command.name))) return (this->*command.handler)();
  return false;
}

bool WindowTQR::_WindowMinimize_Action() {
  MinimizeTQR();
  return true;
}

bool WindowTQR::_WindowZoom_Action() {
  if (IsMaximizedTQR)
    showNormal();
  else
    MaximizeTQR();
  return true;
}

bool WindowTQR::_FileClose_Action() {
  if (Handle() != 0) close();
  return true;
}

// No window carries a toolbar facade yet: the toolbar commands are handled
// and change nothing.
bool WindowTQR::_ViewHideShowToolbar_Action() { return true; }
bool WindowTQR::_ViewCustomizeToolbar_Action() { return true; }
bool WindowTQR::_ToolbarViewIcons_Action() { return true; }
bool WindowTQR::_ToolbarViewText_Action() { return true; }
bool WindowTQR::_ToolbarViewIconsText_Action() { return true; }
bool WindowTQR::_ToolbarViewSmall_Action() { return true; }

namespace Windowing {
QList<QWidget*> ApplicationWindows() {
  QList<QWidget*> all;
  for (const QPointer<QObject>& listed : WindowList::FrontToBack()) {
    auto* window = qobject_cast<WindowTQR*>(listed.data());
    if (window && !window->ClosedForSureTQR) all << window;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isWindow() || qobject_cast<WindowTQR*>(widget)) continue;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    if (widget->isVisible()) all << widget;
  }
  return all;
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
