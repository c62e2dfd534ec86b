#pragma once
// Stand-in for the display information window until it lands: it keeps its
// display as the display engine hands it over and records what it was told.

#include <QObject>
#include <QStringList>

#include "display/CGDisplayTQR.h"
#include "display/CoreEngine.h"
#include "ui/windowing/WindowTQR.h"

class wndDetailedInformation : public WindowTQR, public DisplayEngineListener {
  Q_OBJECT

 public:
  explicit wndDetailedInformation(CGDisplayRef display = nullptr);
  ~wndDetailedInformation() override;

  CGDisplayRef myDisplay;
  bool mDisconnected = false;
  // "RefreshDisplay <session number>", "DisplayDisconnected",
  // "PreferencesReloaded", "RefreshAppearance" or "PrepareWindow <keepState>",
  // in order.
  QStringList mCalls;

  int mShowCount = 0;

  // Builds the window for myDisplay; records "PrepareWindow <keepState>".
  void PrepareWindow(bool keepState);
  // Shows the window, or brings it forward; the text is not used.
  void Show(const QString& text = {}, bool noActivate = false);
  void DisplayDisconnected();
  // After the preferences loaded: the custom name read again.
  void PreferencesReloaded() override;
  // After a light or dark change.
  void RefreshAppearance() override;
  void RefreshDisplay(const CGDisplayRef& display);
  // Follows its display into the new list, or shows it as gone.
  void DisplayListRebuilt(bool rebuildMenu) override;

  // Brings the window of that display forward with the display read afresh,
  // or opens one.
  static void ShowForDisplay(const CGDisplayRef& display);
};
