#include "ui/windows/wndDetailedInformation.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVersionNumber>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "foundation/CorePreferences.h"
#include "foundation/DebugLog.h"
#include "foundation/Dictionary.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/MenuSymbols.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/windowing/WindowList.h"
#include "ui/windowing/WindowPrefs.h"
#include "ui/windows/DetailsWindowSupport.h"
#include "ui/windows/DisplayInformationText.h"
#include "ui/windows/ResolutionReport.h"
#include "ui/windows/wndResolutionDetails.h"

namespace Text = DisplayInformationText;

using DetailsWindowSupport::ButtonStyle;
using DetailsWindowSupport::IconOf;
using DetailsWindowSupport::Muted;

namespace {
const QString kTimes = QStringLiteral(" \u00D7 ");
const QString kDot = QStringLiteral(" \u00B7 ");
const QString kFavorite = QStringLiteral("btnFavorite");
const QString kExport = QStringLiteral("btnExport");
const QString kCopy = QStringLiteral("btnCopy");
const QString kCustomNames = QStringLiteral("CustomDisplayNames");
constexpr int kDeviceTab = 0;
constexpr int kModesTab = 1;

// Texts come from the display and the user: never read as markup.
QLabel* PlainLabel(const QString& text, QWidget* parent, bool bold = false, int pointSize = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (bold || pointSize > 0) {
    QFont font = label->font();
    font.setBold(bold);
    if (pointSize > 0) font.setPointSize(pointSize);
    label->setFont(font);
  }
  return label;
}

QTreeWidget* NewList(QWidget* parent, const QStringList& headings, bool header) {
  auto* list = new QTreeWidget(parent);
  list->setColumnCount(int(headings.size()));
  list->setHeaderLabels(headings);
  list->setHeaderHidden(!header);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAlternatingRowColors(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->header()->setSectionsMovable(false);
  list->header()->setStretchLastSection(true);
  return list;
}

// Sorted by the caption, case aside, as the list's own text order.
class DeviceRowItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

// Ordered by what the column means (areas, rates, ratios), ties by size,
// rate and mode ID.
class ModeRowItem : public QTreeWidgetItem {
 public:
  ModeRowItem(QTreeWidget* list, const QStringList& cells, CGDisplayModeRef mode)
      : QTreeWidgetItem(list, cells), mode(std::move(mode)) {}
  CGDisplayModeRef mode;

  static double Key(const CGDisplayModeTQR& m, int column) {
    switch (column) {
      case 1:
        return double(m.WidthPixels) * double(m.HeightPixels);
      case 2:
        return m.RefreshRate;
      case 3:
        return m.Height >= 1 ? double(m.Width) / double(m.Height) : 0;
      case 4:
        return m.IsRetina() ? 1 : 0;
      default:
        return double(m.Width) * double(m.Height);
    }
  }
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto* that = dynamic_cast<const ModeRowItem*>(&other);
    if (!that || !mode || !that->mode) return QTreeWidgetItem::operator<(other);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const CGDisplayModeTQR& a = *mode;
    const CGDisplayModeTQR& b = *that->mode;
    const double ka = Key(a, column);
    const double kb = Key(b, column);
    if (ka != kb) return ka < kb;
    if (a.Width != b.Width) return a.Width < b.Width;
    if (a.Height != b.Height) return a.Height < b.Height;
    if (a.RefreshRate != b.RefreshRate) return a.RefreshRate < b.RefreshRate;
    return a.IODisplayModeID < b.IODisplayModeID;
  }
};
}  // namespace

