#pragma once
// The settings window: a toolbar with one button per pane (General, Updates
// and, when asked for, Debug) over a page panel whose fourth page stays empty
// while the height animates. The General page offers opening at login, the
// desktop-icon positions option with its Finder permission line, and the
// unsafe display modes. At most one settings window exists; it stores only
// its window state, "WindowPreferences".

#include <QFont>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "base/Scheduler.h"
#include "display/FinderAutomationPermissionThread.h"
#include "ui/windowing/WindowTQR.h"

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class CanvasTQR;
class CheckboxTQR;
class CrossToolbarTQR;
class ccDebugSettings;
class ccSoftwareUpdate;

class wndPreferences : public WindowTQR, public FinderPermissionOwner {
  Q_OBJECT

 public:
  // Pages of panMain; kBlankPage shows while the height animates.
  enum Pane { kGeneral = 0, kUpdates = 1, kDebug = 2, kBlankPage = 3 };

  wndPreferences();
  ~wndPreferences() override;
  // Brings the settings window forward, or opens one on the pane shown last.
  static void ShowShared();
  // The animated change of the content height, which calls done once the
  // window has it; tests replace it.
  using SmoothResize =
      std::function<void(wndPreferences&, int width, int height, std::function<void()> done)>;
  static SmoothResize& smoothResize();

  // Controls.
  QStackedWidget* panMain = nullptr;
  CheckboxTQR* chkStartAtLogin = nullptr;
  QLabel* lblHasInstalledLoginItem = nullptr;
  CheckboxTQR* chkDisplayUnsafe = nullptr;
  QLabel* lblUnsafeHelp = nullptr;
  ccSoftwareUpdate* ccSoftwareUpdate1 = nullptr;
  ccDebugSettings* ccDebugSettings1 = nullptr;
  CheckboxTQR* chkRememberDesktopIconPositions = nullptr;
  CrossToolbarTQR* xToolbar = nullptr;

  // Fields.
  bool assigningValues = false;
  bool mToolbarReady = false;
  bool mHasUpdates = false;
  bool mHasDebug = false;
  std::unique_ptr<Scheduler::Timer> mLoginStatusTimer;
  int mLastLoginStatus = 0;
  bool mLastLoginRequested = false;
  FinderPermissionRequestRef mFinderPermissionThread;
  bool mFinderPermissionPending = false;
  qint64 mFinderPermissionStatus = 0;

  // The content area's height, the window's height setter.
  int ContentHeight() const;
  void SetContentHeight(int height);

  void ChangeTitle(int pane, bool animate);
  void ToolbarInitialize();
  void ConfigureControls();
  void RefreshAppearance() override;
  void PreferencesReloaded() override { ConfigureControls(); }
  void xToolbar_Action(const QString& identifier);

  // Control handlers.
  void chkStartAtLogin_ValueChanged();
  void chkDisplayUnsafe_ValueChanged();
  void chkRememberDesktopIconPositions_ValueChanged();
  void btnLoginApproval_Pressed();
  void btnFinderPermission_Pressed();

  // Finder permission requests report here.
  bool IsClosedForSure() const override { return ClosedForSureTQR; }
  void FinderPermissionCompleted(const FinderPermissionRequestRef& request, qint64 status,
                                 const QString& error) override;
  void FinderPermissionChecked(qint64 status, const QString& error) override;

  // Read by tests: the status icon is the "yes" mark, and what the window was
  // told by the application, in order.
  bool LoginIconShowsYes() const { return mLoginIconYes; }
  QStringList mCalls;

  CanvasTQR* cvsLoginInstalled = nullptr;
  QPushButton* btnLoginApproval = nullptr;
  QFrame* sepStartup = nullptr;
  QLabel* lblIconPositionsHelp = nullptr;
  QPushButton* btnFinderPermission = nullptr;

  void UpdateLoginStatus(bool force);
  void LayoutGeneral();
  void RequestFinderPermission();
  void UpdateFinderPermissionStatus();
  void RefreshFinderAuthorization();
  void StartLoginStatusRefresh();
  void LoginStatusTimerAction();
  // The General page's height from the place of its last row.
  int GeneralPaneHeight() const;

 protected:
  void Opening() override;
  void Activated() override;
  void Closing() override;

 private:
  void CreateGeneralPage(QWidget* page);
  void SaveWindowState();

  QWidget* mContent = nullptr;
  bool mLoginIconYes = false;
  // What each help line of the General page needed when last measured.
  struct MeasuredHelp {
    QString text;
    QFont font;
    int width = -1;
    int needs = 0;
  };
  std::array<MeasuredHelp, 3> mMeasuredHelps;
};
