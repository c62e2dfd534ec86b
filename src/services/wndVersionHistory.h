#pragma once
// The "Version History" window: the release history shipped with the
// program, in an HTML viewer that fills the window. At most one is open.

#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/WindowTQR.h"

class QUrl;

class wndVersionHistory : public WindowTQR {
  Q_OBJECT

 public:
  wndVersionHistory();
  // Shows the open window again, or opens one on the page at that address.
  static void ShowShared(const QUrl& page);
  HTMLViewerTQR* htmlMessage = nullptr;

  bool HandleMenuItem(const QString& itemName) override;
};
