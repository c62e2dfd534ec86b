#include "ui/windows/wndResolutionDetails.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>

#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/DisplayFieldHelp.h"
#include "ui/controls/ListGraphics.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowList.h"
#include "ui/windows/DetailsWindowSupport.h"
#include "ui/windows/DisplayInformationText.h"
#include "ui/windows/MsgBoxTQR.h"

using DetailsWindowSupport::Muted;
using DetailsWindowSupport::ToolbarSymbol;

namespace {
const QString kDot = QStringLiteral(" \u00B7 ");
const QString kFavorite = QStringLiteral("btnFavorite");
const QString kExport = QStringLiteral("btnExport");
const QString kCopy = QStringLiteral("btnCopy");
constexpr int kFieldColumn = 0;

}  // namespace

wndResolutionDetails::wndResolutionDetails(CGDisplayRef display, CGDisplayModeRef mode)
    : mList(std::make_unique<SidebarListbox>()) {
  ShowsMenuBar = true;
  CreateControls();
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
  // Only a shown window (an opener's) deletes itself when it closes.
  setAttribute(Qt::WA_DeleteOnClose, false);
  if (display && mode) Initialize(display, mode);
}

// A window closed at quit is gone before the engine tells its listeners.
wndResolutionDetails::~wndResolutionDetails() {
  CoreEngine::RemoveListener(this);
  // The field loses its focus while the widgets go: no longer to this window.
  mName->onKeyDown = nullptr;
  mName->onFocusLost = nullptr;
  // The list's view goes before the list it shows.
  delete mListView;
}

