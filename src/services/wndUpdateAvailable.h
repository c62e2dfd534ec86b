#pragma once
// Tells the user that the maker's update feed offers a newer version: its
// release notes, the installed and required versions, the two update check
// boxes, and "Download in Browser…", which hands the download address to the
// user's web browser. Created, filled and shown by the update engine.

#include <QString>

#include "ui/windowing/WindowTQR.h"

class CheckboxTQR;
class HTMLViewerTQR;
class QLabel;
class QPushButton;
class LockedPage;

class wndUpdateAvailable : public WindowTQR {
  Q_OBJECT

 public:
  wndUpdateAvailable();

  QString DownloadURL;
  // While true the check boxes' handlers write nothing.
  bool assigning_values = false;
  QString foundVersion;
  QString RequiredSystemVersionMac;

  QLabel* lblMessage() const { return mMessage; }
  QLabel* lblWhatsNew() const { return mWhatsNew; }
  HTMLViewerTQR* htmlReleaseNotes() const { return mNotes; }
  QLabel* lblInstalledVersion() const { return mInstalledVersion; }
  QLabel* lblRequirements() const { return mRequirements; }
  QLabel* lblInstalledOSVersion() const { return mInstalledOS; }
  CheckboxTQR* chkUpdates() const { return mUpdates; }
  CheckboxTQR* chkDoNotRemind() const { return mDoNotRemind; }
  QLabel* lblDownloadProgress() const { return mProgress; }
  QPushButton* btnDownload() const { return mDownload; }

  void btnDownload_Pressed();
  void BeginDownload(const QString& address);
  void ShowUpdateReleaseNotes();

  bool HandleMenuItem(const QString& itemName) override;

 protected:
  void Opening() override;
  void OnAppearanceChanged() override;

 private:
  void ColourValueLabels();
  void PlaceDownloadArea();
  void FitProgress();

  LockedPage* mPage = nullptr;
  QLabel* mMessage = nullptr;
  QLabel* mWhatsNew = nullptr;
  HTMLViewerTQR* mNotes = nullptr;
  QWidget* mGroup1 = nullptr;
  QWidget* mGroup2 = nullptr;
  QLabel* mInstalledVersionLabel = nullptr;
  QLabel* mInstalledVersion = nullptr;
  QLabel* mRequirementsLabel = nullptr;
  QLabel* mRequirements = nullptr;
  QLabel* mInstalledOSLabel = nullptr;
  QLabel* mInstalledOS = nullptr;
  CheckboxTQR* mUpdates = nullptr;
  CheckboxTQR* mDoNotRemind = nullptr;
  QLabel* mProgress = nullptr;
  QPushButton* mDownload = nullptr;
  QWidget* mIcon = nullptr;
};
