#include "foundation/ResetRegistry.h"

#include <QList>
#include <utility>

#include "base/Scheduler.h"

namespace ResetRegistry {
namespace {
struct Entry {
  const char* module;
  std::function<void()> reset;
};
QList<Entry>& Entries() {
  static QList<Entry> entries;
  return entries;
}
}  // namespace

bool Register(const char* module, std::function<void()> reset) {
  Entries().append({module, std::move(reset)});
  return true;
}

void ResetAll() {
  for (const Entry& entry : Entries()) entry.reset();
  // The scheduler lies below this floor, so it cannot register. It goes
  // last: a call a module's reset left pending would belong to no launch.
  Scheduler::UseSystemClock();
}
}  // namespace ResetRegistry
