#include "ui/windows/wndResolutionDetails.h"

#include "app/CoreBasicUI.h"
#include "statusmenu/DisplayFavorites.h"
#include "ui/windowing/WindowList.h"

wndResolutionDetails::wndResolutionDetails(CGDisplayRef display, CGDisplayModeRef mode)
    : myDisplay(std::move(display)), myMode(mode), mShownMode(std::move(mode)) {
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
}

// A window closed at quit is gone before the engine tells its listeners.
wndResolutionDetails::~wndResolutionDetails() { CoreEngine::RemoveListener(this); }

void wndResolutionDetails::PreferencesReloaded() {
  mCalls.append(QStringLiteral("PreferencesReloaded"));
}

void wndResolutionDetails::RefreshAppearance() {
  mCalls.append(QStringLiteral("RefreshAppearance"));
}
void wndResolutionDetails::Initialize(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;
  myDisplay = display;
  myMode = mode;
  mShownMode = mode;
  mCalls.append(QStringLiteral("Initialize %1").arg(display->UniqueUD));
}

bool wndResolutionDetails::Matches(const CGDisplayRef& display,
                                   const CGDisplayModeRef& mode) const {
  if (!display || !mode || !myDisplay || !mShownMode) return false;
  if (DisplayFavorites::ModeSignature(mode) != DisplayFavorites::ModeSignature(mShownMode) ||
      mode->New_PixelEncoding != mShownMode->New_PixelEncoding)
    return false;
  const QString key = DisplayFavorites::StableDisplayKey(display);
  const QString shownKey = DisplayFavorites::StableDisplayKey(myDisplay);
  if (!key.isEmpty() || !shownKey.isEmpty()) return key == shownKey;
  // Without lasting keys only a display still connected can be told apart.
  return myDisplay->xSourceDisplay && myDisplay->xSourceDisplay->IsOnline() &&
         CoreEngine::SameDisplay(myDisplay, display);
}

void wndResolutionDetails::Show(const QString&, bool) { ++mShowCount; }

void wndResolutionDetails::DisplayDisconnected() {
  mDisconnected = true;
  myMode.reset();
  mCalls.append(QStringLiteral("DisplayDisconnected"));
}

void wndResolutionDetails::RefreshDisplay(const CGDisplayRef& display,
                                          const CGDisplayModeRef& modeHint) {
  if (!display || !CoreEngine::SameDisplay(myDisplay, display)) return;
  CGDisplayModeRef found;
  const CGDisplayModeRef wanted = modeHint ? modeHint : mShownMode;
  for (const CGDisplayModeRef& mode : display->AvailableModes)
    if (mode->EqualTo(wanted)) {
      found = mode;
      break;
    }
  myDisplay = display;
  myMode = found;
  if (found) mShownMode = found;
  mDisconnected = false;
  mCalls.append(QStringLiteral("RefreshDisplay %1").arg(display->UniqueUD));
}

void wndResolutionDetails::DisplayListRebuilt(bool) {
  if (!myDisplay) return;
  if (const CGDisplayRef found = CoreEngine::FindSameDisplay(myDisplay))
    RefreshDisplay(found, nullptr);
  else
    DisplayDisconnected();
}

void wndResolutionDetails::ShowForMode(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;
  wndResolutionDetails* window = WindowList::FirstOpenWindow<wndResolutionDetails>(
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
