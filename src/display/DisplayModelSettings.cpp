#include "display/DisplayModelSettings.h"

namespace DisplayModelSettings {
std::function<DictionaryRef()> CustomDisplayNames = [] { return DictionaryRef(); };
std::function<bool()> DebuggingEnabled = [] { return false; };

void Reset() {
  CustomDisplayNames = [] { return DictionaryRef(); };
  DebuggingEnabled = [] { return false; };
}
}  // namespace DisplayModelSettings
