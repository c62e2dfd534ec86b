#pragma once
// Everything the program knows about one display: an overview or the full
// list of its fields, its custom name, every mode it offers, and a toolbar to
// make the inspected mode a favourite, copy or export the display report.
// One window per display; the engine refreshes it after every rescan or marks
// it disconnected, and it follows the display when it comes back. Main thread
// only.

#include <QHash>
#include <QObject>
#include <QStringList>

#include "display/CGDisplayTQR.h"
#include "display/CoreEngine.h"
#include "ui/windowing/WindowTQR.h"

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class TextFieldUndo;
class QWidget;

class wndDetailedInformation : public WindowTQR, public DisplayEngineListener {
  Q_OBJECT

 public:
  // Made hidden; the display is only held until PrepareWindow fills it.
  explicit wndDetailedInformation(CGDisplayRef display = nullptr);
  ~wndDetailedInformation() override;

  CGDisplayRef myDisplay;
  // What the window's callers asked of it, in order: "PrepareWindow 1",
  // "RefreshDisplay <session number>", "DisplayDisconnected",
  // "PreferencesReloaded", "RefreshAppearance".
  QStringList mCalls;
  int mShowCount = 0;

  // Fills the whole window from myDisplay; fresh for a new window (toolbar
  // built, Device tab shown), else a refill keeping the tab, the selected
  // rows and a name being typed.
  void PrepareWindow(bool fresh);
  // Shows the window, or brings it forward; the text is not used.
  void Show(const QString& text = {}, bool noActivate = false);
  void RefreshDisplay(const CGDisplayRef& display);
  void DisplayDisconnected();
  void PreferencesReloaded() override;
  void RefreshAppearance() override;
  void DisplayListRebuilt(bool rebuildMenu) override;

  // The display report of the shown tab; empty without a display.
  QString InformationReport() const;
  // The selected device rows while the full list shows; else empty.
  QString SelectedMetadataReport() const;
  void CopyInformation();
  void ExportInformation();
  void xToolbar_Action(const QString& identifier);
  void ChangeTitle(int tab);
  void btnDeviceDetails_Pressed();

  // The mode the favourite item acts on: the current one on the Device tab,
  // the selected one on the modes tab; none while disconnected.
  CGDisplayModeRef InspectedMode() const;
  CGDisplayModeRef SelectedMode() const;
  static QString ModeIdentity(const CGDisplayModeRef& mode);
  bool IsDisplayDisconnected() const { return mDisplayDisconnected; }

  QTabWidget* panMain() const { return mTabs; }
  QTreeWidget* lstDeviceInfo() const { return mDeviceList; }
  QTreeWidget* lstResolutions() const { return mModeList; }
  TextFieldUndo* txtName() const { return mName; }
  QLabel* lblDeviceTitle() const { return mDeviceTitle; }
  QLabel* lblDeviceSubtitle() const { return mDeviceSubtitle; }
  QLabel* lblDeviceType() const { return mDeviceType; }
  QLabel* lblDeviceSize() const { return mDeviceSize; }
  QLabel* lblDeviceManufactured() const { return mDeviceManufactured; }
  QLabel* lblDeviceSerial() const { return mDeviceSerial; }
  QLabel* lblDeviceOnline() const { return mStatus[0]; }
  QLabel* lblDeviceMain() const { return mStatus[1]; }
  QLabel* lblDeviceActive() const { return mStatus[2]; }
  QLabel* lblDeviceMirroring() const { return mStatus[3]; }
  QLabel* lblModeCount() const { return mModeCount; }
  QLabel* lblSelectedModeTitle() const { return mSelectedTitle; }
  QLabel* lblSelectedModeSummary() const { return mSelectedSummary; }
  QPushButton* btnDeviceDetails() const { return mDetailsButton; }
  QPushButton* btnCurrentResolutionInfo() const { return mCurrentInfoButton; }
  QPushButton* btnModeDetails() const { return mModeDetailsButton; }
  QToolBar* xToolbar() const { return mToolbar; }
  // The toolbar item of that identifier; null before the toolbar is built.
  QAction* ToolbarItem(const QString& identifier) const;

  // Brings the window of that display forward with the display read afresh,
  // or opens one.
  static void ShowForDisplay(const CGDisplayRef& display);

 protected:
  void Closing() override;

 private:
  void CreateControls();
  void Fill(bool fresh);
  void FillDeviceList();
  void FillModes();
  void ToolbarInitialize();
  void UpdateFavoriteToolbar();
  void ToggleInspectedFavorite();
  void UpdateOverview();
  void UpdateDetailsVisibility();
  void UpdateSelectedMode();
  void UpdateResolutionsStyle();
  void SaveDisplayName();
  bool txtName_KeyDown(const QString& key);
  void ShowResolutionDetails(const CGDisplayModeRef& mode, bool focusName);
  CGDisplayModeRef ModeWithSignature(const QString& identity) const;
  QString ModeName(const CGDisplayModeRef& mode) const;
  QStringList SelectedMetadataKeys() const;
  void RestoreMetadataSelection(const QStringList& keys, int scrollPosition);

  bool mAssigningValues = false;
  bool mDeviceDetailsVisible = false;
  bool mDisplayDisconnected = false;
  bool mToolbarReady = false;
  QString mSelectedModeSignature;
  QString mFavoriteToolbarState;
  QString mAssignedDisplayName;
  QHash<QString, CGDisplayModeRef> mVisibleModes;

  QTabWidget* mTabs = nullptr;
  QToolBar* mToolbar = nullptr;
  QTreeWidget* mDeviceList = nullptr;
  QTreeWidget* mModeList = nullptr;
  TextFieldUndo* mName = nullptr;
  QLabel* mDeviceIcon = nullptr;
  QLabel* mDeviceTitle = nullptr;
  QLabel* mDeviceSubtitle = nullptr;
  QWidget* mOverview = nullptr;
  QLabel* mDeviceType = nullptr;
  QLabel* mDeviceSize = nullptr;
  QLabel* mDeviceManufactured = nullptr;
  QLabel* mDeviceSerial = nullptr;
  QLabel* mStatus[4] = {};
  QList<QLabel*> mGlyphs;
  QLabel* mModeCount = nullptr;
  QLabel* mSelectedTitle = nullptr;
  QLabel* mSelectedSummary = nullptr;
  QPushButton* mDetailsButton = nullptr;
  QPushButton* mCurrentInfoButton = nullptr;
  QPushButton* mModeDetailsButton = nullptr;
};
