#pragma once
// The mode switch started from the status menu, and the details window of a
// mode. Called by the action dispatcher on the main thread once the menu has
// closed, with a display freshly read from the online list.

#include <functional>

#include "display/CGDisplayTQR.h"

namespace StatusMenuItem {

// The display windows the menu's actions open. The start-up installs them;
// until then nothing opens, and a mode that needs a confirmation is set back
// at once.
struct DisplayWindowOpeners {
  std::function<void(const CGDisplayRef&)> showInformation;
  std::function<void(const CGDisplayRef&, const CGDisplayModeRef&)> showResolutionDetails;
  // True when a confirmation was open and came forward.
  std::function<bool()> bringConfirmationForward;
  // Raises after setting the previous mode back when it cannot open.
  std::function<void(const CGDisplayRef& display, const CGDisplayModeRef& previousMode,
                     const CGDisplayModeRef& newMode)>
      openConfirmation;
};
DisplayWindowOpeners& displayWindowOpeners();
void ResetDisplayWindowOpeners();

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
