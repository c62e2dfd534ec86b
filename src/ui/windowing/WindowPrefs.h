#pragma once
// Stand-in for the saved state of one window, as its opener reads it. The
// window-state record replaces it.

#include <QString>

struct WindowPrefs {
  QString Top;
  QString Left;
  QString Width;
  QString Height;
  bool ToolbarVisible = true;
  int ToolbarViewMode = 1;
  int ToolbarViewSize = 1;
  // The index of the pane shown last.
  int LastPanel = 0;
};

namespace CoreBasicUI {
// The window state stored as the dictionary preference `key`; absent entries
// keep their defaults.
WindowPrefs GetPrefsWindowValue(const QString& key);
}  // namespace CoreBasicUI
