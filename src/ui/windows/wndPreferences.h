#pragma once
// Stand-in for the settings window: its panes (General, Updates, Debug and
// the blank page of the animated resize) and the entry points its opener,
// the loaded-preferences step and the appearance change call. The settings
// window replaces it.

#include "ui/windowing/WindowTQR.h"

class QStackedWidget;
class CrossToolbarTQR;

class wndPreferences : public WindowTQR {
  Q_OBJECT

 public:
  wndPreferences();
  // Brings the settings window forward, or opens it on the pane shown last.
  static void ShowShared();

  // Pages 0 General, 1 Updates, 2 Debug, 3 blank.
  QStackedWidget* panMain = nullptr;
  // The pane buttons, one per pane.
  CrossToolbarTQR* xToolbar = nullptr;

  void ToolbarInitialize();
  void ConfigureControls();
  void RefreshAppearance() override;
  // The controls set again from the loaded preferences.
  void PreferencesReloaded() override { ConfigureControls(); }
  // Shows pane 0 to 2; any other gives 0.
  void ChangeTitle(int pane, bool animate, bool unused);

  // What the window was told, in order (read by tests).
  QStringList mCalls;
};
