#include "statusmenu/StatusMenuItemModeSwitch.h"

#include "app/CoreBasicUI.h"
#include "display/CoreEngine.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"
#include "statusmenu/MenuAlert.h"
#include "ui/windows/WindowList.h"
#include "ui/windows/wndResolutionDetails.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace StatusMenuItem {
namespace {

bool RememberDesktopIconPositions() {
  return CorePreferences::GetPrefsBoolValue(QStringLiteral("RememberDesktopIconPositions"),
                                            QString(), false);
}

// The first open window of the class, in the application's window order.
template <typename Window>
Window* FirstOpenWindow(const std::function<bool(Window*)>& matches = nullptr) {
  for (const QPointer<QObject>& window : WindowList::Windows())
    if (auto found = qobject_cast<Window*>(window.data()))
      if (!matches || matches(found)) return found;
  return nullptr;
}

}  // namespace

void ApplyResolution(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;

  // One confirmation at a time: an open one only comes forward.
  if (wndUnsafeResolution* open = FirstOpenWindow<wndUnsafeResolution>()) {
    open->Show();
    CoreBasicUI::ActivateApplication();
    return;
  }

  const CGDisplayModeRef previous = display->CurrentMode();
  if (previous && previous->EqualTo(mode)) return;
  if (!mode->Safe && !previous) {
    ShowMenuAlert(QStringLiteral(
        "Lumetra could not read the current display mode, so it cannot safely test this "
        "additional mode. Rescan Displays and try again."));
    return;
  }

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

  wndUnsafeResolution* confirmation = nullptr;
  try {
    confirmation = new wndUnsafeResolution();
    confirmation->Configure(display->xSourceDisplay, previous, mode);
    confirmation->PrepareWindow();
    CoreBasicUI::ActivateApplication();
    confirmation->Show(QString(), false);
  } catch (...) {
    // Without its confirmation the new mode must not stay.
    CoreEngine::ApplyDisplayMode(display->xSourceDisplay, previous, true);
    if (confirmation) {
      confirmation->DiscardWithoutReverting();
      confirmation->deleteLater();
    }
    throw;
  }
}

void ShowResolutionDetails(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;
  wndResolutionDetails* window = FirstOpenWindow<wndResolutionDetails>(
      [&](wndResolutionDetails* candidate) { return candidate->Matches(display, mode); });
  if (window) {
    window->RefreshDisplay(display, mode);
  } else {
    window = new wndResolutionDetails();
    window->Initialize(display, mode);
  }
  CoreBasicUI::ActivateApplication();
  window->Show(QString(), false);
}

}  // namespace StatusMenuItem
