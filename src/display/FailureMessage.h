#pragma once
// The message of a caught failure, as the log lines of the display model
// quote it.

#include <QString>
#include <exception>

#include "foundation/RuntimeException.h"

inline QString FailureMessage(const std::exception& e) {
  if (auto runtime = dynamic_cast<const RuntimeException*>(&e)) return runtime->Message();
  return QString::fromUtf8(e.what());
}
