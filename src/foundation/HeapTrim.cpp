#include "foundation/HeapTrim.h"

#include <malloc.h>

#include "base/Scheduler.h"
#include "foundation/ResetRegistry.h"
#include "platform/x11/X11Connection.h"

namespace HeapTrim {
namespace {

const char kOwner = 0;
const Scheduler::CallKey kTrimKey{&kOwner, "Trim"};
constexpr qint64 kQuietMs = 1000;

std::function<void()> Default() {
  return [] {
    // What Xlib noted of Qt's requests is heap too, kept until it reads a
    // reply: it goes first.
    X11Connection::SettleApplicationXlib();
    malloc_trim(0);
  };
}

void ResetState() { Trimmer() = Default(); }
const bool kResetRegistered = ResetRegistry::Register("HeapTrim", &ResetState);

}  // namespace

std::function<void()>& Trimmer() {
  static std::function<void()> trimmer = Default();
  return trimmer;
}

void RequestSoon() {
  Scheduler::CancelCallLater(kTrimKey);
  Scheduler::CallLater(kQuietMs, kTrimKey, [] { Trimmer()(); });
}

}  // namespace HeapTrim