wndDetailedInformation::wndDetailedInformation(CGDisplayRef display)
    : myDisplay(std::move(display)) {
  CreateControls();
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
  // Only a shown window (an opener's) deletes itself when it closes.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

// A window closed at quit is gone before the engine tells its listeners.
wndDetailedInformation::~wndDetailedInformation() {
  CoreEngine::RemoveListener(this);
  // The field loses its focus while the widgets go: no longer to this window.
  mName->onKeyDown = nullptr;
  mName->onFocusLost = nullptr;
}

void wndDetailedInformation::CreateControls() {
  QVBoxLayout* outer = DetailsWindowSupport::BuildFrame(
      this, QStringLiteral("Detailed Information"), QSize(760, 560), QSize(680, 520), mToolbar);

  mTabs = new QTabWidget(this);
  auto* tabsBox = new QVBoxLayout();
  tabsBox->setContentsMargins(20, 12, 20, 20);
  tabsBox->addWidget(mTabs);
  outer->addLayout(tabsBox, 1);

  // The Device page: symbol, title and subtitle, the name row, then the
  // overview or the full list, and the two buttons.
  auto* device = new QWidget(mTabs);
  auto* deviceBox = new QVBoxLayout(device);
  deviceBox->setContentsMargins(20, 16, 20, 12);
  auto* head = new QHBoxLayout();
  mDeviceIcon = new QLabel(device);
  mDeviceIcon->setFixedSize(76, 70);
  mDeviceIcon->setAlignment(Qt::AlignCenter);
  head->addWidget(mDeviceIcon);
  auto* titles = new QVBoxLayout();
  mDeviceTitle = PlainLabel(QStringLiteral("Display"), device, true, 22);
  mDeviceSubtitle = PlainLabel(QString(), device);
  titles->addWidget(mDeviceTitle);
  titles->addWidget(mDeviceSubtitle);
  titles->addStretch(1);
  head->addLayout(titles, 1);
  deviceBox->addLayout(head);
  auto* nameRow = new QHBoxLayout();
  auto* nameCaption = new QLabel(QStringLiteral("Display name:"), device);
  nameCaption->setTextFormat(Qt::PlainText);
  nameCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  nameCaption->setFixedWidth(98);
  mName = new TextFieldUndo(device);
  mName->setPlaceholderText(QStringLiteral("Display name"));
  mName->onKeyDown = [this](const QString& key) { return txtName_KeyDown(key); };
  mName->onFocusLost = [this] { SaveDisplayName(); };
  nameRow->addWidget(nameCaption);
  nameRow->addWidget(mName, 1);
  deviceBox->addLayout(nameRow);
  auto* separator = new QFrame(device);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  deviceBox->addWidget(separator);

  mOverview = new QWidget(device);
  auto* columns = new QGridLayout(mOverview);
  columns->setContentsMargins(0, 8, 0, 0);
  columns->setHorizontalSpacing(8);
  columns->setVerticalSpacing(4);
  columns->addWidget(PlainLabel(QStringLiteral("Hardware"), mOverview, true), 0, 0, 1, 2);
  columns->addWidget(PlainLabel(QStringLiteral("Status"), mOverview, true), 0, 3);
  const char* captions[] = {"Connection", "Screen size", "Manufactured", "Serial number"};
  QLabel** values[] = {&mDeviceType, &mDeviceSize, &mDeviceManufactured, &mDeviceSerial};
  for (int i = 0; i < 4; ++i) {
    auto* glyph = new QLabel(mOverview);
    glyph->setFixedSize(16, 16);
    mGlyphs << glyph;
    columns->addWidget(glyph, 1 + 2 * i, 0);
    columns->addWidget(PlainLabel(QString::fromLatin1(captions[i]), mOverview), 1 + 2 * i, 1);
    *values[i] = PlainLabel(QStringLiteral("\u2014"), mOverview, true);
    columns->addWidget(*values[i], 2 + 2 * i, 1);
  }
  const char* states[] = {"Connected", "Main display", "Active", "Mirroring"};
  for (int i = 0; i < 4; ++i) {
    mStatus[i] = PlainLabel(QString::fromLatin1(states[i]), mOverview);
    columns->addWidget(mStatus[i], 1 + 2 * i, 3);
  }
  columns->setColumnMinimumWidth(2, 24);
  columns->setColumnStretch(1, 1);
  columns->setColumnStretch(3, 1);
  columns->setRowStretch(9, 1);
  deviceBox->addWidget(mOverview, 1);

  mDeviceList = NewList(
      device, {QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Help")}, false);
  mDeviceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  mDeviceList->setColumnWidth(0, 210);
  mDeviceList->setColumnWidth(1, 190);
  mDeviceList->setStyleSheet(QStringLiteral("QTreeView::item { height: 26px; }"));
  mDeviceList->setVisible(false);
  deviceBox->addWidget(mDeviceList, 1);

  auto* deviceButtons = new QHBoxLayout();
  mCurrentInfoButton = new QPushButton(QStringLiteral("Current Resolution Info\u2026"), device);
  mDetailsButton = new QPushButton(QStringLiteral("Show Details"), device);
  deviceButtons->addWidget(mCurrentInfoButton);
  deviceButtons->addStretch(1);
  deviceButtons->addWidget(mDetailsButton);
  deviceBox->addLayout(deviceButtons);
  connect(mDetailsButton, &QPushButton::clicked, this, [this] { btnDeviceDetails_Pressed(); });
  connect(mCurrentInfoButton, &QPushButton::clicked, this, [this] {
    if (!myDisplay || mDisplayDisconnected) return;
    ShowResolutionDetails(myDisplay->CurrentMode(), false);
  });
  mTabs->addTab(device, QStringLiteral("Device"));

  // The Available Modes page.
  auto* modes = new QWidget(mTabs);
  auto* modesBox = new QVBoxLayout(modes);
  modesBox->setContentsMargins(20, 16, 20, 12);
  auto* modesHead = new QHBoxLayout();
  modesHead->addWidget(PlainLabel(QStringLiteral("Available Modes"), modes, true, 17), 1);
  mModeCount = PlainLabel(QString(), modes);
  mModeCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  modesHead->addWidget(mModeCount);
  modesBox->addLayout(modesHead);
  mModeList = NewList(
      modes,
      {QStringLiteral("Resolution"), QStringLiteral("Pixels"), QStringLiteral("Refresh rate"),
       QStringLiteral("Aspect ratio"), QStringLiteral("Retina")},
      true);
  mModeList->setSelectionMode(QAbstractItemView::SingleSelection);
  mModeList->setStyleSheet(QStringLiteral("QTreeView::item { height: 30px; }"));
  mModeList->header()->setStretchLastSection(false);
  mModeList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  mModeList->setColumnWidth(1, 170);
  mModeList->setColumnWidth(2, 110);
  mModeList->setColumnWidth(3, 95);
  mModeList->setColumnWidth(4, 65);
  mModeList->setSortingEnabled(true);
  mModeList->sortByColumn(0, Qt::AscendingOrder);
  modesBox->addWidget(mModeList, 1);
  mSelectedTitle = PlainLabel(QStringLiteral("Select a resolution"), modes, true, 17);
  mSelectedSummary = PlainLabel(QString(), modes);
  mSelectedSummary->setWordWrap(true);
  modesBox->addWidget(mSelectedTitle);
  modesBox->addWidget(mSelectedSummary);
  auto* modeButtons = new QHBoxLayout();
  modeButtons->addStretch(1);
  mModeDetailsButton = new QPushButton(QStringLiteral("Show Details"), modes);
  mModeDetailsButton->setEnabled(false);
  modeButtons->addWidget(mModeDetailsButton);
  modesBox->addLayout(modeButtons);
  connect(mModeList, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!mAssigningValues) UpdateSelectedMode();
  });
  connect(mModeList, &QTreeWidget::itemDoubleClicked, this,
          [this] { ShowResolutionDetails(SelectedMode(), false); });
  connect(mModeDetailsButton, &QPushButton::clicked, this,
          [this] { ShowResolutionDetails(SelectedMode(), false); });
  mTabs->addTab(modes, QStringLiteral("Available Modes"));
  connect(mTabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (!mAssigningValues) ChangeTitle(index);
  });

  DetailsWindowSupport::CentreOnFrontScreen(this);
}

