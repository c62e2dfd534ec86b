#include "platform/DisplayConnectionLoss.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {
void (*gLastStep)() = nullptr;

int EndAtOnce(Display*) {
  if (gLastStep) {
    try {
      gLastStep();
    } catch (...) {
      // Ending is all that is left to do.
    }
  }
  std::_Exit(1);
}
}  // namespace

namespace Platform {
void EndProcessWhenTheDisplayIsLost(void (*lastStep)()) {
  gLastStep = lastStep;
  XSetIOErrorHandler(&EndAtOnce);
}
}  // namespace Platform
