#pragma once
// Runs the event loop until the condition holds or the deadline passes;
// an X server's answers arrive as socket events. The loop must block between
// turns: the connection reads what xcb has queued just before the loop
// blocks, which QTest::qWaitFor's turns never do.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  QTimer wake;
  wake.start(20);
  QElapsedTimer elapsed;
  elapsed.start();
  while (!condition()) {
    if (elapsed.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
