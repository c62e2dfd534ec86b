#pragma once
// Stand-in for the display information window until it lands: it keeps its
// display as the display engine hands it over and records what it was told.

#include <QObject>
#include <QStringList>

#include "display/CGDisplayTQR.h"

class wndDetailedInformation : public QObject {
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
  void PreferencesReloaded();
  // After a light or dark change.
  void RefreshAppearance();
  void RefreshDisplay(const CGDisplayRef& display);
};
