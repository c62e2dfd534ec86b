#include "display/DesktopLayoutManager.h"

namespace DesktopLayoutManager {
DictionaryRef layouts;
}  // namespace DesktopLayoutManager
