#pragma once
// Stand-in for the "Version History" window: an HTML viewer the opener loads
// the version history into. The software update replaces it.

#include "ui/windowing/WindowTQR.h"

class QTextBrowser;

class wndVersionHistory : public WindowTQR {
  Q_OBJECT

 public:
  wndVersionHistory();
  QTextBrowser* htmlMessage = nullptr;
};
