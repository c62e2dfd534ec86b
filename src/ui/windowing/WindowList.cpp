/*
 * Keeps two static lists of guarded pointers to the same windows, one in order of joining and one
 * in stacking order. Add and Remove change both together, while BringToFront reorders only the
 * second. Either list drops its cleared pointers whenever it is fetched, so an index may mean
 * another window after one is destroyed.
 */
#include "ui/windowing/WindowList.h"

namespace WindowList {
namespace {
QList<QPointer<QObject>>& Open() {
  static QList<QPointer<QObject>> windows;
  // Windows destroyed without leaving drop out here.
  windows.removeAll(QPointer<QObject>());
  return windows;
}
QList<QPointer<QObject>>& Stacking() {
  static QList<QPointer<QObject>> windows;
  windows.removeAll(QPointer<QObject>());
  return windows;
}
}  // namespace

qsizetype WindowCount() { return Open().size(); }

QObject* Window(qsizetype index) {
  const QList<QPointer<QObject>>& windows = Open();
  return index >= 0 && index < windows.size() ? windows[index].data() : nullptr;
}

QList<QPointer<QObject>> Windows() { return Open(); }

void Add(QObject* window) {
  if (!window || Open().contains(window)) return;
  Open().append(window);
  Stacking().append(window);
}

void Remove(QObject* window) {
  Open().removeAll(window);
  Stacking().removeAll(window);
}

QList<QPointer<QObject>> FrontToBack() { return Stacking(); }

void BringToFront(QObject* window) {
  // Without this test an unregistered window would enter the stacking list alone.
  if (!window || !Contains(window)) return;
  Stacking().removeAll(window);
  Stacking().prepend(window);
}

bool Contains(const QObject* window) {
  for (const QPointer<QObject>& listed : Open())
    if (listed.data() == window) return true;
  return false;
}

void ForEachOpenWindow(const std::function<void(WindowBase&)>& tell) {
  // Walks a copy, because tell may add or remove windows and so change the list itself.
  for (const QPointer<QObject>& listed : Windows()) {
    // Closed or destroyed by a window told before it.
    if (!listed || !Contains(listed.data())) continue;
    auto* window = dynamic_cast<WindowBase*>(listed.data());
    if (window && window->IsOpenWindow()) tell(*window);
  }
}
}  // namespace WindowList
