#pragma once
// The Window menu: one entry per listed window, front-most first, after the
// menu's fixed items; the check mark on the front window; the upkeep of the
// Debug Log, Settings and Bring All to Front items.

#include <QPointer>
#include <QString>

#include "app/DesktopMenuItemTQR.h"

class QWidget;
class WindowTQR;

// One entry of the Window menu. It finds its window through a guarded pointer
// checked against the window's handle, so a recycled handle never matches.
class MenuItem_Window : public DesktopMenuItemTQR {
  Q_OBJECT

 public:
  explicit MenuItem_Window(QObject* parent = nullptr) : DesktopMenuItemTQR(parent) {}

  // The title exactly, even one that reads as access-key markup or "-".
  void SetTitle(const QString& title);
  QString Title() const { return mTitle; }
  quintptr Tag = 0;
  QPointer<WindowTQR> RepresentedWindowRefTQR;

  // The represented window while it can still be listed, else null.
  WindowTQR* RepresentedWindowTQR();
  bool MenuItemSelected() override;

 protected:
  void MenuBarSelected() override;

 private:
  QString mTitle;
};

namespace CoreBasicUI {
// Whether the Window menu may list the window.
bool IsListedWindow(QWidget* window);
// Rebuilds the window entries; the fixed items keep their places.
void WindowMenuCreate();
void WindowMenuEnable();
// The control and every enclosing control up to the window are enabled by
// their own flag; a window's state is never consulted.
bool ParentsEnabledTQR(const QWidget* control);
}  // namespace CoreBasicUI
