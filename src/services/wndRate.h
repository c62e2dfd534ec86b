#pragma once
// The rating prompt's window: the application's icon, the request, the days
// in use and "Don't Ask Again", "Not Now" (Escape) and "Rate" (Return).

#include "ui/windowing/WindowTQR.h"

class ApplicationIconCanvas;
class QLabel;
class QPushButton;

class wndRate : public WindowTQR {
  Q_OBJECT

 public:
  wndRate();

  ApplicationIconCanvas* cvsAppIcon() const { return mAppIcon; }
  QLabel* lblBigInfo() const { return mBigInfo; }
  QLabel* lblSmallInfo() const { return mSmallInfo; }
  QPushButton* btnRate() const { return mRate; }
  QPushButton* btnNotNow() const { return mNotNow; }
  QPushButton* btnDontAskAgain() const { return mDontAskAgain; }

  void btnRate_Pressed();
  void btnNotNow_Pressed();
  void btnDontAskAgain_Pressed();

 protected:
  // Fills the two labels.
  void Opening() override;

 private:
  ApplicationIconCanvas* mAppIcon = nullptr;
  QLabel* mBigInfo = nullptr;
  QLabel* mSmallInfo = nullptr;
  QPushButton* mRate = nullptr;
  QPushButton* mNotNow = nullptr;
  QPushButton* mDontAskAgain = nullptr;
};
