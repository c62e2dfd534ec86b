#pragma once
// Everything the program knows about one display: an overview or the full
// list of its fields, its custom name, every mode it offers, and a toolbar to
// make the inspected mode a favourite, copy or export the display report.
// One window per display; the engine refreshes it after every rescan or marks
// it disconnected, and it follows the display when it comes back. Main thread
// only.

#include <QFont>
#include <QHash>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <memory>
#include <utility>

#include "app/PictureTQR.h"
#include "display/CGDisplayTQR.h"
#include "display/CoreEngine.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/WindowTQR.h"

class CanvasTQR;
class CrossToolbarTQR;
class QPainter;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class SidebarListbox;
class SidebarListboxView;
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
  // The overview's symbols, made with the toolbar; null until then, and
  // where a symbol cannot be rendered.
  PictureTQRRef mDisplayGlyph;
  PictureTQRRef mConnectionGlyph;
  PictureTQRRef mSizeGlyph;
  PictureTQRRef mManufacturedGlyph;
  PictureTQRRef mSerialGlyph;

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
  // Each draws its symbol at its point size, from the 2x picture on a window
  // of scale 2 or more; a null symbol draws nothing.
  void cvsDeviceIcon_Paint(CanvasTQR& canvas, QPainter& g);
  void cvsConnectionIcon_Paint(CanvasTQR& canvas, QPainter& g);
  void cvsSizeIcon_Paint(CanvasTQR& canvas, QPainter& g);
  void cvsManufacturedIcon_Paint(CanvasTQR& canvas, QPainter& g);
  void cvsSerialIcon_Paint(CanvasTQR& canvas, QPainter& g);
  // Widths and left edges of the overview's columns, its title and the mode
  // count, from the window's width.
  void LayoutOverview();
  // Where those go in a content of that width.
  QList<std::pair<QWidget*, QRect>> OverviewPlaces(int width) const;

  // The mode the favourite item acts on: the current one on the Device tab,
  // the selected one on the modes tab; none while disconnected.
  CGDisplayModeRef InspectedMode() const;
  CGDisplayModeRef SelectedMode() const;
  static QString ModeIdentity(const CGDisplayModeRef& mode);
  bool IsDisplayDisconnected() const { return mDisplayDisconnected; }

  QTabWidget* panMain() const { return mTabs; }
  SidebarListbox* lstDeviceInfo() const { return mDeviceList.get(); }
  // The modes list, its rows made first if its tab has not shown them yet.
  SidebarListbox* lstResolutions();
  SidebarListboxView* lstDeviceInfoView() const { return mDeviceListView; }
  SidebarListboxView* lstResolutionsView();
  TextFieldUndo* txtName() const { return mName; }
  QLabel* lblBigInfo() const { return mBigInfo; }
  QFrame* sepMain() const { return mSeparator; }
  CanvasTQR* cvsDeviceIcon() const { return mDeviceIcon; }
  CanvasTQR* cvsConnectionIcon() const { return mConnectionIcon; }
  CanvasTQR* cvsSizeIcon() const { return mSizeIcon; }
  CanvasTQR* cvsManufacturedIcon() const { return mManufacturedIcon; }
  CanvasTQR* cvsSerialIcon() const { return mSerialIcon; }
  QLabel* lblDeviceHardware() const { return mHardware; }
  QLabel* lblDeviceStatus() const { return mStatusHeading; }
  QLabel* lblDeviceTypeCaption() const { return mCaptions[0]; }
  QLabel* lblDeviceSizeCaption() const { return mCaptions[1]; }
  QLabel* lblDeviceManufacturedCaption() const { return mCaptions[2]; }
  QLabel* lblDeviceSerialCaption() const { return mCaptions[3]; }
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
  QLabel* lblModesTitle() const { return mModesTitle; }
  QLabel* lblModeCount() const { return mModeCount; }
  QLabel* lblSelectedModeTitle() const { return mSelectedTitle; }
  QLabel* lblSelectedModeSummary() const { return mSelectedSummary; }
  QPushButton* btnDeviceDetails() const { return mDetailsButton; }
  QPushButton* btnCurrentResolutionInfo() const { return mCurrentInfoButton; }
  QPushButton* btnModeDetails() const { return mModeDetailsButton; }
  CrossToolbarTQR* xToolbar() const { return mToolbar; }
  // The toolbar's item of that identifier; null before the toolbar is built.
  NSToolbarItemRef ToolbarItem(const QString& identifier) const;

  // Brings the window of that display forward with the display read afresh,
  // or opens one.
  static void ShowForDisplay(const CGDisplayRef& display);

 protected:
  void Closing() override;
  void Resized() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  // A control at its place in the content area (origin under the toolbar),
  // whatever page it sits on.
  void Place(QWidget* control, const QRect& area);
  // Its place in the 760 x 560 design and the edges it keeps its distance
  // to when the window is resized: locked to both sides it stretches, to the
  // far one only it moves.
  void Design(QWidget* control, const QRect& area, int locks);
  // Every control by its locks, then the overview's columns.
  void Relayout();
  void lstResolutions_Opening();
  bool lstResolutions_RowComparison(int row1, int row2, int column, int& result);
  void lstResolutions_SelectionChanged();
  bool lstResolutions_DoublePressed();
  void lstDeviceInfo_Opening();
  void Fill(bool fresh);
  void FillDeviceList();
  // Reads the modes, their count and the one the list selects; the rows
  // wait for the modes tab.
  void FillModes();
  // Makes the rows of the modes read last, once.
  void ListModes();
  QString FirstModeInListOrder() const;
  void ToolbarInitialize();
  void UpdateFavoriteToolbar();
  void ToggleInspectedFavorite();
  void UpdateOverview();
  void UpdateDetailsVisibility();
  void UpdateSelectedMode();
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
  // The visible modes in the display's order, the current one's identity
  // and the one the list selects.
  QStringList mModeOrder;
  QString mCurrentModeSignature;
  QString mChosenModeSignature;
  // Whether the list's rows are those of mModeOrder.
  bool mModesListed = false;

  // The controls that keep to the content's edges.
  QList<EdgeLocks::Locked> mPlaced;
  QHash<const QWidget*, QRect> mDesigned;
  // The content's size that the designed places are for.
  QSize mDesignSize;
  // Grows the designed places where the font needs more room for a text.
  void FitDesignToText();
  // The content's least size: smaller, it scrolls rather than laying its
  // controls over one another.
  void KeepContentWhole();
  // The caption column as wide as its widest caption, within the list.
  void FitCaptionColumn();
  int mCaptionWidth = 0;
  // The widest caption's room in the font it was measured in; 0: unmeasured.
  int mWidestCaption = 0;
  QFont mCaptionFont;

  std::unique_ptr<SidebarListbox> mDeviceList;
  std::unique_ptr<SidebarListbox> mModeList;
  QWidget* mContent = nullptr;
  QTabWidget* mTabs = nullptr;
  CrossToolbarTQR* mToolbar = nullptr;
  SidebarListboxView* mDeviceListView = nullptr;
  SidebarListboxView* mModeListView = nullptr;
  TextFieldUndo* mName = nullptr;
  QLabel* mBigInfo = nullptr;
  QFrame* mSeparator = nullptr;
  CanvasTQR* mDeviceIcon = nullptr;
  QLabel* mDeviceTitle = nullptr;
  QLabel* mDeviceSubtitle = nullptr;
  QLabel* mHardware = nullptr;
  QLabel* mStatusHeading = nullptr;
  QLabel* mCaptions[4] = {};
  QLabel* mDeviceType = nullptr;
  QLabel* mDeviceSize = nullptr;
  QLabel* mDeviceManufactured = nullptr;
  QLabel* mDeviceSerial = nullptr;
  QLabel* mStatus[4] = {};
  CanvasTQR* mConnectionIcon = nullptr;
  CanvasTQR* mSizeIcon = nullptr;
  CanvasTQR* mManufacturedIcon = nullptr;
  CanvasTQR* mSerialIcon = nullptr;
  QLabel* mModesTitle = nullptr;
  QLabel* mModeCount = nullptr;
  QLabel* mSelectedTitle = nullptr;
  QLabel* mSelectedSummary = nullptr;
  QPushButton* mDetailsButton = nullptr;
  QPushButton* mCurrentInfoButton = nullptr;
  QPushButton* mModeDetailsButton = nullptr;
};
