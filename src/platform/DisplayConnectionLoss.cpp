#include "platform/DisplayConnectionLoss.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {
int EndAtOnce(Display*) { std::_Exit(1); }
}  // namespace

namespace Platform {
void EndProcessWhenTheDisplayIsLost() { XSetIOErrorHandler(&EndAtOnce); }
}  // namespace Platform