QAction* wndDetailedInformation::ToolbarItem(const QString& identifier) const {
  return DetailsWindowSupport::ToolbarItem(mToolbar, identifier);
}

QString wndDetailedInformation::ModeIdentity(const CGDisplayModeRef& mode) {
  if (!mode) return QString();
  return DisplayFavorites::ModeSignature(mode) + u'\t' + mode->New_PixelEncoding;
}

QString wndDetailedInformation::ModeName(const CGDisplayModeRef& mode) const {
  return DisplayFavorites::ModeName(myDisplay, mode);
}

void wndDetailedInformation::PrepareWindow(bool fresh) {
  if (fresh) mCalls.append(QStringLiteral("PrepareWindow 1"));
  Fill(fresh);
}

void wndDetailedInformation::Fill(bool fresh) {
  if (!myDisplay) return;
  mDisplayDisconnected = false;
  int tab = mTabs->currentIndex();
  const QString typed = mName->text();
  const QStringList selectedRows = SelectedMetadataKeys();
  const int scroll = mDeviceList->verticalScrollBar()->value();
  const bool pending = !fresh && mName->isEnabled() && typed != mAssignedDisplayName;
  setWindowTitle(myDisplay->DisplayName());
  {
    Muted muted(mAssigningValues);
    const QString uniqueID = myDisplay->GetUniqueID();
    if (uniqueID.isEmpty()) {
      mName->setEnabled(false);
      mName->setText(QString());
    } else {
      mName->setEnabled(true);
      mName->setPlaceholderText(myDisplay->DisplayProductName);
      QString name = myDisplay->CustomDisplayName;
      if (const DictionaryRef names = CorePreferences::GetPrefsDictionaryValue(kCustomNames))
        if (names->HasKey(uniqueID)) name = names->Value(uniqueID).toString();
      mName->setText(name);
    }
    mAssignedDisplayName = mName->text();
    if (pending && !uniqueID.isEmpty()) mName->setText(typed);

    FillDeviceList();
    FillModes();
    if (fresh) {
      ToolbarInitialize();
      tab = kDeviceTab;
    }
    UpdateOverview();
    UpdateSelectedMode();
    ChangeTitle(tab);
    RestoreMetadataSelection(selectedRows, scroll);
  }
}

