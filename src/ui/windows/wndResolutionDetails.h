#pragma once
// One display mode of one display: a title, a summary, the mode's custom name,
// its properties list and a toolbar to make it a favourite, export or copy its
// report. One window per display and mode; the engine refreshes it after every
// rescan or marks it disconnected. The mode's identity (its signature and
// pixel encoding) never changes for the window's life. Main thread only.

#include <QObject>
#include <QStringList>
#include <memory>

#include "display/CGDisplayTQR.h"
#include "display/CoreEngine.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/ResolutionReport.h"

class CrossToolbarTQR;
class QLabel;
class TextFieldUndo;
class SidebarListbox;
class SidebarListboxView;

class wndResolutionDetails : public WindowTQR, public DisplayEngineListener {
  Q_OBJECT

 public:
  // Made hidden; with a display and a mode it is initialised for them.
  explicit wndResolutionDetails(CGDisplayRef display = nullptr, CGDisplayModeRef mode = nullptr);
  ~wndResolutionDetails() override;

  CGDisplayRef myDisplay;
  int mShowCount = 0;

  // A null display or mode changes nothing.
  void Initialize(const CGDisplayRef& display, const CGDisplayModeRef& mode);
  // Whether this is the window of that mode of that display.
  bool Matches(const CGDisplayRef& display, const CGDisplayModeRef& mode) const;
  // Shows the window, or brings it forward; the text is not used.
  void Show(const QString& text = {}, bool noActivate = false);
  // Finds the window's mode again in the display's fresh data; a call for
  // another display changes nothing. The hint's mode ID is preferred among
  // modes of the same identity.
  void RefreshDisplay(const CGDisplayRef& display, const CGDisplayModeRef& modeHint);
  void DisplayDisconnected();
  // After the preferences loaded: the stored name replaces an unsaved one.
  void PreferencesReloaded() override;
  // After a light or dark change: the toolbar is built anew.
  void RefreshAppearance() override;
  // Follows its display into the new list, or shows it as gone.
  void DisplayListRebuilt(bool rebuildMenu) override;

  void ToolbarInitialize();
  void UpdateFavoriteToolbar();
  void UpdateUI();
  // Stores an edited name; nothing when the field is unchanged or disabled.
  void SaveResolutionName();
  void ToggleFavorite();
  void FocusFavoriteName();
  // Dispatch of the toolbar's items by identifier.
  void xToolbar_Action(const QString& identifier);

  // The report of the selected rows, or of the whole list.
  QString InformationReport(bool selectedOnly) const;
  void CopyInformation();
  void ExportInformation();
  static QString BooleanDescription(bool value) {
    return ResolutionReport::BooleanDescription(value);
  }
  static QString RefreshRateDescription(const CGDisplayModeRef& mode) {
    return ResolutionReport::RefreshRateDescription(mode);
  }
  static ResolutionReport::PropertyTable ResolutionProperties(const CGDisplayModeRef& mode) {
    return ResolutionReport::ResolutionProperties(mode);
  }

  // The state, for the openers and tests.
  const CGDisplayModeRef& Mode() const { return mMode; }
  bool IsDisplayDisconnected() const { return mDisplayDisconnected; }
  QLabel* lblResolutionTitle() const { return mTitle; }
  QLabel* lblResolutionSummary() const { return mSummary; }
  TextFieldUndo* txtFavoriteName() const { return mName; }
  SidebarListbox* lstDetails() const { return mList.get(); }
  SidebarListboxView* lstDetailsView() const { return mListView; }
  CrossToolbarTQR* xToolbar() const { return mToolbar; }
  // The toolbar's item of that identifier; null before the toolbar is built.
  NSToolbarItemRef ToolbarItem(const QString& identifier) const;

  // Brings the window of that mode of that display forward, or opens one.
  static void ShowForMode(const CGDisplayRef& display, const CGDisplayModeRef& mode);

 protected:
  void Closing() override;
  void setVisible(bool visible) override;

 private:
  void CreateControls();
  bool txtFavoriteName_KeyDown(const QString& key);
  void lstDetails_Opening();
  bool ModeShown() const;
  // The window's title and the big title: the mode's size and its name.
  void ShowModeTitle();
  void FillList();
  // Widens the Field column to its widest caption at the list's font.
  void FitFieldColumn();

  CGDisplayModeRef mMode;
  QString mModeSignature;
  QString mDisplayKey;
  bool mAssigningValues = false;
  bool mDisplayDisconnected = false;
  bool mToolbarReady = false;
  QString mFavoriteToolbarState;
  QString mModeEncoding;
  QString mAssignedResolutionName;

  QWidget* mContent = nullptr;
  QLabel* mTitle = nullptr;
  QLabel* mSummary = nullptr;
  QLabel* mNameLabel = nullptr;
  TextFieldUndo* mName = nullptr;
  std::unique_ptr<SidebarListbox> mList;
  SidebarListboxView* mListView = nullptr;
  CrossToolbarTQR* mToolbar = nullptr;
};
