#include "display/DesktopLayoutManager.h"

#include "app/CoreBasicUI.h"
#include "display/StoredDictionaries.h"
#include "foundation/CorePreferences.h"

namespace DesktopLayoutManager {
DictionaryRef layouts;
bool mShuttingDown = false;
int iPermissionChecksRequested = 0;

void RequestFinderPermissionCheck(bool) {
  if (mShuttingDown) return;
  ++iPermissionChecksRequested;
}

void LoadLayouts() {
  if (layouts) return;
  layouts = StoredDictionaries::ReadOrRaise(QStringLiteral("DesktopLayouts"),
                                            QStringLiteral("desktop icon layouts"));
  if (!layouts) layouts = NewDictionary();
}

void SaveLayouts() {
  // Without layouts nothing was loaded yet: writing would remove the stored
  // ones.
  if (layouts) StoredDictionaries::Write(QStringLiteral("DesktopLayouts"), layouts);
}

void PreferencesReloaded() {
  layouts.reset();
  try {
    LoadLayouts();
  } catch (const std::exception& e) {
    layouts = NewDictionary();
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: desktop icon layouts could not be reloaded: ") +
        QString::fromUtf8(e.what()));
  }
}

void Shutdown() { mShuttingDown = true; }

std::function<bool()> CaptureStandIn;
int iCaptureRequests = 0;
int iRestoreRequests = 0;

bool CaptureDesktopLayoutForCurrentResolution() {
  ++iCaptureRequests;
  return CaptureStandIn ? CaptureStandIn() : false;
}

void RequestRestoreDesktopLayout() { ++iRestoreRequests; }

void ResetStandIn() {
  CaptureStandIn = nullptr;
  iCaptureRequests = 0;
  iRestoreRequests = 0;
}
}  // namespace DesktopLayoutManager
