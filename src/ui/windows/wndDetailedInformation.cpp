#include "ui/windows/wndDetailedInformation.h"

#include "app/CoreBasicUI.h"
#include "ui/windowing/WindowList.h"

wndDetailedInformation::wndDetailedInformation(CGDisplayRef display)
    : myDisplay(std::move(display)) {
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
}

// A window closed at quit is gone before the engine tells its listeners.
wndDetailedInformation::~wndDetailedInformation() { CoreEngine::RemoveListener(this); }

void wndDetailedInformation::PreferencesReloaded() {
  mCalls.append(QStringLiteral("PreferencesReloaded"));
}

void wndDetailedInformation::RefreshAppearance() {
  mCalls.append(QStringLiteral("RefreshAppearance"));
}
void wndDetailedInformation::PrepareWindow(bool keepState) {
  mCalls.append(QStringLiteral("PrepareWindow %1").arg(keepState));
}

void wndDetailedInformation::Show(const QString&, bool) { ++mShowCount; }

void wndDetailedInformation::DisplayDisconnected() {
  mDisconnected = true;
  mCalls.append(QStringLiteral("DisplayDisconnected"));
}

void wndDetailedInformation::RefreshDisplay(const CGDisplayRef& display) {
  if (!display) return;
  if (myDisplay && !CoreEngine::SameDisplay(myDisplay, display)) return;
  myDisplay = display;
  mDisconnected = false;
  mCalls.append(QStringLiteral("RefreshDisplay %1").arg(display->UniqueUD));
}

void wndDetailedInformation::DisplayListRebuilt(bool) {
  if (!myDisplay) return;
  if (const CGDisplayRef found = CoreEngine::FindSameDisplay(myDisplay))
    RefreshDisplay(found);
  else
    DisplayDisconnected();
}

void wndDetailedInformation::ShowForDisplay(const CGDisplayRef& display) {
  if (auto* information = WindowList::FirstOpenWindow<wndDetailedInformation>(
          [&display](wndDetailedInformation* window) {
            return window->myDisplay && window->myDisplay->UniqueUD == display->UniqueUD;
          })) {
    information->RefreshDisplay(display);
    information->Show(QString(), false);
    CoreBasicUI::ActivateApplication();
    return;
  }
  auto* information = new wndDetailedInformation();
  information->myDisplay = display;
  information->PrepareWindow(true);
  CoreBasicUI::ActivateApplication();
  information->Show(QString(), false);
}
