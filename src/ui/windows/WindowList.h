#pragma once
// The application's open windows in order, index 0 first: the display
// engine walks them to refresh the display windows and to revert unconfirmed
// modes at quit. Windows add themselves when they open and leave when they
// close.

#include <QObject>
#include <QPointer>

namespace WindowList {
qsizetype WindowCount();
// Null outside 0 .. WindowCount() - 1.
QObject* Window(qsizetype index);
// A copy, so that windows may close while the caller walks it.
QList<QPointer<QObject>> Windows();
void Add(QObject* window);
void Remove(QObject* window);
}  // namespace WindowList
