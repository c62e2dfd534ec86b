#pragma once
// Stand-in for the desktop-icon layout manager: only the layout table that the
// product's preference hooks fill and write back. The manager replaces it.

#include "foundation/Dictionary.h"

namespace DesktopLayoutManager {

// Captured desktop-icon layouts by resolution key, the value of the preference
// "DesktopLayouts". Null until the preference defaults are set up.
extern DictionaryRef layouts;

}  // namespace DesktopLayoutManager
