#pragma once
// Stand-in for the "Version History" window: an HTML viewer the opener loads
// the version history into. The software update replaces it.

#include "ui/windowing/WindowTQR.h"

class QTextBrowser;
class QUrl;

class wndVersionHistory : public WindowTQR {
  Q_OBJECT

 public:
  wndVersionHistory();
  // Shows the open window again, or opens one on the page at that address.
  static void ShowShared(const QUrl& page);
  QTextBrowser* htmlMessage = nullptr;
};