void wndDetailedInformation::FillDeviceList() {
  mDeviceList->clear();
  QFont bold = mDeviceList->font();
  bold.setBold(true);
  mDeviceList->setSortingEnabled(false);
  for (const Text::DeviceRow& row : Text::DeviceRows(myDisplay)) {
    auto* item = new DeviceRowItem(mDeviceList, {row.caption, row.value, row.help});
    item->setFont(0, bold);
    item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
  }
  mDeviceList->sortItems(0, Qt::AscendingOrder);
}

void wndDetailedInformation::FillModes() {
  const QString remembered = mSelectedModeSignature;
  mModeList->clear();
  mVisibleModes.clear();
  const CGDisplayModeRef current = myDisplay->CurrentMode();
  QStringList order;
  for (const CGDisplayModeRef& mode : myDisplay->AvailableModes) {
    if (!mode) continue;
    const QString identity = ModeIdentity(mode);
    if (identity.isEmpty() || mVisibleModes.contains(identity)) continue;
    mVisibleModes.insert(identity, mode);
    order << identity;
  }
  const QString currentIdentity = ModeIdentity(current);
  if (current && mVisibleModes.contains(currentIdentity))
    mVisibleModes.insert(currentIdentity, current);
  const int sortColumn = std::max(0, mModeList->sortColumn());
  const Qt::SortOrder sortOrder = mModeList->header()->sortIndicatorOrder();
  mModeList->setSortingEnabled(false);
  for (const QString& identity : order) {
    const CGDisplayModeRef& mode = mVisibleModes.value(identity);
    auto* item = new ModeRowItem(
        mModeList,
        {Text::ModeDisplayTitle(mode, ModeName(mode)),
         QString::number(mode->WidthPixels) + kTimes + QString::number(mode->HeightPixels),
         ResolutionReport::RefreshRateDescription(mode), Text::AspectRatioDescription(mode),
         ResolutionReport::BooleanDescription(mode->IsRetina())},
        mode);
    item->setData(0, Qt::UserRole, identity);
  }
  mModeList->setSortingEnabled(true);
  mModeList->sortByColumn(sortColumn, sortOrder);
  UpdateResolutionsStyle();
  const QString target = !remembered.isEmpty() ? remembered : currentIdentity;
  QTreeWidgetItem* chosen = nullptr;
  for (int i = 0; i < mModeList->topLevelItemCount() && !chosen; ++i)
    if (!target.isEmpty() && mModeList->topLevelItem(i)->data(0, Qt::UserRole) == target)
      chosen = mModeList->topLevelItem(i);
  if (!chosen) chosen = mModeList->topLevelItem(0);
  if (chosen) mModeList->setCurrentItem(chosen);
  mModeCount->setText(QString::number(mModeList->topLevelItemCount()) +
                      QStringLiteral(" available"));
}

