#include "ui/windows/wndDetailedInformation.h"

#include "display/CoreEngine.h"
#include "ui/windows/WindowList.h"

wndDetailedInformation::wndDetailedInformation(CGDisplayRef display) : myDisplay(std::move(display)) {
  WindowList::Add(this);
}

wndDetailedInformation::~wndDetailedInformation() { WindowList::Remove(this); }

void wndDetailedInformation::PreferencesReloaded() { mCalls.append(QStringLiteral("PreferencesReloaded")); }

void wndDetailedInformation::RefreshAppearance() { mCalls.append(QStringLiteral("RefreshAppearance")); }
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