void wndResolutionDetails::CreateControls() {
  QVBoxLayout* outer = DetailsWindowSupport::BuildFrame(this, QStringLiteral("Resolution Details"),
                                                        QSize(900, 560), QSize(760, 440));

  // The controls sit on a panel of their own, laid out by its grid, so that
  // the text fitting sees them as laid out and gives each label its text's
  // height within its row.
  mContent = new QWidget(this);
  auto* grid = new QGridLayout(mContent);
  grid->setContentsMargins(24, 20, 24, 24);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  outer->addWidget(mContent, 1);

  mTitle = new QLabel(QStringLiteral("Resolution"), this);
  QFont titleFont = mTitle->font();
  titleFont.setBold(true);
  titleFont.setPointSize(22);
  mTitle->setFont(titleFont);
  mSummary = new QLabel(this);
  mTitle->setObjectName(QStringLiteral("lblResolutionTitle"));
  mSummary->setObjectName(QStringLiteral("lblResolutionSummary"));
  for (QLabel* label : {mTitle, mSummary}) {
    // Names come from the user: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  grid->addWidget(mTitle, 0, 0, 1, 2);
  grid->addWidget(mSummary, 1, 0, 1, 2);

  mNameLabel = new QLabel(QStringLiteral("Name:"), this);
  mNameLabel->setObjectName(QStringLiteral("lblFavoriteName"));
  mNameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  mNameLabel->setFixedWidth(100);
  mName = new TextFieldUndo(this);
  mName->setObjectName(QStringLiteral("txtFavoriteName"));
  mName->setPlaceholderText(QStringLiteral("Optional resolution name"));
  mName->setMaxLength(100);
  mName->setEnabled(false);
  mName->onKeyDown = [this](const QString& key) { return txtFavoriteName_KeyDown(key); };
  mName->onFocusLost = [this] { SaveResolutionName(); };
  // As high as its text, centred beside the field.
  grid->addWidget(mNameLabel, 2, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(mName, 2, 1);

  mListView = DetailsWindowSupport::CreateList(
      *mList, this,
      {{QStringLiteral("Field"), QStringLiteral("Value"), QStringLiteral("Information")},
       QStringLiteral("200,180,*"),
       true,
       26,
       true});
  mList->Events.Opening = [this] { lstDetails_Opening(); };
  // Opened now, while empty: the opening renews the row records.
  mListView->Open();
  grid->addWidget(mListView, 3, 0, 1, 2);
  grid->setRowStretch(3, 1);
  setTabOrder(mName, mListView);

  // The facade draws nothing: the toolbar it builds goes above the content.
  mToolbar = new CrossToolbarTQR(this);
  mToolbar->setObjectName(QStringLiteral("xToolbar"));
  connect(mToolbar, &CrossToolbarTQR::Action, this,
          [this](const CrossToolbarItemRef& item) { xToolbar_Action(item->Identifier); });

  DetailsWindowSupport::CentreOnFrontScreen(this);
}

void wndResolutionDetails::setVisible(bool visible) {
  // The panel's grid places the controls before the first show fits their
  // texts: the fitting measures them at the widths they get.
  if (visible && !isVisible() && layout()) {
    layout()->activate();
    mContent->layout()->activate();
  }
  WindowTQR::setVisible(visible);
}

NSToolbarItemRef wndResolutionDetails::ToolbarItem(const QString& identifier) const {
  return mToolbar->GetToolbarItemMac(identifier);
}

void wndResolutionDetails::lstDetails_Opening() {
  mList->SetShowGridLines(false);
  mList->SetColumnAlignment(kFieldColumn, ListBoxModel::AlignRight);
}

bool wndResolutionDetails::ModeShown() const {
  return mMode && !mDisplayDisconnected && myDisplay && myDisplay->IsOnline;
}

void wndResolutionDetails::ShowModeTitle() {
  const QString title =
      DisplayInformationText::ModeDisplayTitle(mMode, DisplayFavorites::ModeName(myDisplay, mMode));
  setWindowTitle(myDisplay->DisplayName() + QStringLiteral(": ") + title);
  mTitle->setText(title);
}

void wndResolutionDetails::Initialize(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;
  myDisplay = display;
  mModeSignature = DisplayFavorites::ModeSignature(mode);
  mModeEncoding = mode->New_PixelEncoding;
  mDisplayKey = DisplayFavorites::StableDisplayKey(display);
  mMode = mode;
  mDisplayDisconnected = false;
  ToolbarInitialize();
  UpdateUI();
}

bool wndResolutionDetails::Matches(const CGDisplayRef& display,
                                   const CGDisplayModeRef& mode) const {
  if (!display || !mode || !myDisplay) return false;
  if (DisplayFavorites::ModeSignature(mode) != mModeSignature) return false;
  if (mode->New_PixelEncoding != mModeEncoding) return false;
  const QString key = DisplayFavorites::StableDisplayKey(display);
  if (!key.isEmpty() || !mDisplayKey.isEmpty())
    return key.compare(mDisplayKey, Qt::CaseInsensitive) == 0;
  // Without lasting keys only a display still connected can be told apart.
  if (mDisplayDisconnected) return false;
  return CoreEngine::SameDisplay(display, myDisplay);
}

void wndResolutionDetails::Show(const QString& text, bool noActivate) {
  ++mShowCount;
  setAttribute(Qt::WA_DeleteOnClose, true);
  WindowTQR::Show(text, noActivate);
}

void wndResolutionDetails::RefreshDisplay(const CGDisplayRef& display,
                                          const CGDisplayModeRef& modeHint) {
  if (!display) return;
  if (myDisplay && !CoreEngine::SameDisplay(myDisplay, display)) return;
  const auto sameIdentity = [this](const CGDisplayModeRef& mode) {
    return mode && DisplayFavorites::ModeSignature(mode) == mModeSignature &&
           mode->New_PixelEncoding == mModeEncoding;
  };
  qint64 preferredID = mMode ? mMode->IODisplayModeID : -1;
  // Only the hint's ID steers the choice; the hint itself is never kept.
  if (sameIdentity(modeHint)) preferredID = modeHint->IODisplayModeID;
  CGDisplayModeRef first;
  CGDisplayModeRef found;
  for (const CGDisplayModeRef& mode : display->AvailableModes) {
    if (!sameIdentity(mode)) continue;
    if (!first) first = mode;
    if (mode->IODisplayModeID == preferredID) {
      found = mode;
      break;
    }
  }
  if (!found) found = first;
  if (!found) {
    const CGDisplayModeRef current = display->CurrentMode();
    if (sameIdentity(current)) found = current;
  }
  // A pending edit belongs to the mode that is about to go.
  if (!found) SaveResolutionName();
  myDisplay = display;
  mDisplayKey = DisplayFavorites::StableDisplayKey(display);
  mDisplayDisconnected = false;
  mMode = found;
  UpdateUI();
}

void wndResolutionDetails::DisplayDisconnected() {
  SaveResolutionName();
  mDisplayDisconnected = true;
  mMode.reset();
  UpdateUI();
}

void wndResolutionDetails::DisplayListRebuilt(bool) {
  if (!myDisplay) return;
  if (const CGDisplayRef found = CoreEngine::FindSameDisplay(myDisplay))
    RefreshDisplay(found, nullptr);
  else
    DisplayDisconnected();
}

void wndResolutionDetails::PreferencesReloaded() {
  {
    Muted muted(mAssigningValues);
    const QString name =
        myDisplay && mMode ? DisplayFavorites::ModeName(myDisplay, mMode) : QString();
    mName->setText(name);
    mAssignedResolutionName = name;
  }
  UpdateUI();
}

void wndResolutionDetails::RefreshAppearance() { ToolbarInitialize(); }

void wndResolutionDetails::ToolbarInitialize() {
  DetailsWindowSupport::BuildToolbar(
      *this, *mToolbar, QStringLiteral("CF:WindowDetailedInformation:ResolutionActions"),
      ToolbarSymbol(QStringLiteral("square.and.arrow.up")),
      ToolbarSymbol(QStringLiteral("doc.on.doc")));
  mToolbarReady = true;
  // The new items carry the plain star: the next update sets the icon again.
  mFavoriteToolbarState.clear();
  UpdateFavoriteToolbar();
}

void wndResolutionDetails::UpdateFavoriteToolbar() {
  if (!mToolbarReady) return;
  const bool shown = ModeShown();
  const bool favorite = shown && DisplayFavorites::IsFavorite(myDisplay, mMode);
  for (const QString& identifier : {kCopy, kExport}) mToolbar->SetButtonEnabled(identifier, shown);
  DetailsWindowSupport::ShowFavoriteState(*mToolbar, shown && !mDisplayKey.isEmpty(), favorite,
                                          mFavoriteToolbarState);
}

void wndResolutionDetails::UpdateUI() {
  if (!myDisplay) return;
  const bool shown = ModeShown();
  if (!shown && mName->isEnabled()) SaveResolutionName();
  const bool keepTyped = mName->isEnabled() && shown && !mDisplayKey.isEmpty() &&
                         mName->text() != mAssignedResolutionName;
  {
    Muted muted(mAssigningValues);
    mName->setEnabled(shown && !mDisplayKey.isEmpty());
    const QString stored = shown ? DisplayFavorites::ModeName(myDisplay, mMode) : QString();
    mAssignedResolutionName = stored;
    if (!keepTyped) mName->setText(stored);
    if (shown) {
      ShowModeTitle();
      mSummary->setText(myDisplay->DisplayName() + kDot +
                        DisplayInformationText::ModeSummary(mMode));
    } else {
      setWindowTitle(myDisplay->DisplayName() + QStringLiteral(": Resolution Details"));
      mTitle->setText(mDisplayDisconnected ? QStringLiteral("Display disconnected")
                                           : QStringLiteral("Resolution unavailable"));
      mSummary->setText(
          mDisplayDisconnected
              ? QStringLiteral("Reconnect this display to view its resolution.")
              : QStringLiteral("This resolution is no longer offered by the display."));
    }
    FillList();
  }
  UpdateFavoriteToolbar();
}

void wndResolutionDetails::FillList() {
  // The user's view survives the refill: selected rows by Field text, and
  // the first visible row.
  QSet<QString> selected;
  for (int row = 0; row < mList->RowCount(); ++row)
    if (mList->RowSelectedAt(row)) selected.insert(mList->CellTextAt(row, kFieldColumn));
  const int firstRow = mList->ScrollPosition();
  mList->RemoveAllRows();
  if (!ModeShown()) return;
  for (const auto& [caption, value] : ResolutionProperties(mMode)) {
    mList->AddRowWithColumnsTQR(
        {caption, value, DisplayFieldHelp::Description(caption, QString())});
    mList->SetCellBoldAt(mList->LastAddedRowIndex(), kFieldColumn, true);
  }
  mList->SetColumnAlignment(kFieldColumn, ListBoxModel::AlignRight);
  FitFieldColumn();
  // By the user's column and direction, the Field column until one is chosen.
  // Texts and numbers in one column do not always order transitively, so
  // the rows go in by Field first: a refill then leaves them as they were.
  const int column = mList->SortColumnBase();
  const bool ascending = mList->SortAscending();
  if (column != kFieldColumn) {
    mList->SetSortColumnBase(kFieldColumn);
    mList->SetSortAscending(true);
    mList->Sort();
    mList->SetSortColumnBase(column);
    mList->SetSortAscending(ascending);
  }
  mList->Sort();
  for (int row = 0; row < mList->RowCount(); ++row)
    mList->SetRowSelectedAt(row, selected.contains(mList->CellTextAt(row, kFieldColumn)));
  mList->SetScrollPosition(firstRow);
}

void wndResolutionDetails::FitFieldColumn() {
  // The captions are drawn bold at the list's font, right-aligned 4 points
  // in from either edge; a larger font widens the column instead of cutting
  // a caption's start.
  const QFontMetricsF metrics(
      ListGraphics::QtFont({mList->CellTextFont(), double(mList->CellFontSize()), true}));
  int needed = 0;
  for (int row = 0; row < mList->RowCount(); ++row)
    needed = std::max(
        needed,
        int(std::ceil(metrics.horizontalAdvance(mList->CellTextRef(row, kFieldColumn)))) + 16);
  QStringList widths = mList->ColumnWidths().split(u',');
  bool numeric = false;
  const int given = widths.value(kFieldColumn).trimmed().toInt(&numeric);
  if (widths.isEmpty() || !numeric || given >= needed) return;
  widths[kFieldColumn] = QString::number(needed);
  mList->SetColumnWidths(widths.join(u','));
}

void wndResolutionDetails::SaveResolutionName() {
  if (mAssigningValues || !mName->isEnabled() || !myDisplay || !mMode) return;
  if (mName->text() == mAssignedResolutionName) return;
  DisplayFavorites::SetModeName(myDisplay, mMode, mName->text());
  // The normalised form shows at once.
  mName->setText(DisplayFavorites::ModeName(myDisplay, mMode));
  mAssignedResolutionName = mName->text();
  ShowModeTitle();
}

void wndResolutionDetails::ToggleFavorite() {
  if (!myDisplay || !mMode || !ModeShown() || mDisplayKey.isEmpty()) return;
  SaveResolutionName();
  const bool was = DisplayFavorites::IsFavorite(myDisplay, mMode);
  DisplayFavorites::SetFavorite(myDisplay, mMode, !was);
  UpdateUI();
  if (!was) FocusFavoriteName();
}

void wndResolutionDetails::FocusFavoriteName() {
  if (!mName->isEnabled()) return;
  mName->SetFocus();
  mName->setSelection(0, int(mName->text().size()));
}

bool wndResolutionDetails::txtFavoriteName_KeyDown(const QString& key) {
  if (key != QLatin1String("\r") && key != QLatin1String("\x03")) return false;
  SaveResolutionName();
  // Leaving the field finds nothing more to save.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  return true;
}

void wndResolutionDetails::xToolbar_Action(const QString& identifier) {
  if (identifier == kCopy)
    CopyInformation();
  else if (identifier == kExport)
    ExportInformation();
  else if (identifier == kFavorite)
    ToggleFavorite();
}

QString wndResolutionDetails::InformationReport(bool selectedOnly) const {
  if (!mMode || !myDisplay) return QString();
  QStringList lines;
  for (int row = 0; row < mList->RowCount(); ++row) {
    if (selectedOnly && !mList->RowSelectedAt(row)) continue;
    lines << DetailsWindowSupport::RowLine(*mList, row, true);
  }
  if (selectedOnly) return lines.join(u'\n');
  return ResolutionReport::WholeReport(
      ResolutionReport::Heading(myDisplay->DisplayName(), mMode,
                                DisplayFavorites::ModeName(myDisplay, mMode)),
      lines);
}

void wndResolutionDetails::CopyInformation() {
  SaveResolutionName();
  QString text = InformationReport(true);
  if (text.isEmpty()) text = InformationReport(false);
  if (text.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void wndResolutionDetails::ExportInformation() {
  SaveResolutionName();
  const QString report = InformationReport(false);
  if (report.isEmpty()) return;
  DetailsWindowSupport::ExportReport(QStringLiteral("Export Resolution Information"),
                                     QStringLiteral("Lumetra Resolution.txt"), report);
}

void wndResolutionDetails::Closing() {
  SaveResolutionName();
  // Closed is gone for the openers and the engine, even before deletion.
  WindowList::Remove(this);
  CoreEngine::RemoveListener(this);
}

void wndResolutionDetails::ShowForMode(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  if (!display || !mode) return;
  wndResolutionDetails* window = WindowList::FirstOpenWindow<wndResolutionDetails>(
      [&](wndResolutionDetails* candidate) { return candidate->Matches(display, mode); });
  if (window) {
    window->RefreshDisplay(display, mode);
  } else {
    window = new wndResolutionDetails();
    window->Initialize(display, mode);
  }
  CoreBasicUI::ActivateApplication();
  window->Show(QString(), false);
}
