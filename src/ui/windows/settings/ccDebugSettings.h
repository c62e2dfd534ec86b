#pragma once
// The advanced settings pane of the settings window's Debug page: live
// search, the rating prompt's two flags, debugging mode, the web-notice
// switch and the HTTP proxy, each written to the preferences the moment its
// control changes. Most texts are looked up by key with English defaults.

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/controls/TextFieldUndo.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/EdgeLocks.h"

class QTabWidget;
class CheckboxTQR;

class ccDebugSettings : public ContainerTQR, public PlacesItsControls {
  Q_OBJECT

 public:
  static constexpr int kDesignedWidth = 481;
  static constexpr int kDesignedHeight = 441;

  // The indexed label sets; a member keeps the index it was made with.
  class lblSmallInfo : public QLabel {
   public:
    lblSmallInfo(int index, QWidget* parent);
    const int Index;
  };
  class lblBigInfo : public QLabel {
   public:
    lblBigInfo(int index, QWidget* parent);
    const int Index;
  };

  // What the settings window calls to make its Debug page.
  static QWidget* Create(QWidget* parent);
  // Whether panes made from now on show the store tab with its rating flags:
  // only a copy sold through a store has them to offer.
  static bool& showStoreTab();

  explicit ccDebugSettings(QWidget* parent = nullptr);

  // The text of a constant ("kGUI_LiveSearch"), looked up on every reading.
  static QString Constant(const QString& name, const QString& language = QString());

  QTabWidget* tabAdvanced() const { return mTabs; }
  CheckboxTQR* chkEnableLiveSearch() const { return mLiveSearch; }
  CheckboxTQR* chkAppStoreRateDontAskAgain() const { return mDontAskAgain; }
  CheckboxTQR* chkAppStoreRateHasRated() const { return mHasRated; }
  CheckboxTQR* chkShowDebugMenu() const { return mShowDebugMenu; }
  CheckboxTQR* chkWebNoticesCheckDisabled() const { return mWebNoticesDisabled; }
  CheckboxTQR* chkEnableProxy() const { return mEnableProxy; }
  TextFieldUndo* txtProxyAddress() const { return mProxyAddress; }
  TextFieldUndo* txtProxyPort() const { return mProxyPort; }
  // Null for an index the set does not have.
  lblSmallInfo* lblSmallInfoAt(int index) const { return mSmallInfo.value(index); }
  lblBigInfo* lblBigInfoAt(int index) const { return mBigInfo.value(index); }

  void LoadSettings();
  // The places and sizes the text fitting gave become the design.
  void AdoptFittedPlaces(QSize grown) override;

  bool assigning_values = false;

 protected:
  // The opening step: the designed height, then the stored settings.
  void Opening() override;
  void Resized() override { LayOut(); }
  void showEvent(QShowEvent* event) override;

 private:
  struct Placement {
    QWidget* control;
    QRect designed;  // in the pane's coordinates
    bool left;       // anchored to the left edge
    bool right;      // anchored to the right edge
  };
  QWidget* Page(int tab) const;
  CheckboxTQR* AddCheckbox(int tab, const QString& caption, int top);
  void Place(QWidget* control, int tab, const QRect& designed, bool left, bool right);
  void LayOut();
  void WriteBool(const QString& key, CheckboxTQR* box);
  void WriteText(const QString& key, const QLineEdit* field);

  void chkEnableProxy_ValueChanged();

  QTabWidget* mTabs = nullptr;
  CheckboxTQR* mLiveSearch = nullptr;
  CheckboxTQR* mDontAskAgain = nullptr;
  CheckboxTQR* mHasRated = nullptr;
  CheckboxTQR* mShowDebugMenu = nullptr;
  CheckboxTQR* mWebNoticesDisabled = nullptr;
  CheckboxTQR* mEnableProxy = nullptr;
  TextFieldUndo* mProxyAddress = nullptr;
  TextFieldUndo* mProxyPort = nullptr;
  QMap<int, lblSmallInfo*> mSmallInfo;
  QMap<int, lblBigInfo*> mBigInfo;
  QList<Placement> mPlacements;
  // The tab panel, the pane's size and where the pages lay at the last
  // placing, as designed or as fitted to the text.
  QRect mPanel;
  QSize mDesign{kDesignedWidth, kDesignedHeight};
  QPoint mPageOffset;
};
