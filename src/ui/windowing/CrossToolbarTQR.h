#pragma once
// Stand-in for the toolbar facade: only the native toolbar and its items,
// which the application object switches to the borderless look. The toolbar
// facade replaces it.

#include <QList>
#include <memory>

// One item of a window's native toolbar.
class NativeToolbarItem {
 public:
  bool Bordered = true;
};
using NativeToolbarItemRef = std::shared_ptr<NativeToolbarItem>;

class NSToolbarTQR {
 public:
  // The native items in order; an entry may be absent.
  QList<NativeToolbarItemRef> xItems;
};

class CrossToolbarTQR {
 public:
  // Absent until the toolbar is built.
  std::unique_ptr<NSToolbarTQR> xMacToolbar;
};
