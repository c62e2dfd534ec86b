/*
 * Keeps the Window menu's entries in step with the open document windows. WindowMenuCreate
 * replaces the entries with disabled, unticked ones, and WindowMenuEnable later ticks, retitles
 * and enables those whose window still resolves. An entry is tied to its window by both a guarded
 * pointer and the handle in Tag, and RepresentedWindowTQR checks the two again whenever the entry
 * is used.
 */
#include "ui/windowing/WindowMenu.h"

#include <QHash>
#include <QMenu>
#include <algorithm>

#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/WindowTQR.h"

void MenuItem_Window::SetTitle(const QString& title) {
  mTitle = title;
  // QString::replace works in place, so a copy is escaped: "R&D" is shown from "R&&D" while mTitle
  // keeps "R&D".
  QString shown = title;
  setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

WindowTQR* MenuItem_Window::RepresentedWindowTQR() {
  // The search by handle runs only while the pointer is empty. A window that fails the tests below
  // stays remembered, so a hidden one resolves again once it is visible.
  if (!RepresentedWindowRefTQR) {
    for (QWidget* widget : Windowing::ApplicationWindows()) {
      auto* window = qobject_cast<WindowTQR*>(widget);
      if (window && window->Handle() != 0 && window->Handle() == Tag) {
        RepresentedWindowRefTQR = window;
        break;
      }
    }
  }
  WindowTQR* window = RepresentedWindowRefTQR.data();
  if (!window || window->ClosedForSureTQR || !window->isVisible() ||
      window->Type() != WindowType::kDocument || !window->IncludeInWindowMenu ||
      window->Handle() == 0 || window->Handle() != Tag)
    return nullptr;
  return window;
}

bool MenuItem_Window::MenuItemSelected() {
  WindowTQR* window = RepresentedWindowTQR();
  if (!window) return false;
  if (window->isMinimized()) window->showNormal();
  window->Show(QString(), false);
  return true;
}

void MenuItem_Window::MenuBarSelected() {
  if (RepresentedWindowTQR()) Enable();
}

namespace CoreBasicUI {
bool IsListedWindow(QWidget* widget) {
  auto* window = qobject_cast<WindowTQR*>(widget);
  // Qt counts a minimised window as visible, so it stays listed and its entry can restore it.
  return window && window->Type() == WindowType::kDocument && window->isVisible() &&
         !window->ClosedForSureTQR && window->IncludeInWindowMenu;
}

void WindowMenuCreate() {
  // Windows made before the menu bar (and in tests) have no menu to keep.
  if (!HasApplicationMenuBar()) return;
  DesktopMenuItemTQR* menu = WindowMenu();
  if (!menu) return;
  const QList<MenuItemTQR*> items = menu->Children();
  for (qsizetype i = items.size() - 1; i >= 0; --i) {
    if (auto* entry = qobject_cast<MenuItem_Window*>(items[i])) {
      menu->SubMenu()->removeAction(entry);
      // It may be the entry being chosen right now.
      entry->deleteLater();
    }
  }
  for (QWidget* widget : Windowing::ApplicationWindows()) {
    if (!IsListedWindow(widget)) continue;
    auto* window = static_cast<WindowTQR*>(widget);
    auto* entry = new MenuItem_Window;
    entry->SetTitle(window->windowTitle());
    entry->setCheckable(true);
    entry->setChecked(false);
    entry->Tag = window->Handle();
    entry->RepresentedWindowRefTQR = window;
    // Stays disabled until WindowMenuEnable or MenuBarSelected finds that the window resolves.
    entry->setEnabled(false);
    entry->SetAutoEnabled(false);
    menu->Append(entry);
  }
}

void WindowMenuEnable() {
  if (DesktopMenuItemTQR* debugLog = HelpDebugLog()) debugLog->Enable();
  QHash<quintptr, WindowTQR*> listed;
  quintptr checked = 0;
  bool anyChecked = false;
  const QList<QWidget*> windows = Windowing::ApplicationWindows();
  // The list runs front-most first, so this is the front visible window, whether listed or not.
  const auto front = std::find_if(windows.begin(), windows.end(),
                                  [](const QWidget* window) { return window->isVisible(); });
  for (QWidget* widget : windows) {
    if (!IsListedWindow(widget)) continue;
    auto* window = static_cast<WindowTQR*>(widget);
    // Only the front-most window carries the mark: none while it is minimised
    // or not listed (the settings window in front ticks nothing).
    if (front != windows.end() && *front == widget && !window->IsMinimizedTQR()) {
      checked = window->Handle();
      // The flag is needed beside the handle, since a checked value of 0 alone would match an
      // entry whose Tag is 0.
      anyChecked = true;
    }
    listed.insert(window->Handle(), window);
  }
  if (DesktopPreferencesMenuItemTQR* settings = EditPreferences()) settings->Enable();
  if (DesktopMenuItemTQR* menu = WindowMenu()) {
    const QList<MenuItemTQR*> items = menu->Children();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
      auto* entry = qobject_cast<MenuItem_Window*>(items[i]);
      if (!entry) continue;
      WindowTQR* window = listed.value(entry->Tag, nullptr);
      // Both routes to the window must agree; otherwise the entry keeps its present tick, title
      // and enabled state.
      if (!window || window != entry->RepresentedWindowTQR()) continue;
      // With the front window's handle 7, entries tagged 5 and 7 end up unticked and ticked, so an
      // old mark is cleared in the same pass.
      entry->setChecked(!window->IsMinimizedTQR() && anyChecked && checked == entry->Tag);
      entry->SetTitle(window->windowTitle());
      entry->Enable();
    }
  }
  // Raising acts on any shown window, the unlisted settings window included.
  if (!listed.isEmpty() || front != windows.end())
    if (DesktopMenuItemTQR* bringAll = WindowBringAlltoFront()) bringAll->Enable();
}

bool ParentsEnabledTQR(const QWidget* control) {
  // The own flag: isEnabled() would fold in the window's state as well. The
  // walk ends below the window or an embedded pane, whose state is not asked.
  for (const QWidget* c = control; c; c = c->parentWidget()) {
    if (c->testAttribute(Qt::WA_ForceDisabled)) return false;
    const QWidget* parent = c->parentWidget();
    // For a button in a group box in a window, the button and then the box are tested, and the
    // walk stops because the box's parent is the window. A null control skips the loop and counts
    // as enabled.
    if (!parent || c->isWindow() || parent->isWindow() || qobject_cast<const ContainerTQR*>(parent))
      return true;
  }
  return true;
}
}  // namespace CoreBasicUI
