#pragma once
// One notice from the maker's web service: a red headline, the notice's page
// in a framed HTML viewer and "Ignore", "Remind Later" and "Done". Every
// close adds the notice to the acknowledged list, so it is not shown again;
// "Ignore" adds it to the ignored list first.

#include <QString>

#include "ui/windowing/WindowTQR.h"

class HTMLViewerTQR;
class QFrame;
class QLabel;
class QPushButton;

class wndWebNotice : public WindowTQR {
  Q_OBJECT

 public:
  wndWebNotice();

  // The notice shown; set by the creator before the window is shown.
  qint64 ThisUUID = 0;

  QLabel* lblBigInfo() const { return mBigInfo; }
  QFrame* Rectangle1() const { return mFrame; }
  HTMLViewerTQR* htmlMessage() const { return mMessage; }
  QPushButton* btnIgnore() const { return mIgnore; }
  QPushButton* btnRemindMeLater() const { return mRemindLater; }
  QPushButton* btnDone() const { return mDone; }

  void btnDone_Pressed();
  void btnRemindMeLater_Pressed();
  void btnIgnore_Pressed();

  // Appends uuid to the ids stored under key (joined by ","), unless it is
  // there already.
  static void AddToList(const QString& key, qint64 uuid);

  // Copy and Select All act on the notice's page.
  void Event_MenuBarSelected() override;
  bool HandleMenuItem(const QString& itemName) override;

 protected:
  void Closing() override;

 private:
  QWidget* mPage = nullptr;
  QLabel* mBigInfo = nullptr;
  QFrame* mFrame = nullptr;
  HTMLViewerTQR* mMessage = nullptr;
  QPushButton* mIgnore = nullptr;
  QPushButton* mRemindLater = nullptr;
  QPushButton* mDone = nullptr;
};
