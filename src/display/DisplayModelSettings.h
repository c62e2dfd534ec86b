#pragma once
// The settings the display model reads, behind functions that tests replace:
// by default the preference "CustomDisplayNames" and the run's debugging mode.

#include <functional>

#include "base/Dictionary.h"

namespace DisplayModelSettings {
// The dictionary preference "CustomDisplayNames": display key → name. May
// raise; null when there is none.
extern std::function<DictionaryRef()> CustomDisplayNames;
// Whether debug mode is on.
extern std::function<bool()> DebuggingEnabled;
// Back to the defaults above.
void Reset();
}  // namespace DisplayModelSettings
