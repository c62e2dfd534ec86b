/*
 * Switches a display to a chosen mode and guards the switch with a way back. ApplyResolution rules
 * out cases that need no change or could not be undone, captures the icon layout if the preference
 * asks for it, applies the mode, then either requests the layout restore or hands over to the
 * confirmation opener. The openers are replaceable functions in one shared object, with defaults
 * that open no window.
 */
#include "statusmenu/StatusMenuItemModeSwitch.h"

#include "base/DebugLog.h"
#include "display/CoreEngine.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"
#include "statusmenu/MenuAlert.h"

namespace StatusMenuItem {
namespace {

bool RememberDesktopIconPositions() {
  return CorePreferences::GetPrefsBoolValue(QStringLiteral("RememberDesktopIconPositions"),
                                            QString(), false);
}

// Each member gets a function because calling an empty std::function throws. Returning false from
// bringConfirmationForward lets ApplyResolution go on.
DisplayWindowOpeners NoOpeners() {
  DisplayWindowOpeners openers;
  openers.showInformation = [](const CGDisplayRef&) {};
  openers.showResolutionDetails = [](const CGDisplayRef&, const CGDisplayModeRef&) {};
  openers.bringConfirmationForward = [] { return false; };
  openers.openConfirmation = [](const CGDisplayRef& display, const CGDisplayModeRef& previousMode,
                                const CGDisplayModeRef&) {
    CoreEngine::ApplyDisplayMode(display->xSourceDisplay, previousMode, true);
  };
  return openers;
}

}  // namespace

DisplayWindowOpeners& displayWindowOpeners() {
  // Built on the first call and returned by reference, so assignments by callers change the shared
  // object.
  static DisplayWindowOpeners openers = NoOpeners();
  return openers;
}

void ResetDisplayWindowOpeners() { displayWindowOpeners() = NoOpeners(); }

void ApplyResolution(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;

  // One confirmation at a time: an open one only comes forward.
  if (displayWindowOpeners().bringConfirmationForward()) return;

  const CGDisplayModeRef previous = display->CurrentMode();
  if (previous && previous->EqualTo(mode)) return;
  // Tested before anything changes: without a previous mode there would be nothing to go back to.
  // A safe mode passes even when the current one is unreadable.
  if (!mode->Safe && !previous) {
    ShowMenuAlert(QStringLiteral(
        "Lumetra could not read the current display mode, so it cannot safely test this "
        "additional mode. Rescan Displays and try again."));
    return;
  }

  // Has to run before the switch, while the old resolution still stands; a failed capture is
  // logged and does not stop the change.
  if (RememberDesktopIconPositions() &&
      !DesktopLayoutManager::CaptureDesktopLayoutForCurrentResolution())
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: optional Finder icon-layout capture was skipped; continuing the "
                       "resolution change."));

  const qint64 result = CoreEngine::ApplyDisplayMode(display->xSourceDisplay, mode, mode->Safe);
  if (result != 0) {
    ShowMenuAlert(QStringLiteral("The display could not use that resolution. Please choose another "
                                 "mode.\n\nError code: ") +
                  QString::number(result));
    return;
  }

  if (mode->Safe) {
    if (RememberDesktopIconPositions()) DesktopLayoutManager::RequestRestoreDesktopLayout();
    return;
  }

  // The check above guarantees that previous is set here, so the opener can revert to it.
  displayWindowOpeners().openConfirmation(display, previous, mode);
}

void ShowResolutionDetails(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;
  displayWindowOpeners().showResolutionDetails(display, mode);
}

}  // namespace StatusMenuItem