void wndDetailedInformation::UpdateResolutionsStyle() {
  if (!myDisplay) return;
  const QString current = ModeIdentity(myDisplay->CurrentMode());
  QFont plain = mModeList->font();
  QFont bold = plain;
  bold.setBold(true);
  for (int i = 0; i < mModeList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = mModeList->topLevelItem(i);
    const QString identity = item->data(0, Qt::UserRole).toString();
    if (!ModeWithSignature(identity)) continue;
    const bool isCurrent =
        !current.isEmpty() && identity.compare(current, Qt::CaseInsensitive) == 0;
    for (int column = 0; column < mModeList->columnCount(); ++column) {
      item->setFont(column, isCurrent ? bold : plain);
      item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
}

CGDisplayModeRef wndDetailedInformation::ModeWithSignature(const QString& identity) const {
  if (!myDisplay || mDisplayDisconnected || identity.isEmpty()) return nullptr;
  return mVisibleModes.value(identity);
}

CGDisplayModeRef wndDetailedInformation::SelectedMode() const {
  if (!myDisplay || mDisplayDisconnected) return nullptr;
  const QList<QTreeWidgetItem*> selected = mModeList->selectedItems();
  if (selected.isEmpty()) return nullptr;
  return ModeWithSignature(selected.first()->data(0, Qt::UserRole).toString());
}

CGDisplayModeRef wndDetailedInformation::InspectedMode() const {
  if (!myDisplay || mDisplayDisconnected || !myDisplay->IsOnline) return nullptr;
  if (mTabs->currentIndex() == kDeviceTab) return myDisplay->CurrentMode();
  if (mTabs->currentIndex() == kModesTab) return SelectedMode();
  return nullptr;
}

void wndDetailedInformation::UpdateSelectedMode() {
  const CGDisplayModeRef mode = SelectedMode();
  mModeDetailsButton->setEnabled(mode != nullptr);
  if (!mode) {
    mSelectedModeSignature.clear();
    mSelectedTitle->setText(QStringLiteral("Select a resolution"));
    mSelectedSummary->setText(QString());
  } else {
    mSelectedModeSignature = ModeIdentity(mode);
    mSelectedTitle->setText(Text::ModeDisplayTitle(mode, ModeName(mode)));
    QString summary = Text::ModeSummary(mode);
    if (mode->IsRetina()) summary += kDot + QStringLiteral("Retina");
    if (mode->Flag_Native) summary += kDot + QStringLiteral("Native");
    mSelectedSummary->setText(summary);
  }
  UpdateDetailsVisibility();
  UpdateFavoriteToolbar();
}

void wndDetailedInformation::UpdateOverview() {
  if (!myDisplay) return;
  const CGDisplayTQR& d = *myDisplay;
  mDeviceTitle->setText(d.DisplayProductName.isEmpty() ? d.DisplayName() : d.DisplayProductName);
  const CGDisplayModeRef mode = mDisplayDisconnected ? nullptr : myDisplay->CurrentMode();
  QString subtitle = QStringLiteral("Display ") + QString::number(d.Handle);
  if (mode) subtitle = Text::ModeDisplayTitle(mode, ModeName(mode));
  if (mDisplayDisconnected) subtitle = QStringLiteral("Display disconnected");
  mDeviceSubtitle->setText(subtitle);
  mDeviceType->setText(d.IsBuiltin ? QStringLiteral("Built-in display")
                                   : QStringLiteral("External display"));
  mDeviceSize->setText(
      Text::ScreenSizeDescription(d.ScreenSizeWidthMilimeters, d.ScreenSizeHeightMilimeters));
  mDeviceManufactured->setText(
      Text::ManufacturedDescription(d.DisplayYearManufacture, d.DisplayWeekManufacture));
  mDeviceSerial->setText(Text::SerialDescription(d.SerialNumber));
  const bool on = !mDisplayDisconnected;
  mStatus[0]->setText(Text::StatusDescription(QStringLiteral("Connected"), on && d.IsOnline));
  mStatus[1]->setText(Text::StatusDescription(QStringLiteral("Main display"), on && d.IsMain));
  mStatus[2]->setText(Text::StatusDescription(QStringLiteral("Active"), on && d.IsActive));
  mStatus[3]->setText(Text::StatusDescription(QStringLiteral("Mirroring"), on && d.IsInMirrorSet));
  mCurrentInfoButton->setEnabled(mode != nullptr && !mDisplayDisconnected);
}

void wndDetailedInformation::btnDeviceDetails_Pressed() {
  mDeviceDetailsVisible = !mDeviceDetailsVisible;
  UpdateDetailsVisibility();
}

void wndDetailedInformation::UpdateDetailsVisibility() {
  mDeviceList->setVisible(mDeviceDetailsVisible);
  mOverview->setVisible(!mDeviceDetailsVisible);
  mDetailsButton->setText(mDeviceDetailsVisible ? QStringLiteral("Hide Details")
                                                : QStringLiteral("Show Details"));
}

void wndDetailedInformation::ToolbarInitialize() {
  const WindowPrefs saved =
      CoreBasicUI::GetPrefsWindowValue(QStringLiteral("WindowDetailedInformation"));
  // Built anew: the old items go with their pictures.
  for (QAction* action : mToolbar->actions()) {
    mToolbar->removeAction(action);
    if (action->parent() == mToolbar) delete action;
  }
  mToolbar->setObjectName(QStringLiteral("CF:WindowDetailedInformation:Actions"));
  mToolbar->setToolButtonStyle(ButtonStyle(saved.ToolbarViewMode));
  mToolbar->setIconSize(saved.ToolbarViewSize == 2 ? QSize(24, 24) : QSize(32, 32));
  const auto addItem = [this](const QString& identifier, const QString& caption,
                              const PictureTQRRef& picture) {
    QAction* action = mToolbar->addAction(IconOf(picture), caption);
    action->setObjectName(identifier);
    if (QWidget* button = mToolbar->widgetForAction(action)) button->setFocusPolicy(Qt::NoFocus);
    connect(action, &QAction::triggered, this, [this, identifier] { xToolbar_Action(identifier); });
  };
  addItem(kFavorite, QStringLiteral("Add Favorite"),
          MenuSymbols::PictureAsset(QStringLiteral("star"), 32));
  auto* flexible = new QWidget(mToolbar);
  flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  mToolbar->addWidget(flexible);
  addItem(kExport, QStringLiteral("Export"),
          MenuSymbols::PictureAsset(QStringLiteral("square.and.arrow.up"), 32));
  const PictureTQRRef copy = MenuSymbols::PictureAsset(QStringLiteral("doc.on.doc"), 32);
  if (!copy)
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: the Copy system symbol is unavailable."));
  addItem(kCopy, QStringLiteral("Copy"), copy);
  mToolbar->setVisible(true);
  mToolbarReady = true;
  mFavoriteToolbarState.clear();
  UpdateFavoriteToolbar();

  // The overview's symbols, in the label colour of the moment.
  if (const PictureTQRRef glyph = MenuSymbols::PictureAsset(QStringLiteral("display"), 72))
    mDeviceIcon->setPixmap(IconOf(glyph).pixmap(QSize(72, 72)));
  const char* symbols[] = {"cable.connector", "ruler", "calendar", "number"};
  for (int i = 0; i < mGlyphs.size(); ++i) {
    const PictureTQRRef glyph = MenuSymbols::PictureAsset(QString::fromLatin1(symbols[i]), 16);
    mGlyphs[i]->setPixmap(glyph ? IconOf(glyph).pixmap(QSize(16, 16)) : QPixmap());
  }
}

void wndDetailedInformation::UpdateFavoriteToolbar() {
  if (!mToolbarReady) return;
  QAction* favoriteItem = ToolbarItem(kFavorite);
  if (!favoriteItem) return;
  const CGDisplayModeRef mode = InspectedMode();
  const bool favorite = mode && DisplayFavorites::IsFavorite(myDisplay, mode);
  favoriteItem->setEnabled(mode && !DisplayFavorites::StableDisplayKey(myDisplay).isEmpty());
  favoriteItem->setText(favorite ? QStringLiteral("Remove Favorite")
                                 : QStringLiteral("Add Favorite"));
  const QString state = QString::fromLatin1(mode ? "available:" : "unavailable:") +
                        QString::fromLatin1(favorite ? "favorite" : "ordinary");
  if (state == mFavoriteToolbarState) return;
  mFavoriteToolbarState = state;
  favoriteItem->setIcon(IconOf(MenuSymbols::PictureAsset(
      favorite ? QStringLiteral("star.slash") : QStringLiteral("star"), 32)));
}

void wndDetailedInformation::ToggleInspectedFavorite() {
  const CGDisplayModeRef mode = InspectedMode();
  if (!mode || DisplayFavorites::StableDisplayKey(myDisplay).isEmpty()) return;
  const bool was = DisplayFavorites::IsFavorite(myDisplay, mode);
  DisplayFavorites::SetFavorite(myDisplay, mode, !was);
  UpdateFavoriteToolbar();
  if (!was) ShowResolutionDetails(mode, true);
}

void wndDetailedInformation::xToolbar_Action(const QString& identifier) {
  if (identifier == kCopy)
    CopyInformation();
  else if (identifier == kExport)
    ExportInformation();
  else if (identifier == kFavorite)
    ToggleInspectedFavorite();
}

void wndDetailedInformation::ShowResolutionDetails(const CGDisplayModeRef& mode, bool focusName) {
  if (!myDisplay || !mode) return;
  wndResolutionDetails::ShowForMode(myDisplay, mode);
  if (!focusName) return;
  if (auto* details = WindowList::FirstOpenWindow<wndResolutionDetails>(
          [&](wndResolutionDetails* window) { return window->Matches(myDisplay, mode); }))
    details->FocusFavoriteName();
}

void wndDetailedInformation::ChangeTitle(int tab) {
  if (tab < 0 || tab >= mTabs->count()) tab = kDeviceTab;
  const QString tabName =
      tab == kDeviceTab ? QStringLiteral("Device") : QStringLiteral("Available Modes");
  QString title = myDisplay ? myDisplay->DisplayName() + QStringLiteral(": ") + tabName : tabName;
  if (mDisplayDisconnected) title += QStringLiteral(" (Disconnected)");
  setWindowTitle(title);
  if (mTabs->currentIndex() != tab) {
    Muted muted(mAssigningValues);
    mTabs->setCurrentIndex(tab);
  }
  UpdateDetailsVisibility();
  UpdateFavoriteToolbar();
}

void wndDetailedInformation::SaveDisplayName() {
  if (mAssigningValues || !myDisplay || !mName->isEnabled()) return;
  if (mName->text() == mAssignedDisplayName) return;
  const QString uniqueID = myDisplay->GetUniqueID();
  if (uniqueID.isEmpty()) return;
  const QString name = mName->text().trimmed();
  mName->setText(name);
  if (name == myDisplay->CustomDisplayName) {
    mAssignedDisplayName = name;
    return;
  }
  DictionaryRef names = CorePreferences::GetPrefsDictionaryValue(kCustomNames);
  if (!names) names = std::make_shared<Dictionary>();
  if (name.isEmpty()) {
    if (names->HasKey(uniqueID)) names->Remove(uniqueID);
  } else {
    names->SetValue(uniqueID, name);
  }
  CorePreferences::SetPrefsDictionaryValue(kCustomNames, names);
  myDisplay->CustomDisplayName = name;
  mAssignedDisplayName = name;
  CorePreferences::Save();
  ChangeTitle(mTabs->currentIndex());
  CoreEngine::RequestDisplayRefresh();
}

bool wndDetailedInformation::txtName_KeyDown(const QString& key) {
  if (key != QLatin1String("\r") && key != QLatin1String("\x03")) return false;
  SaveDisplayName();
  // Leaving the field finds nothing more to save.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  setFocus();
  return true;
}

void wndDetailedInformation::RefreshDisplay(const CGDisplayRef& display) {
  if (!display) return;
  if (myDisplay) {
    if (!CoreEngine::SameDisplay(myDisplay, display)) return;
    // The refill empties the field of a display without an ID.
    if (display->GetUniqueID().isEmpty()) SaveDisplayName();
  }
  mCalls.append(QStringLiteral("RefreshDisplay %1").arg(display->UniqueUD));
  myDisplay = display;
  Fill(false);
}

void wndDetailedInformation::DisplayDisconnected() {
  mCalls.append(QStringLiteral("DisplayDisconnected"));
  SaveDisplayName();
  mDisplayDisconnected = true;
  mVisibleModes.clear();
  mName->setEnabled(false);
  {
    Muted muted(mAssigningValues);
    mModeList->clear();
  }
  mModeCount->setText(QStringLiteral("0 available"));
  static const QStringList kGone = {QStringLiteral("Connected:"), QStringLiteral("Active:"),
                                    QStringLiteral("Main display:"), QStringLiteral("Mirroring:"),
                                    QStringLiteral("Hardware mirroring:")};
  for (int i = 0; i < mDeviceList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = mDeviceList->topLevelItem(i);
    if (kGone.contains(item->text(0)))
      item->setText(1, ResolutionReport::BooleanDescription(false));
  }
  UpdateOverview();
  UpdateSelectedMode();
  ChangeTitle(mTabs->currentIndex());
}

void wndDetailedInformation::DisplayListRebuilt(bool) {
  if (!myDisplay) return;
  if (const CGDisplayRef found = CoreEngine::FindSameDisplay(myDisplay))
    RefreshDisplay(found);
  else
    DisplayDisconnected();
}

void wndDetailedInformation::PreferencesReloaded() {
  mCalls.append(QStringLiteral("PreferencesReloaded"));
  if (!myDisplay) return;
  Muted muted(mAssigningValues);
  QString name;
  const QString uniqueID = myDisplay->GetUniqueID();
  if (!uniqueID.isEmpty())
    if (const DictionaryRef names = CorePreferences::GetPrefsDictionaryValue(kCustomNames)) {
      const QVariant stored = names->Value(uniqueID);
      if (stored.typeId() == QMetaType::QString) name = stored.toString();
    }
  myDisplay->CustomDisplayName = name;
  mName->setText(name);
  mAssignedDisplayName = name;
  UpdateOverview();
  UpdateSelectedMode();
  ChangeTitle(mTabs->currentIndex());
}

void wndDetailedInformation::RefreshAppearance() {
  mCalls.append(QStringLiteral("RefreshAppearance"));
  const int tab = mTabs->currentIndex();
  ToolbarInitialize();
  ChangeTitle(tab);
}

QStringList wndDetailedInformation::SelectedMetadataKeys() const {
  QStringList keys;
  for (int i = 0; i < mDeviceList->topLevelItemCount(); ++i)
    if (mDeviceList->topLevelItem(i)->isSelected()) keys << mDeviceList->topLevelItem(i)->text(0);
  return keys;
}

void wndDetailedInformation::RestoreMetadataSelection(const QStringList& keys, int scrollPosition) {
  for (int i = 0; i < mDeviceList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = mDeviceList->topLevelItem(i);
    item->setSelected(keys.contains(item->text(0)));
  }
  mDeviceList->verticalScrollBar()->setValue(scrollPosition);
}

namespace {
QString RowLine(const QTreeWidgetItem* item) {
  QStringList cells;
  for (int column = 0; column < item->columnCount(); ++column)
    if (!item->text(column).isEmpty()) cells << item->text(column);
  return ResolutionReport::RowLine(cells);
}
}  // namespace

QString wndDetailedInformation::InformationReport() const {
  if (!myDisplay) return QString();
  const QVersionNumber version =
      QVersionNumber::fromString(QString::fromLatin1(BuildInfo::kVersion));
  QStringList lines;
  lines << QStringLiteral("Lumetra %1.%2 Display Report")
               .arg(version.majorVersion())
               .arg(version.minorVersion());
  lines << myDisplay->DisplayName();
  if (mDisplayDisconnected) {
    lines << QStringLiteral("Status: Display disconnected");
  } else if (const CGDisplayModeRef current = myDisplay->CurrentMode()) {
    lines << QString() << QStringLiteral("Current resolution")
          << Text::ModeBlock(current, ModeName(current));
  }
  lines << QString();
  if (mTabs->currentIndex() == kDeviceTab) {
    lines << QStringLiteral("Device information");
    for (int i = 0; i < mDeviceList->topLevelItemCount(); ++i)
      lines << RowLine(mDeviceList->topLevelItem(i));
  } else if (mTabs->currentIndex() == kModesTab) {
    lines << QStringLiteral("Available modes");
    if (mDisplayDisconnected) {
      lines << QStringLiteral("No modes are available while this display is disconnected.");
    } else {
      for (const CGDisplayModeRef& mode : myDisplay->AvailableModes)
        if (mode) lines << QString() << Text::ModeBlock(mode, ModeName(mode));
    }
  }
  return lines.join(u'\n');
}

QString wndDetailedInformation::SelectedMetadataReport() const {
  if (mTabs->currentIndex() != kDeviceTab || !mDeviceDetailsVisible) return QString();
  QStringList lines;
  for (int i = 0; i < mDeviceList->topLevelItemCount(); ++i)
    if (mDeviceList->topLevelItem(i)->isSelected()) lines << RowLine(mDeviceList->topLevelItem(i));
  return lines.join(u'\n');
}

void wndDetailedInformation::CopyInformation() {
  SaveDisplayName();
  QString text = SelectedMetadataReport();
  if (text.isEmpty()) text = InformationReport();
  if (text.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void wndDetailedInformation::ExportInformation() {
  SaveDisplayName();
  const QString report = InformationReport();
  if (report.isEmpty()) return;
  DetailsWindowSupport::ExportReport(QStringLiteral("Export Display Information"),
                                     QStringLiteral("Lumetra Report.txt"), report);
}

void wndDetailedInformation::Show(const QString& text, bool noActivate) {
  ++mShowCount;
  setAttribute(Qt::WA_DeleteOnClose, true);
  WindowTQR::Show(text, noActivate);
}

void wndDetailedInformation::Closing() {
  SaveDisplayName();
  // Closed is gone for the openers and the engine, even before deletion.
  WindowList::Remove(this);
  CoreEngine::RemoveListener(this);
}

void wndDetailedInformation::ShowForDisplay(const CGDisplayRef& display) {
  if (!display) return;
  if (auto* information = WindowList::FirstOpenWindow<wndDetailedInformation>(
          [&display](wndDetailedInformation* window) {
            return window->myDisplay && window->myDisplay->UniqueUD == display->UniqueUD;
          })) {
    information->RefreshDisplay(display);
    information->Show(QString(), false);
    CoreBasicUI::ActivateApplication();
    return;
  }
  auto* information = new wndDetailedInformation();
  information->myDisplay = display;
  information->PrepareWindow(true);
  CoreBasicUI::ActivateApplication();
  information->Show(QString(), false);
}
