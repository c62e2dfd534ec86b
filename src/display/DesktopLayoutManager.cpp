#include "display/DesktopLayoutManager.h"

namespace DesktopLayoutManager {
DictionaryRef layouts;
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
