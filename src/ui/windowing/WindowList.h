#pragma once
// The one registry of the program's windows, in the application's window
// order, index 0 first (the oldest). Windows join when they are made and
// leave when they close or are destroyed.

#include <QObject>
#include <QPointer>
#include <functional>

#include "ui/windowing/WindowBase.h"

namespace WindowList {
qsizetype WindowCount();
// Null outside 0 .. WindowCount() - 1.
QObject* Window(qsizetype index);
// A copy, so that windows may close while the caller walks it.
QList<QPointer<QObject>> Windows();
void Add(QObject* window);
void Remove(QObject* window);
bool Contains(const QObject* window);

// The same windows front-most first, as the desktop stacks them: a window
// moves to the front when it is shown or activated; a new one starts at the
// back. The framework keeps no such order, so the windows report it here.
QList<QPointer<QObject>> FrontToBack();
void BringToFront(QObject* window);

// Tells every open window in order. A window that leaves or closes while an
// earlier one is told is not told.
void ForEachOpenWindow(const std::function<void(WindowBase&)>& tell);

// The first open window of this kind for which matches holds (any, without
// matches), or null: single-instance windows are shown again rather than
// opened twice.
template <class Window>
Window* FirstOpenWindow(const std::function<bool(Window*)>& matches = nullptr) {
  for (const QPointer<QObject>& listed : Windows()) {
    auto* found = qobject_cast<Window*>(listed.data());
    if (!found) continue;
    if (const auto* base = dynamic_cast<const WindowBase*>(found); base && !base->IsOpenWindow())
      continue;
    if (!matches || matches(found)) return found;
  }
  return nullptr;
}
}  // namespace WindowList
