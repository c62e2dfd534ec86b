#pragma once
// Stand-in for the resolution details window until it lands: it keeps its
// display and mode as the display engine hands them over and records what it
// was told.

#include <QObject>
#include <QStringList>

#include "display/CGDisplayTQR.h"
#include "display/CoreEngine.h"
#include "ui/windowing/WindowTQR.h"

class wndResolutionDetails : public WindowTQR, public DisplayEngineListener {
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

  int mShowCount = 0;

  // Shows that mode of that display; a null display or mode does nothing.
  void Initialize(const CGDisplayRef& display, const CGDisplayModeRef& mode);
  // Whether the window shows that mode of that display.
  bool Matches(const CGDisplayRef& display, const CGDisplayModeRef& mode) const;
  // Shows the window, or brings it forward; the text is not used.
  void Show(const QString& text = {}, bool noActivate = false);
  void DisplayDisconnected();
  // After the preferences loaded: the custom name read again.
  void PreferencesReloaded() override;
  // After a light or dark change.
  void RefreshAppearance() override;
  void RefreshDisplay(const CGDisplayRef& display, const CGDisplayModeRef& modeHint);
  // Follows its display into the new list, or shows it as gone.
  void DisplayListRebuilt(bool rebuildMenu) override;

  // Brings the window of that mode of that display forward, or opens one.
  static void ShowForMode(const CGDisplayRef& display, const CGDisplayModeRef& mode);
};
