#pragma once
// The maker's base class of every window: its close bookkeeping, the way it
// is shown with the main menu bar, and its part of the menu-bar upkeep (Close,
// Minimize, Zoom). The toolbar and window state join it later.

#include <QList>
#include <QString>
#include <QWidget>

#include "app/MenuHandlerLevel.h"
#include "ui/windowing/WindowBase.h"
#include "ui/windowing/WindowList.h"

class WindowTQR : public QWidget, public MenuHandlerLevel, public WindowBase {
  Q_OBJECT

 public:
  explicit WindowTQR(QWidget* parent = nullptr);
  ~WindowTQR() override;

  // Shows the window without a parent; unless noActivate, first brings the
  // application to the front when it is not already. The text is not used.
  void Show(const QString& text = {}, bool noActivate = false);

  // 1 utility window, 2 alert panel, 3 document window; others change nothing.
  int AnimationStyle() const { return mAnimationStyle; }
  void SetAnimationStyle(int style);

  bool IncludeInWindowMenu = true;
  // Set first thing when the window really closes.
  bool ClosedForSureTQR = false;
  bool IsOpenWindow() const override { return !ClosedForSureTQR; }

  // Order in which windows were made, for a stable window order.
  quint64 CreationSerial() const { return mSerial; }

  // While it is the front window: switches on Minimize, Zoom and Close where
  // the window has those buttons, then lets the window have its turn.
  void Event_MenuBarSelected() override;
  // The window-level handlers, by item name.
  bool HandleMenuItem(const QString& itemName) override;
  bool _FileClose_Action();
  bool _WindowMinimize_Action();
  bool _WindowZoom_Action();

 protected:
  // True refuses the close.
  virtual bool CancelClosing(bool appQuitting);
  // The window's own closing step, after the base's.
  virtual void Closing() {}
  void closeEvent(QCloseEvent* event) override;
  // The window's own part of the menu-bar upkeep, after the base's.
  virtual void MenuBarSelected() {}

 private:
  int mAnimationStyle = 0;
  quint64 mSerial = 0;
  bool mHasMenuBar = false;
};

namespace Windowing {
// The application's open windows in the framework's order: windows of the
// base class from the oldest, then other visible windows. Menus, tool tips
// and closed windows are left out.
QList<QWidget*> ApplicationWindows();
// At quit: asks each of them to close, in that order; one of ours that
// refuses (most likely over unsaved changes) loses them and is closed again.
void CloseWindowsForQuit();
// The first of them of that class, or null: single-instance windows are
// shown again rather than opened twice.
template <class Window>
Window* FirstOpenWindow() {
  return WindowList::FirstOpenWindow<Window>();
}
}  // namespace Windowing
