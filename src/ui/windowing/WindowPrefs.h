#pragma once
// The saved state of one window: its content area's position and size as
// texts, its toolbar's view values and the pane it showed last, kept as one
// dictionary preference under a key of the window's choosing.

#include <QString>

class WindowTQR;

struct WindowPrefs {
  QString Top;
  QString Left;
  QString Width;
  QString Height;
  bool ToolbarVisible = true;
  qint64 ToolbarViewMode = 1;
  // The index of the pane shown last.
  int LastPanel = 0;
  qint64 ToolbarViewSize = 1;
};

namespace CoreBasicUI {
// The state stored under key; absent entries, a value that is no
// dictionary, or a read before the preferences loaded give the defaults.
// An entry of another type converts as variants do (a text that is no
// number reads 0).
WindowPrefs GetPrefsWindowValue(const QString& key);
// Stores the window's state under key, replacing what was there. A minimised
// or full-screen window keeps the geometry texts stored before; the toolbar
// entries only with a toolbar, "LastPanel" only when not 0. No window: nothing.
void SetPrefsValue(WindowTQR* window, const QString& key, qint64 lastPanel);
}  // namespace CoreBasicUI
