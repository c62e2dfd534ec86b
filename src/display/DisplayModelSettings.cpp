/*
 * Fills the two function variables with defaults that look up the preference or the cached debug
 * flag at each call, and registers Reset, which puts those defaults back after a replacement.
 */
#include "display/DisplayModelSettings.h"

#include "app/Startup.h"
#include "foundation/CorePreferences.h"
#include "foundation/ResetRegistry.h"

namespace DisplayModelSettings {
namespace {
DictionaryRef StoredCustomNames() {
  return CorePreferences::GetPrefsDictionaryValue(QStringLiteral("CustomDisplayNames"));
}
bool RunInDebugMode() { return Startup::CachedDebugMode; }
}  // namespace

std::function<DictionaryRef()> CustomDisplayNames = StoredCustomNames;
std::function<bool()> DebuggingEnabled = RunInDebugMode;

void Reset() {
  CustomDisplayNames = StoredCustomNames;
  DebuggingEnabled = RunInDebugMode;
}

namespace {
const bool kResetRegistered = ResetRegistry::Register("DisplayModelSettings", &Reset);
}  // namespace
}  // namespace DisplayModelSettings
