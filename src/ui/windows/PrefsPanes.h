#pragma once
// The settings window's Updates pane: explains the update check, binds
// "Check for updates on launch", starts a check on request and shows the
// outcome and time of the last check, or the progress of a running one. Each
// pane registers with the progress fan-out below for as long as it lives.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "ui/windowing/ContainerTQR.h"

class CheckboxTQR;
class QLabel;
class QProgressBar;
class QPushButton;

// The software-update pane.
class ccSoftwareUpdate : public ContainerTQR {
  Q_OBJECT

 public:
  explicit ccSoftwareUpdate(QWidget* parent);
  ~ccSoftwareUpdate() override;
  // The opening step: sets the height and loads the settings.
  void Opening() override;
  // Fills the controls from the preferences without writing any.
  void LoadSettings();
  // One progress report of an update check.
  void UpdateFromStatus(qint64 value, qint64 maximum, bool busy, const QString& text);

  void chkSUCheckAtStartup_ValueChanged();
  void btnUpdateCheck_Pressed();

  QLabel* lblDescription = nullptr;
  CheckboxTQR* chkSUCheckAtStartup = nullptr;
  QPushButton* btnUpdateCheck = nullptr;
  QLabel* lblSoftwareUpdateBigStatus = nullptr;
  QProgressBar* progUpdates = nullptr;
  QLabel* lblSoftwareUpdateSmallStatus = nullptr;
  bool assigning_values = false;

  QLabel* lblBigInfo(int index) const { return index == 1 ? mBigInfo : nullptr; }

 protected:
  // Keeps the check button centred.
  void Resized() override;

 private:
  // The time of the last reply as shown, "Never" before the first reply.
  static QString LastCheckText();

  QLabel* mBigInfo = nullptr;
};

namespace CoreWhiteLabel {
// The Updates panes alive now, in the order they registered.
extern QList<QPointer<ccSoftwareUpdate>> xUpdateGUIs;
// Hands one progress report to every live pane, the last registered first,
// dropping the entries of panes that have gone.
void SoftwareUpdateProgress(qint64 value, qint64 maximum, bool busy, const QString& text);
// Sets "Check for updates on launch" of the first open settings window's
// Updates pane; writes no preference itself.
void SoftwareUpdateRefreshAutoCheckGUI(bool value);
}  // namespace CoreWhiteLabel
