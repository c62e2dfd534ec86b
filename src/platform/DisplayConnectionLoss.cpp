#include "platform/DisplayConnectionLoss.h"

#include <X11/Xlib.h>

#include <QString>
#include <QtGlobal>
#include <cstdlib>

namespace {
void (*gLastStep)() = nullptr;
QtMessageHandler gPreviousHandler = nullptr;

void RunLastStepOnce() {
  void (*step)() = gLastStep;
  gLastStep = nullptr;
  if (!step) return;
  try {
    step();
  } catch (...) {
    // Ending is all that is left to do.
  }
}

int EndAtOnce(Display*) {
  RunLastStepOnce();
  std::_Exit(1);
}

// Qt's own connection notices the loss as often as ours do; it says so and
// then exits by itself, so its word is the only moment left to act.
void WatchQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("The X11 connection broke"))) RunLastStepOnce();
  if (gPreviousHandler) gPreviousHandler(type, context, text);
}
}  // namespace

namespace Platform {
void EndProcessWhenTheDisplayIsLost(void (*lastStep)()) {
  gLastStep = lastStep;
  XSetIOErrorHandler(&EndAtOnce);
  if (lastStep) {
    const QtMessageHandler previous = qInstallMessageHandler(&WatchQtMessages);
    if (previous != &WatchQtMessages) gPreviousHandler = previous;
  }
}
}  // namespace Platform
