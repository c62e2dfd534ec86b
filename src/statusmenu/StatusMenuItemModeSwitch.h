#pragma once
// The mode switch started from the status menu, and the details window of a
// mode. Called by the action dispatcher on the main thread once the menu has
// closed, with a display freshly read from the online list.

#include "display/CGDisplayTQR.h"

namespace StatusMenuItem {

// Switches the display to the mode: refused while a confirmation is open or
// when a mode that needs confirmation cannot be tested, nothing for the
// current mode; a safe mode is applied permanently, any other for the
// running application only with a 15-second confirmation. Failures the user
// must know of are shown here; an error while the confirmation opens is
// raised after the previous mode was set back.
void ApplyResolution(const CGDisplayRef& display, const CGDisplayModeRef& mode);
// Shows the one details window of that mode of that display.
void ShowResolutionDetails(const CGDisplayRef& display, const CGDisplayModeRef& mode);

}  // namespace StatusMenuItem
