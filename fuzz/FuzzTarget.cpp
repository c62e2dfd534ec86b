/*
 * Keeps the list that registration objects fill and turns failed checks into FuzzFailure
 * exceptions.
 */
#include "FuzzTarget.h"

#include <QString>

namespace {
// Built on first use, so static registrations in other files work in whatever order they run.
std::vector<FuzzTarget>& Registry() {
  static std::vector<FuzzTarget> targets;
  return targets;
}
}  // namespace

void FuzzCheck(bool condition, const char* message) {
  if (!condition) throw FuzzFailure(message);
}

void FuzzCheck(bool condition, const std::string& message) {
  if (!condition) throw FuzzFailure(message);
}

void FuzzCheck(bool condition, const QString& message) {
  if (!condition) throw FuzzFailure(message.toStdString());
}

const std::vector<FuzzTarget>& FuzzTargets() { return Registry(); }

FuzzRegistration::FuzzRegistration(const char* name, FuzzFunction run) {
  // Stores the name's pointer, not its text, which must outlive the list.
  Registry().push_back({name, run});
}
