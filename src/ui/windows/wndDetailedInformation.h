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
  // "RefreshDisplay <session number>" or "DisplayDisconnected", in order.
  QStringList mCalls;

  void DisplayDisconnected();
  void RefreshDisplay(const CGDisplayRef& display);
};
