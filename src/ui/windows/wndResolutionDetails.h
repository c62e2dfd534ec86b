#pragma once
// Stand-in for the resolution details window until it lands: it keeps its
// display and mode as the display engine hands them over and records what it
// was told.

#include <QObject>
#include <QStringList>

#include "display/CGDisplayTQR.h"

class wndResolutionDetails : public QObject {
  Q_OBJECT

 public:
  wndResolutionDetails(CGDisplayRef display = nullptr, CGDisplayModeRef mode = nullptr);
  ~wndResolutionDetails() override;

  CGDisplayRef myDisplay;
  CGDisplayModeRef myMode;
  // The mode to find again when the display comes back.
  CGDisplayModeRef mShownMode;
  bool mDisconnected = false;
  QStringList mCalls;

  void DisplayDisconnected();
  // After the preferences loaded: the custom name read again.
  void PreferencesReloaded();
  // After a light or dark change.
  void RefreshAppearance();
  void RefreshDisplay(const CGDisplayRef& display, const CGDisplayModeRef& modeHint);
};
