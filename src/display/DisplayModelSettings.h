#pragma once
// The settings the display model reads, behind functions that start-up points
// at the preferences store. Until then: no custom names, debug mode off.

#include <functional>

#include "foundation/Dictionary.h"

namespace DisplayModelSettings {
// The dictionary preference "CustomDisplayNames": display key → name. May
// raise; null when there is none.
extern std::function<DictionaryRef()> CustomDisplayNames;
// Whether debug mode is on.
extern std::function<bool()> DebuggingEnabled;
// Back to the defaults above (for tests).
void Reset();
}  // namespace DisplayModelSettings
