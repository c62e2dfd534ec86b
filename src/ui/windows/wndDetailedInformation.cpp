/*
 * Builds and runs a window about one display, with a Device page and a page of its modes. Engine
 * and preference notices, and the opener, lead to refills that copy the display's data into two
 * lists and the overview labels. Modes are known by identity strings, which serve as map keys, row
 * tags and the remembered selection, so a choice survives a refill. Programmatic changes run under
 * mAssigningValues, which keeps the controls' handlers from taking them for the user's. Places are
 * kept as designs in content coordinates, fitted to the text before the window shows and applied
 * again at every resize.
 */
#include "ui/windows/wndDetailedInformation.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "app/CoreBasicUI.h"
#include "app/ExtensionGraphics.h"
#include "base/DebugLog.h"
#include "base/Dictionary.h"
#include "display/RefreshRateText.h"
#include "foundation/CorePreferences.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/DisplayTools.h"
#include "statusmenu/MenuSymbols.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/ImageResources.h"
#include "ui/controls/ListGraphics.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/ScrollingPage.h"
#include "ui/windowing/TextFit.h"
#include "ui/windowing/WindowList.h"
#include "ui/windows/DetailsWindowSupport.h"
#include "ui/windows/DisplayInformationText.h"
#include "ui/windows/ResolutionReport.h"
#include "ui/windows/wndResolutionDetails.h"

namespace Text = DisplayInformationText;

using DetailsWindowSupport::Muted;
using DetailsWindowSupport::ToolbarSymbol;

namespace {
const QString kTimes = QStringLiteral(" \u00D7 ");
const QString kDot = QStringLiteral(" \u00B7 ");
const QString kFavorite = QStringLiteral("btnFavorite");
const QString kExport = QStringLiteral("btnExport");
const QString kCopy = QStringLiteral("btnCopy");
// The preferences dictionary under this key maps a display's unique ID to the name the user gave
// it. Fill and PreferencesReloaded read it, SaveDisplayName writes it.
const QString kCustomNames = QStringLiteral("CustomDisplayNames");
// The two tab indexes must follow the order of the addTab calls in CreateControls: titles, reports
// and the favourite star all choose by them.
constexpr int kDeviceTab = 0;
constexpr int kModesTab = 1;
// The content size that the rectangles in CreateControls are drawn for. It is the starting value
// of mDesignSize, which grows when the texts need more room.
constexpr QSize kDesignSize(760, 560);
// The overview's columns narrow with the content down to this width.
constexpr int kOverviewLeast = 680;
constexpr int L = EdgeLocks::L, T = EdgeLocks::T, R = EdgeLocks::R, B = EdgeLocks::B;

// Texts come from the display and the user: never read as markup. Sizes are
// the design's points, so a font size is given in pixels.
QLabel* PlainLabel(const QString& text, QWidget* parent, bool bold = false, int pixelSize = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The font is touched just when something differs from the default, so a plain label goes on
  // following its parent's font.
  if (bold || pixelSize > 0) {
    QFont font = label->font();
    font.setBold(bold);
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    label->setFont(font);
  }
  return label;
}

// Mode rows order by what the column means: areas, rates, ratios.
double SortKey(const CGDisplayModeTQR& m, int column) {
  // For 1920 × 1080 points on 3840 × 2160 pixels, column 0 sorts by 2073600, column 1 by 8294400
  // and column 3 by 1.78. A height below 1 gives ratio 0 instead of a division by zero. Column 0
  // falls to the default, as does an index outside the table.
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

// Returns -1, 0 or 1 and needs nothing of T but the < operator. Both arguments must be of one type
// for T to be deduced.
template <class T>
int Compare(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Ascending always: the list turns it round for a descending sort.
int CompareModes(const CGDisplayModeTQR& a, const CGDisplayModeTQR& b, int column) {
  // Equal keys are common, so width, height, rate and mode ID decide in turn. In column 0, 1920 ×
  // 1200 and 2560 × 900 both give 2304000, and the smaller width then puts the first one ahead.
  int result = Compare(SortKey(a, column), SortKey(b, column));
  if (result == 0) result = Compare(a.Width, b.Width);
  if (result == 0) result = Compare(a.Height, b.Height);
  if (result == 0) result = Compare(a.RefreshRate, b.RefreshRate);
  if (result == 0) result = Compare(a.IODisplayModeID, b.IODisplayModeID);
  return result;
}
}  // namespace

// The order matters: KeepContentWhole works from the designs that CreateControls records, and the
// engine may call the window once it is a listener, so its controls must exist by then. The window
// may be made without a display; Fill does nothing until there is one.
wndDetailedInformation::wndDetailedInformation(CGDisplayRef display)
    : myDisplay(std::move(display)),
      mDeviceList(std::make_unique<SidebarListbox>()),
      mModeList(std::make_unique<SidebarListbox>()) {
  ShowsMenuBar = true;
  CreateControls();
  KeepContentWhole();
  // Its places follow their designs at every resize: the fit goes into them.
  FitsTextWhenShown = false;
  CoreEngine::AddListener(this, DisplayEngineListener::Rank::Window);
  // Only a shown window (an opener's) deletes itself when it closes.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

// A window closed at quit is gone before the engine tells its listeners.
wndDetailedInformation::~wndDetailedInformation() {
  // Closing removes the listener as well; this call serves a window destroyed without having been
  // closed.
  CoreEngine::RemoveListener(this);
  // The field loses its focus while the widgets go: no longer to this window.
  mName->onKeyDown = nullptr;
  // Both callbacks capture this window. Child widgets are destroyed in the QWidget base
  // destructor, when this class's members are already gone, so a focus change at that point must
  // find no callback to run.
  mName->onFocusLost = nullptr;
  // Nothing that goes with the window lays it out again.
  mContent->removeEventFilter(this);
  mTabs->widget(kDeviceTab)->parentWidget()->removeEventFilter(this);
  mModeListView->removeEventFilter(this);
  // The lists' views go before the lists they show.
  delete mDeviceListView;
  // Left to Qt, the views would outlive their lists: the unique_ptr members die as soon as this
  // body ends, the child widgets later, in the base class.
  delete mModeListView;
}

// The area is in content coordinates, whichever page the control is on. Every control enters
// mDesigned, but one with locks 0 stays out of mPlaced, because OverviewPlaces computes its left
// edge and width.
void wndDetailedInformation::Design(QWidget* control, const QRect& area, int locks) {
  mDesigned.insert(control, area);
  if (locks) mPlaced.append({control, area, locks});
  Place(control, area);
}

void wndDetailedInformation::Place(QWidget* control, const QRect& area) {
  QWidget* parent = control->parentWidget();
  // A page's controls have the page as their parent, so the page's offset within the content is
  // taken off. If the page lies at (2, 30), a control designed at (150, 168) goes to (148, 138) in
  // it. The offset is read afresh at each call, as the tab panel may move its pages.
  const QPoint origin = parent == mContent ? QPoint() : parent->mapTo(mContent, QPoint());
  control->setGeometry(area.translated(-origin));
}

// Turns the places that the text fitting gave into the new designs, so that later resizes start
// from them. It needs the texts filled in to measure them, and it runs before the window is shown.
void wndDetailedInformation::FitDesignToText() {
  // Read back while the content has the designed size: the places are designs.
  mContent->resize(mDesignSize);
  // Called directly because Qt holds back a hidden widget's resize event until the widget is
  // shown, so the event filter has not laid anything out yet.
  Relayout();
  const QSize grown = Windowing::FitToText(mContent);
  for (auto design = mDesigned.begin(); design != mDesigned.end(); ++design) {
    const QWidget* control = design.key();
    const QWidget* parent = control->parentWidget();
    const QPoint origin = parent == mContent ? QPoint() : parent->mapTo(mContent, QPoint());
    // The reverse of Place: the page's offset is added back, since designs are stored in content
    // coordinates.
    design.value() = control->geometry().translated(origin);
  }
  // A page's controls were fitted for that page's growth, and the content
  // grew as much as its largest page did: what is locked to the right or
  // lower edge keeps its designed distance to it, as in a window made larger.
  const QSize content = mContent->size() - mDesignSize;
  // If the content grew by 40 in width, the Show Details button, locked right and designed at 596,
  // moves to 636 when its own width stayed 124. A control locked to both sides is stretched
  // instead of moved. The distance is taken from the old design, so mDesignSize must not be
  // renewed before this loop ends.
  for (EdgeLocks::Locked& placed : mPlaced) {
    QRect& kept = mDesigned[placed.control];
    if (placed.locks & R) {
      const int right = placed.design.right() + content.width();
      (placed.locks & L) ? kept.setRight(right) : kept.moveRight(right);
    }
    if (placed.locks & B) {
      const int bottom = placed.design.bottom() + content.height();
      (placed.locks & T) ? kept.setBottom(bottom) : kept.moveBottom(bottom);
    }
    placed.design = kept;
  }
  if (grown.width() > 0 || grown.height() > 0) {
    mDesignSize = mContent->size();
    // The smallest window gives up as much of the grown design as it does
    // of the design.
    setMinimumSize(minimumSize() + grown.expandedTo(QSize(0, 0)));
    // A negative growth counts as 0, so fitting never makes the window smaller, even when just one
    // of the two dimensions grew.
    resize(size() + grown.expandedTo(QSize(0, 0)));
  }
  KeepContentWhole();
}

// Must run again whenever the designs or mDesignSize change, because the content's minimum size is
// worked out from both. The constructor calls it for the drawn design, FitDesignToText for the
// fitted one.
void wndDetailedInformation::KeepContentWhole() {
  // Smaller than where its controls would meet, the content scrolls. The
  // overview, placed by its own rules, keeps the places it has where its
  // columns stop narrowing.
  QList<EdgeLocks::Locked> controls = mPlaced;
  for (const auto& [control, place] : OverviewPlaces(kOverviewLeast))
    controls.append({control, place, L | T});
  mContent->setMinimumSize(EdgeLocks::Least(mDesignSize, controls));
}

// Three passes in a fixed order: locked controls follow their edges, the overview goes by its
// column rules, then the caption column is fitted. The last pass needs the device list's new
// width, which the first one sets.
void wndDetailedInformation::Relayout() {
  const QSize grown = mContent->size() - mDesignSize;
  for (const EdgeLocks::Locked& placed : mPlaced)
    Place(placed.control, EdgeLocks::Follow(placed.design, placed.locks, grown));
  LayoutOverview();
  FitCaptionColumn();
}

// Three objects are watched: the modes list, the content and the tab panel's page area. A move
// matters as much as a resize, because Place subtracts the page's offset. The event is passed on
// in either case, so the widget still handles it.
bool wndDetailedInformation::eventFilter(QObject* watched, QEvent* event) {
  // The modes list gets its rows as it first shows, before it learns its
  // size: the selected row then scrolls into view as it did when the rows
  // were made with the window.
  if (watched == mModeListView) {
    if (event->type() == QEvent::Resize) Windowing::Guarded("Resized", [this] { ListModes(); });
  } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
    // The content, or the tab panel's page area, moved or changed its size.
    Windowing::Guarded("Resized", [this] { Relayout(); });
  }
  return WindowTQR::eventFilter(watched, event);
}

void wndDetailedInformation::Resized() { LayoutOverview(); }

void wndDetailedInformation::LayoutOverview() {
  // Uses the content's width and not the window's, since the content may be wider than what is
  // visible and scroll.
  for (const auto& [control, place] : OverviewPlaces(mContent->width())) Place(control, place);
}

// Gives places without applying them, so KeepContentWhole can ask about a width the window does
// not have. Tops and heights come from the designs; lefts and widths are computed here.
QList<std::pair<QWidget*, QRect>> wndDetailedInformation::OverviewPlaces(int width) const {
  // Margins of 40 on both sides and a gap of 48 leave two equal columns. At width 760 a column is
  // (680 - 48) / 2 = 316 and the second starts at 40 + 316 + 48 = 404, ending at 720. At 680 and
  // below, the columns stay at 276 and the second starts at 364.
  const int content = std::max(kOverviewLeast - 80, width - 80);
  const int column = (content - 48) / 2;
  const int statusLeft = column + 88;
  QList<std::pair<QWidget*, QRect>> places;
  const auto at = [this, &places](QWidget* control, int left, int wide) {
    QRect area = mDesigned.value(control);
    area.moveLeft(left);
    area.setWidth(wide);
    places.append({control, area});
  };
  at(mHardware, mDesigned.value(mHardware).left(), column);
  at(mStatusHeading, statusLeft, column);
  // The captions and values start 24 further in than the Hardware heading, beside their symbols,
  // so they are 24 narrower to end at the same right edge.
  const int labelWidth = std::max(1, column - 24);
  for (QLabel* label : {mCaptions[0], mDeviceType, mCaptions[1], mDeviceSize, mCaptions[2],
                        mDeviceManufactured, mCaptions[3], mDeviceSerial})
    at(label, mDesigned.value(label).left(), labelWidth);
  for (QLabel* label : mStatus) at(label, statusLeft, column);
  const int titleLeft = mDesigned.value(mDeviceTitle).left();
  at(mDeviceTitle, titleLeft, width - titleLeft - 40);
  at(mDeviceSubtitle, mDesigned.value(mDeviceSubtitle).left(), width - titleLeft - 40);
  const int countWidth = mDesigned.value(mModeCount).width();
  at(mModeCount, width - countWidth - 40, countWidth);
  return places;
}

// Builds the whole window once, without data; Fill brings the texts and rows. List handlers are
// set before the lists are opened, and the signals and event filters that reach across controls
// are connected once those controls exist.
void wndDetailedInformation::CreateControls() {
  QVBoxLayout* outer = DetailsWindowSupport::BuildFrame(
      this, QStringLiteral("Detailed Information"), kDesignSize, QSize(680, 520));
  // The content area under the toolbar, laid out by the design's places.
  mContent = new QWidget();
  // Made smaller than its pages need, the content scrolls.
  outer->addWidget(new ScrollingPage(mContent, this), 1);
  mContent->resize(kDesignSize);
  mDesignSize = kDesignSize;

  // The pages are added before currentChanged is connected below, so the first page becoming
  // current does not run the handler.
  mTabs = new QTabWidget(mContent);
  auto* device = new QWidget();
  auto* modes = new QWidget();
  mTabs->addTab(device, QStringLiteral("Device"));
  mTabs->addTab(modes, QStringLiteral("Available Modes"));
  Design(mTabs, QRect(20, 12, 720, 528), L | T | R | B);

  // The controls in the design's order, each on its page.
  mModeListView = DetailsWindowSupport::CreateList(
      *mModeList, modes,
      {{QStringLiteral("Resolution"), QStringLiteral("Pixels"), QStringLiteral("Refresh rate"),
        QStringLiteral("Aspect ratio"), QStringLiteral("HiDPI")},
       QStringLiteral("*,170,110,95,65"),
       true,
       30,
       false});
  Design(mModeListView, QRect(40, 110, 680, 282), L | T | R | B);
  mModeList->Events.RowComparison = [this](int row1, int row2, int column, int& result) {
    return lstResolutions_RowComparison(row1, row2, column, result);
  };
  mModeList->Events.Opening = [this] { lstResolutions_Opening(); };
  mModeList->Events.SelectionChanged = [this] { lstResolutions_SelectionChanged(); };
  mModeList->Events.DoublePressed = [this] { return lstResolutions_DoublePressed(); };

  mName = new TextFieldUndo(device);
  mName->setPlaceholderText(QStringLiteral("Display name"));
  mName->onFocusLost = [this] { SaveDisplayName(); };
  mName->onKeyDown = [this](const QString& key) { return txtName_KeyDown(key); };
  Design(mName, QRect(150, 168, 570, 22), L | T | R);
  mBigInfo = new QLabel(QStringLiteral("Display name:"), device);
  mBigInfo->setTextFormat(Qt::PlainText);
  mBigInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Design(mBigInfo, QRect(40, 171, 98, 17), L | T);
  mSeparator = new QFrame(device);
  mSeparator->setFrameShape(QFrame::HLine);
  mSeparator->setFrameShadow(QFrame::Sunken);
  Design(mSeparator, QRect(40, 204, 680, 4), L | T | R);

  mDeviceListView = DetailsWindowSupport::CreateList(
      *mDeviceList, device,
      {{QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Help")},
       QStringLiteral("210,190,*"),
       false,
       26,
       true});
  // Starts hidden because it takes the same area as the Hardware and Status columns.
  // UpdateDetailsVisibility shows one or the other.
  mDeviceListView->setVisible(false);
  Design(mDeviceListView, QRect(40, 212, 680, 290), L | T | R | B);
  mDeviceList->Events.Opening = [this] { lstDeviceInfo_Opening(); };
  // A caption wider than its column (the column stops at half the list)
  // keeps its start and ends in an ellipsis; its tooltip shows it whole.
  mDeviceList->Events.PaintCellText = [this](ListGraphics& g, int row, int column, int, int y) {
    constexpr double kIndent = 4;
    const QString caption = mDeviceList->CellTextAt(row, column);
    const double room = g.Width() - 2 * kIndent;
    if (column != 0 || g.TextWidth(caption) <= room) return false;
    g.DrawText(caption, kIndent, y, room, true);
    return true;
  };
  // Opened now, while empty: the opening renews the row records.
  mModeListView->Open();
  mDeviceListView->Open();

  // The symbols take no focus and draw no background of their own.
  const auto symbol = [this, device](void (wndDetailedInformation::*paint)(CanvasTQR&, QPainter&)) {
    // The canvas calls back into this window through a member pointer, so all five symbols share
    // one way of being made. The canvas belongs to the device page and goes with it.
    auto* canvas = new CanvasTQR(device);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->onPaint = [this, canvas, paint](QPainter& g) { (this->*paint)(*canvas, g); };
    return canvas;
  };
  mDeviceIcon = symbol(&wndDetailedInformation::cvsDeviceIcon_Paint);
  Design(mDeviceIcon, QRect(40, 80, 76, 70), L | T);
  mDeviceTitle = PlainLabel(QStringLiteral("Display"), device, true, 22);
  Design(mDeviceTitle, QRect(132, 82, 588, 30), 0);
  mDeviceSubtitle = PlainLabel(QString(), device);
  Design(mDeviceSubtitle, QRect(132, 118, 588, 17), 0);
  mHardware = PlainLabel(QStringLiteral("Hardware"), device, true);
  Design(mHardware, QRect(40, 234, 300, 17), 0);
  mStatusHeading = PlainLabel(QStringLiteral("Status"), device, true);
  Design(mStatusHeading, QRect(398, 234, 300, 17), 0);
  const char* captions[] = {"Connection", "Screen size", "Manufactured", "Serial number"};
  // Pointers to the members, so that the loop can fill the fields themselves. The captions get
  // tops 270, 318, 366 and 414, with each value 21 lower; the symbols created further down use the
  // same four tops and have to be moved along with them.
  QLabel** values[] = {&mDeviceType, &mDeviceSize, &mDeviceManufactured, &mDeviceSerial};
  for (int i = 0; i < 4; ++i) {
    const int top = 270 + 48 * i;
    mCaptions[i] = PlainLabel(QString::fromLatin1(captions[i]), device);
    Design(mCaptions[i], QRect(64, top, 292, 17), 0);
    *values[i] = PlainLabel(QStringLiteral("\u2014"), device, true);
    Design(*values[i], QRect(64, top + 21, 292, 17), 0);
  }
  const char* states[] = {"Connected", "Main display", "Active", "Mirroring"};
  for (int i = 0; i < 4; ++i) {
    mStatus[i] = PlainLabel(QString::fromLatin1(states[i]), device);
    // Tops 282, 330, 378 and 426, each 12 below a caption's top, which sets a status line beside
    // the caption and value pair on its left.
    Design(mStatus[i], QRect(398, 282 + 48 * i, 322, 17), 0);
  }

  mDetailsButton = new QPushButton(QStringLiteral("Show Details"), device);
  Design(mDetailsButton, QRect(596, 510, 124, 20), R | B);
  mCurrentInfoButton = new QPushButton(QStringLiteral("Current Resolution Info\u2026"), device);
  Design(mCurrentInfoButton, QRect(40, 510, 200, 20), L | B);
  connect(mDetailsButton, &QPushButton::clicked, this, [this] { btnDeviceDetails_Pressed(); });
  connect(mCurrentInfoButton, &QPushButton::clicked, this, [this] {
    // The mode is read at the moment of the click and not captured, so the details window gets the
    // display's current one.
    if (!myDisplay || mDisplayDisconnected) return;
    ShowResolutionDetails(myDisplay->CurrentMode(), false);
  });

  // The Available Modes page.
  mModesTitle = PlainLabel(QStringLiteral("Available Modes"), modes, true, 17);
  Design(mModesTitle, QRect(40, 70, 450, 22), L | T | R);
  mModeCount = PlainLabel(QString(), modes);
  mModeCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Design(mModeCount, QRect(516, 72, 204, 17), 0);
  mSelectedTitle = PlainLabel(QStringLiteral("Select a resolution"), modes, true, 17);
  Design(mSelectedTitle, QRect(40, 412, 680, 22), L | R | B);
  mSelectedSummary = PlainLabel(QString(), modes);
  mSelectedSummary->setWordWrap(true);
  mSelectedSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Design(mSelectedSummary, QRect(40, 444, 680, 34), L | R | B);
  mModeDetailsButton = new QPushButton(QStringLiteral("Show Details"), modes);
  // Nothing is selected yet; UpdateSelectedMode enables the button as soon as there is a mode to
  // show.
  mModeDetailsButton->setEnabled(false);
  Design(mModeDetailsButton, QRect(596, 510, 124, 20), R | B);
  connect(mModeDetailsButton, &QPushButton::clicked, this,
          [this] { ShowResolutionDetails(SelectedMode(), false); });

  // The small symbols of the Hardware column.
  mConnectionIcon = symbol(&wndDetailedInformation::cvsConnectionIcon_Paint);
  Design(mConnectionIcon, QRect(40, 270, 16, 16), L | T);
  mSizeIcon = symbol(&wndDetailedInformation::cvsSizeIcon_Paint);
  Design(mSizeIcon, QRect(40, 318, 16, 16), L | T);
  mManufacturedIcon = symbol(&wndDetailedInformation::cvsManufacturedIcon_Paint);
  Design(mManufacturedIcon, QRect(40, 366, 16, 16), L | T);
  mSerialIcon = symbol(&wndDetailedInformation::cvsSerialIcon_Paint);
  Design(mSerialIcon, QRect(40, 414, 16, 16), L | T);

  // Each control is named by its field, as messages about it name it.
  const std::pair<QWidget*, const char*> names[] = {
      {mTabs, "panMain"},
      {mModeListView, "lstResolutions"},
      {mName, "txtName"},
      {mBigInfo, "lblBigInfo"},
      {mSeparator, "sepMain"},
      {mDeviceListView, "lstDeviceInfo"},
      {mDeviceIcon, "cvsDeviceIcon"},
      {mDeviceTitle, "lblDeviceTitle"},
      {mDeviceSubtitle, "lblDeviceSubtitle"},
      {mHardware, "lblDeviceHardware"},
      {mStatusHeading, "lblDeviceStatus"},
      {mCaptions[0], "lblDeviceTypeCaption"},
      {mCaptions[1], "lblDeviceSizeCaption"},
      {mCaptions[2], "lblDeviceManufacturedCaption"},
      {mCaptions[3], "lblDeviceSerialCaption"},
      {mDeviceType, "lblDeviceType"},
      {mDeviceSize, "lblDeviceSize"},
      {mDeviceManufactured, "lblDeviceManufactured"},
      {mDeviceSerial, "lblDeviceSerial"},
      {mStatus[0], "lblDeviceOnline"},
      {mStatus[1], "lblDeviceMain"},
      {mStatus[2], "lblDeviceActive"},
      {mStatus[3], "lblDeviceMirroring"},
      {mDetailsButton, "btnDeviceDetails"},
      {mCurrentInfoButton, "btnCurrentResolutionInfo"},
      {mModesTitle, "lblModesTitle"},
      {mModeCount, "lblModeCount"},
      {mSelectedTitle, "lblSelectedModeTitle"},
      {mSelectedSummary, "lblSelectedModeSummary"},
      {mModeDetailsButton, "btnModeDetails"},
      {mConnectionIcon, "cvsConnectionIcon"},
      {mSizeIcon, "cvsSizeIcon"},
      {mManufacturedIcon, "cvsManufacturedIcon"},
      {mSerialIcon, "cvsSerialIcon"},
  };
  for (const auto& [control, name] : names) control->setObjectName(QLatin1String(name));

  // The facade draws nothing: the toolbar it builds goes above the content.
  mToolbar = new CrossToolbarTQR(this);
  mToolbar->setObjectName(QStringLiteral("xToolbar"));
  connect(mToolbar, &CrossToolbarTQR::Action, this,
          [this](const CrossToolbarItemRef& item) { xToolbar_Action(item->Identifier); });

  connect(mTabs, &QTabWidget::currentChanged, this, [this](int index) {
    // The rows are needed whoever opens the tab, so ListModes runs even during an assignment.
    // ChangeTitle is held back then because it switches tabs itself and would otherwise be entered
    // a second time.
    if (index == kModesTab) ListModes();
    if (!mAssigningValues) ChangeTitle(index);
  });
  // The pages' origin is known once the tab panel has laid them out.
  mContent->installEventFilter(this);
  // The page's parent is the stacked area inside the tab widget, whose place depends on the height
  // of the tab bar. The filters come last because a resize now leads to Relayout, which reads the
  // controls made above.
  device->parentWidget()->installEventFilter(this);
  mModeListView->installEventFilter(this);

  DetailsWindowSupport::CentreOnFrontScreen(this);
}

NSToolbarItemRef wndDetailedInformation::ToolbarItem(const QString& identifier) const {
  return mToolbar->GetToolbarItemMac(identifier);
}

// The signature alone would merge modes that differ just in pixel encoding, so the encoding is
// appended after a tab. The result is empty for a null mode and for no other, as the tab is always
// there.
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

// Runs for a new window and again for each refresh. What the user has on screen, such as typed
// text, selected rows and scroll position, is read before anything is refilled and put back
// afterwards. A fresh window has nothing to keep and starts on the Device page.
void wndDetailedInformation::Fill(bool fresh) {
  if (!myDisplay) return;
  mDisplayDisconnected = false;
  int tab = mTabs->currentIndex();
  const QString typed = mName->text();
  const QStringList selectedRows = SelectedMetadataKeys();
  const int scroll = mDeviceList->ScrollPosition();
  // An edit counts as pending if the field differs from what was last assigned. With "Desk"
  // assigned and "Desk 2" typed, a refresh leaves "Desk 2" in the field.
  const bool pending = !fresh && mName->isEnabled() && typed != mAssignedDisplayName;
  setWindowTitle(myDisplay->DisplayName());
  {
    // With the flag held, a focus loss from disabling the field cannot start a save, and the
    // list's selection changes do not update the panel halfway through the refill.
    Muted muted(mAssigningValues);
    const QString uniqueID = myDisplay->GetUniqueID();
    if (uniqueID.isEmpty()) {
      mName->setEnabled(false);
      mName->setText(QString());
    } else {
      mName->setEnabled(true);
      mName->setPlaceholderText(myDisplay->DisplayProductName);
      QString name = myDisplay->CustomDisplayName;
      // A name stored in the preferences wins over the one the display object carries, which may
      // be a newly made object after a rebuild.
      if (const DictionaryRef names = CorePreferences::GetPrefsDictionaryValue(kCustomNames))
        if (names->HasKey(uniqueID)) name = names->Value(uniqueID).toString();
      mName->setText(name);
    }
    // Taken before the typed text goes back in. The field then still differs from the assigned
    // name, so SaveDisplayName will save the edit later.
    mAssignedDisplayName = mName->text();
    if (pending && !uniqueID.isEmpty()) mName->setText(typed);

    FillDeviceList();
    FillModes();
    if (fresh) {
      ToolbarInitialize();
      tab = kDeviceTab;
    }
    LayoutOverview();
    UpdateOverview();
    UpdateSelectedMode();
    ChangeTitle(tab);
    // Last, because the rows were made anew and sorted. They are found again by their captions,
    // since row numbers may have changed.
    RestoreMetadataSelection(selectedRows, scroll);
  }
}

void wndDetailedInformation::FillDeviceList() {
  mDeviceList->RemoveAllRows();
  for (const Text::DeviceRow& row : Text::DeviceRows(myDisplay)) {
    mDeviceList->AddRowWithColumnsTQR({row.caption, row.value, row.help});
    mDeviceList->SetCellBoldAt(mDeviceList->LastAddedRowIndex(), 0, true);
  }
  mDeviceList->SetColumnAlignment(0, ListBoxModel::AlignRight);
  // By the caption: the list has no comparison of its own.
  mDeviceList->Sort();
  // Zero marks both values as unknown: the captions are measured again, and the column widths are
  // set again even if the result is the same as before.
  mCaptionWidth = 0;
  mWidestCaption = 0;
  FitCaptionColumn();
}

void wndDetailedInformation::FitCaptionColumn() {
  // As wide as the widest caption at the font in use, up to half the list;
  // a caption wider still is elided, whole in its tooltip.
  constexpr int kDesigned = 210;
  // The captions are drawn bold, so they are measured in bold. In the regular weight the column
  // could come out too narrow for them.
  QFont bold = mDeviceListView->viewport()->font();
  bold.setBold(true);
  // Measured once for the rows and the font, not at every resize.
  if (!mWidestCaption || bold != mCaptionFont) {
    const QFontMetrics metrics(bold);
    mCaptionFont = bold;
    mWidestCaption = kDesigned;
    for (int row = 0; row < mDeviceList->RowCount(); ++row)
      mWidestCaption =
          std::max(mWidestCaption, metrics.horizontalAdvance(mDeviceList->CellTextAt(row, 0)) + 8);
  }
  // A caption of 300 with 8 to spare asks for 308. A list 680 wide allows 340, so the column is
  // 308; at 560 it stops at 280 and the caption is elided. The column never goes below 210, not
  // even where half the list is less.
  const int width = std::min(mWidestCaption, std::max(kDesigned, mDeviceListView->width() / 2));
  // Kept as the user dragged it until the fonts or the room change it.
  if (width == mCaptionWidth) return;
  mCaptionWidth = width;
  mDeviceList->SetColumnWidths(QString::number(width) + QStringLiteral(",190,*"));
}

// Splits the modes into a map by identity and a list that keeps the display's order. Null modes
// and repeated identities are dropped, so the count shown is that of distinct modes. The two
// containers are always filled and cleared together, which the lookups below depend on.
void wndDetailedInformation::FillModes() {
  const QString remembered = mSelectedModeSignature;
  mVisibleModes.clear();
  mModeOrder.clear();
  mVisibleModes.reserve(myDisplay->AvailableModes.size());
  mModeOrder.reserve(myDisplay->AvailableModes.size());
  const CGDisplayModeRef current = myDisplay->CurrentMode();
  for (const CGDisplayModeRef& mode : myDisplay->AvailableModes) {
    if (!mode) continue;
    const QString identity = ModeIdentity(mode);
    if (identity.isEmpty() || mVisibleModes.contains(identity)) continue;
    mVisibleModes.insert(identity, mode);
    mModeOrder << identity;
  }
  mCurrentModeSignature = ModeIdentity(current);
  // Puts the display's own current mode object in place of the equal one from the list. The
  // identity is the same, so the order and the count do not change.
  if (current && mVisibleModes.contains(mCurrentModeSignature))
    mVisibleModes.insert(mCurrentModeSignature, current);
  // The row the list selects: the remembered mode, else the current one,
  // else the list's first.
  const QString target = !remembered.isEmpty() ? remembered : mCurrentModeSignature;
  mChosenModeSignature =
      !target.isEmpty() && mVisibleModes.contains(target) ? target : FirstModeInListOrder();
  mModeCount->setText(QString::number(mModeOrder.size()) + QStringLiteral(" available"));
  // Hundreds of rows nobody sees until the tab opens: made then.
  mModesListed = false;
  if (mTabs->currentIndex() == kModesTab) ListModes();
}

// Finds the mode that would be in row 0 without making the rows. It must use the same comparison
// and direction as ListModes, or the chosen mode would differ from the list's first. Without a
// valid sort column, the display's own order counts.
QString wndDetailedInformation::FirstModeInListOrder() const {
  if (mModeOrder.isEmpty()) return QString();
  const int column = mModeList->SortColumnBase();
  if (column < 0 || column >= mModeList->ColumnCount()) return mModeOrder.first();
  const bool ascending = mModeList->SortAscending();
  // The list's sort is stable: of equal rows the earliest comes first.
  QString first = mModeOrder.first();
  const CGDisplayModeRef* best = &mVisibleModes.constFind(first).value();
  for (const QString& identity : mModeOrder) {
    const CGDisplayModeRef& mode = mVisibleModes.constFind(identity).value();
    const int result = CompareModes(*mode, **best, column);
    // A strict comparison keeps the earlier of two equal modes in either direction, as the stable
    // sort does.
    if (ascending ? result < 0 : result > 0) {
      best = &mode;
      first = identity;
    }
  }
  return first;
}

// Makes the rows at the first need and does nothing until FillModes clears the flag again. The
// flag is set before the work, so a resize or tab change caused by the filling does not start it a
// second time.
void wndDetailedInformation::ListModes() {
  if (mModesListed) return;
  mModesListed = true;
  Muted muted(mAssigningValues);
  mModeList->RemoveAllRows();
  // Two modes of one size whose rates read alike say what sets them apart:
  // each mode is read against the modes of its own size only.
  std::map<std::tuple<qint64, qint64, qint64, qint64>, QList<CGDisplayModeRef>> bySize;
  for (const CGDisplayModeRef& mode : std::as_const(mVisibleModes))
    bySize[{mode->Width, mode->Height, mode->WidthPixels, mode->HeightPixels}].append(mode);
  // The rows go in in the list's order, compared by their modes, so that
  // the list has nothing left to sort.
  struct Listed {
    // Pointers into mModeOrder and mVisibleModes spare copying each mode while sorting. They hold
    // because neither container changes before the rows are made.
    const QString* identity;
    const CGDisplayModeRef* mode;
  };
  std::vector<Listed> order;
  order.reserve(size_t(mModeOrder.size()));
  for (const QString& identity : std::as_const(mModeOrder))
    order.push_back({&identity, &mVisibleModes.constFind(identity).value()});
  const int column = mModeList->SortColumnBase();
  if (column >= 0 && column < mModeList->ColumnCount()) {
    const bool ascending = mModeList->SortAscending();
    std::stable_sort(order.begin(), order.end(), [&](const Listed& a, const Listed& b) {
      const int result = CompareModes(**a.mode, **b.mode, column);
      // A descending sort asks for greater instead of reversing an ascending result, so equal rows
      // keep the display's order both ways.
      return ascending ? result < 0 : result > 0;
    });
  }
  // Each row is made whole: texts, tag and style.
  QList<SidebarListboxRow> rows;
  rows.reserve(qsizetype(order.size()));
  int chosen = -1;
  for (const Listed& listed : order) {
    const CGDisplayModeRef& mode = *listed.mode;
    const QString& identity = *listed.identity;
    const QList<CGDisplayModeRef>& sameSize =
        bySize[{mode->Width, mode->Height, mode->WidthPixels, mode->HeightPixels}];
    if (chosen < 0 && identity == mChosenModeSignature) chosen = int(rows.size());
    // The texts must stay in the order of the five headings. The identity after them becomes the
    // row's tag, by which selection and sorting find the mode again; the flag that follows marks
    // the row of the current mode.
    rows.append({{Text::ModeDisplayTitle(mode, ModeName(mode)),
                  QString::number(mode->WidthPixels) + kTimes + QString::number(mode->HeightPixels),
                  RefreshRateText::Among(*mode, sameSize, QStringLiteral("Automatic")),
                  Text::AspectRatioDescription(mode),
                  ResolutionReport::BooleanDescription(mode->IsRetina())},
                 identity,
                 !mCurrentModeSignature.isEmpty() &&
                     identity.compare(mCurrentModeSignature, Qt::CaseInsensitive) == 0,
                 ListBoxModel::AlignLeft});
  }
  mModeList->AddRowsWithColumnsTQR(rows);
  // The selection handler does nothing here, as the flag is held. No update is lost: this is the
  // mode that SelectedMode was already giving before the rows existed.
  if (chosen >= 0) mModeList->SetSelectedRowIndex(chosen);
}

// Callers get the list with its rows, even if the Available Modes tab has never been opened. The
// view's accessor below does the same.
SidebarListbox* wndDetailedInformation::lstResolutions() {
  ListModes();
  return mModeList.get();
}

SidebarListboxView* wndDetailedInformation::lstResolutionsView() {
  ListModes();
  return mModeListView;
}

void wndDetailedInformation::lstResolutions_Opening() {
  mModeList->SetShowGridLines(false);
  mModeList->SetColumnCount(5);
  const char* headings[] = {"Resolution", "Pixels", "Refresh rate", "Aspect ratio", "HiDPI"};
  for (int column = 0; column < 5; ++column)
    mModeList->SetHeaderAt(column, QString::fromLatin1(headings[column]));
}

void wndDetailedInformation::lstDeviceInfo_Opening() { mDeviceList->SetShowGridLines(false); }

// Used when the list sorts itself. The rows lead back to their modes through the tags, so the
// order follows areas and rates and not the cells' text, where "1000" would come before "800".
// False means that no result was given, for instance once the display is gone.
bool wndDetailedInformation::lstResolutions_RowComparison(int row1, int row2, int column,
                                                          int& result) {
  if (!myDisplay) return false;
  const QVariant tag1 = mModeList->RowTagAt(row1);
  const QVariant tag2 = mModeList->RowTagAt(row2);
  if (tag1.isNull() || tag2.isNull()) return false;
  const CGDisplayModeRef first = ModeWithSignature(tag1.toString());
  const CGDisplayModeRef second = ModeWithSignature(tag2.toString());
  if (!first || !second) return false;
  result = CompareModes(*first, *second, column);
  return true;
}

void wndDetailedInformation::lstResolutions_SelectionChanged() {
  if (!mAssigningValues) UpdateSelectedMode();
}

bool wndDetailedInformation::lstResolutions_DoublePressed() {
  ShowResolutionDetails(SelectedMode(), false);
  return false;
}

// An unknown identity gives null, as do an empty one and a disconnected display, so callers have
// one case to test.
CGDisplayModeRef wndDetailedInformation::ModeWithSignature(const QString& identity) const {
  if (!myDisplay || mDisplayDisconnected || identity.isEmpty()) return nullptr;
  return mVisibleModes.value(identity);
}

CGDisplayModeRef wndDetailedInformation::SelectedMode() const {
  if (!myDisplay || mDisplayDisconnected) return nullptr;
  // Before the rows are made the list has no selection to ask, so the mode picked by FillModes
  // stands in. Afterwards the selected row decides, and no selected row means no mode.
  if (!mModesListed) return ModeWithSignature(mChosenModeSignature);
  const int row = mModeList->SelectedRowIndex();
  if (row < 0 || row >= mModeList->RowCount()) return nullptr;
  const QVariant tag = mModeList->RowTagAt(row);
  if (tag.isNull()) return nullptr;
  return ModeWithSignature(tag.toString());
}

// The mode the toolbar's star refers to: the current one on the Device page, the selected one on
// the modes page. It is null while the display is offline, which disables the star.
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
    // Forgetting the mode lets the next refill turn to the current one. In the other branch the
    // identity is remembered, and FillModes reads it to choose the same mode again.
    mSelectedModeSignature.clear();
    mSelectedTitle->setText(QStringLiteral("Select a resolution"));
    mSelectedSummary->setText(QString());
  } else {
    mSelectedModeSignature = ModeIdentity(mode);
    mSelectedTitle->setText(Text::ModeDisplayTitle(mode, ModeName(mode)));
    QString summary = Text::ModeSummary(mode);
    if (mode->IsRetina()) summary += kDot + QStringLiteral("HiDPI");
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
  // After a disconnect the display object still holds its last state, so the mode is taken as null
  // here, and the four states below are shown as off whatever the object says.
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

// Sets everything from mDeviceDetailsVisible and keeps no state of its own, so ChangeTitle and
// UpdateSelectedMode can call it at any time. The icon, title and subtitle are left out, as they
// stay in both views.
void wndDetailedInformation::UpdateDetailsVisibility() {
  const bool details = mDeviceDetailsVisible;
  mDeviceListView->setVisible(details);
  mDetailsButton->setText(details ? QStringLiteral("Hide Details")
                                  : QStringLiteral("Show Details"));
  for (QLabel* label : {mHardware, mStatusHeading, mCaptions[0], mDeviceType, mCaptions[1],
                        mDeviceSize, mCaptions[2], mDeviceManufactured, mCaptions[3], mDeviceSerial,
                        mStatus[0], mStatus[1], mStatus[2], mStatus[3]})
    label->setVisible(!details);
  mModeListView->setVisible(true);
  mModeDetailsButton->setText(QStringLiteral("Show Details"));
  for (CanvasTQR* canvas : {mConnectionIcon, mSizeIcon, mManufacturedIcon, mSerialIcon})
    canvas->setVisible(!details);
}

// Called for a new window and again when the appearance changes, because the symbols are drawn in
// the colours of the moment. The toolbar's items are built anew each time.
void wndDetailedInformation::ToolbarInitialize() {
  PictureTQRRef exportIcon = ToolbarSymbol(QStringLiteral("square.and.arrow.up"));
  if (!exportIcon)
    exportIcon = std::make_shared<PictureTQR>(
        ImageResources::Image(QStringLiteral("picToolbarExportModern")),
        ImageResources::Image(QStringLiteral("picToolbarExportModern2x")));
  const PictureTQRRef copyIcon = ToolbarSymbol(QStringLiteral("doc.on.doc"));
  if (!copyIcon)
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: the Copy system symbol is unavailable."));
  // The new favourite item shows the plain star: drawn again only to change.
  DetailsWindowSupport::BuildToolbar(*this, *mToolbar,
                                     QStringLiteral("CF:WindowDetailedInformation:Actions"),
                                     exportIcon, copyIcon, &mFavoriteToolbarState);
  // Until now UpdateFavoriteToolbar returned at once, having no item to change. The flag must be
  // set after the toolbar is built and before the call below.
  mToolbarReady = true;
  UpdateFavoriteToolbar();

  // The overview's symbols, in the label colour of the moment.
  mDisplayGlyph = MenuSymbols::PictureAsset(QStringLiteral("display"), 72);
  mConnectionGlyph = MenuSymbols::PictureAsset(QStringLiteral("cable.connector"), 16);
  mSizeGlyph = MenuSymbols::PictureAsset(QStringLiteral("ruler"), 16);
  mManufacturedGlyph = MenuSymbols::PictureAsset(QStringLiteral("calendar"), 16);
  mSerialGlyph = MenuSymbols::PictureAsset(QStringLiteral("number"), 16);
  for (CanvasTQR* canvas :
       {mDeviceIcon, mConnectionIcon, mSizeIcon, mManufacturedIcon, mSerialIcon})
    canvas->update();
}

void wndDetailedInformation::cvsDeviceIcon_Paint(CanvasTQR& canvas, QPainter& g) {
  ExtensionGraphics::DrawPictureTQR(g, mDisplayGlyph, 2, 0, canvas.ScaleTQR());
}

void wndDetailedInformation::cvsConnectionIcon_Paint(CanvasTQR& canvas, QPainter& g) {
  ExtensionGraphics::DrawPictureTQR(g, mConnectionGlyph, 0, 0, canvas.ScaleTQR());
}

void wndDetailedInformation::cvsSizeIcon_Paint(CanvasTQR& canvas, QPainter& g) {
  ExtensionGraphics::DrawPictureTQR(g, mSizeGlyph, 0, 0, canvas.ScaleTQR());
}

void wndDetailedInformation::cvsManufacturedIcon_Paint(CanvasTQR& canvas, QPainter& g) {
  ExtensionGraphics::DrawPictureTQR(g, mManufacturedGlyph, 0, 0, canvas.ScaleTQR());
}

void wndDetailedInformation::cvsSerialIcon_Paint(CanvasTQR& canvas, QPainter& g) {
  ExtensionGraphics::DrawPictureTQR(g, mSerialGlyph, 0, 0, canvas.ScaleTQR());
}

void wndDetailedInformation::UpdateFavoriteToolbar() {
  if (!mToolbarReady) return;
  const CGDisplayModeRef mode = InspectedMode();
  const bool favorite = mode && DisplayFavorites::IsFavorite(myDisplay, mode);
  // The star is enabled for a mode on a display with a stable key. ToggleInspectedFavorite tests
  // the same two conditions, so the two must be changed together.
  DetailsWindowSupport::ShowFavoriteState(
      *mToolbar, mode && !DisplayFavorites::StableDisplayKey(myDisplay).isEmpty(), favorite,
      mFavoriteToolbarState);
}

void wndDetailedInformation::ToggleInspectedFavorite() {
  const CGDisplayModeRef mode = InspectedMode();
  if (!mode || DisplayFavorites::StableDisplayKey(myDisplay).isEmpty()) return;
  const bool was = DisplayFavorites::IsFavorite(myDisplay, mode);
  DisplayFavorites::SetFavorite(myDisplay, mode, !was);
  UpdateFavoriteToolbar();
  // Adding a favourite opens its details with the name field ready for typing; removing one opens
  // nothing.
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

// Accepts a null mode and then does nothing, so the handlers can pass SelectedMode() without
// testing it first.
void wndDetailedInformation::ShowResolutionDetails(const CGDisplayModeRef& mode, bool focusName) {
  if (!myDisplay || !mode) return;
  wndResolutionDetails::ShowForMode(myDisplay, mode);
  if (!focusName) return;
  // ShowForMode hands back no window here, so the one it showed is looked up by display and mode.
  if (auto* details = WindowList::FirstOpenWindow<wndResolutionDetails>(
          [&](wndResolutionDetails* window) { return window->Matches(myDisplay, mode); }))
    details->FocusFavoriteName();
}

void wndDetailedInformation::ChangeTitle(int tab) {
  // An index outside the tabs, such as the -1 Qt gives for no current tab, counts as the Device
  // page.
  if (tab < 0 || tab >= mTabs->count()) tab = kDeviceTab;
  const QString tabName =
      tab == kDeviceTab ? QStringLiteral("Device") : QStringLiteral("Available Modes");
  // A display named Studio gives "Studio: Available Modes", with " (Disconnected)" at the end once
  // it is gone.
  QString title = myDisplay ? myDisplay->DisplayName() + QStringLiteral(": ") + tabName : tabName;
  if (mDisplayDisconnected) title += QStringLiteral(" (Disconnected)");
  setWindowTitle(title);
  if (mTabs->currentIndex() != tab) {
    // The tab's signal is sent during setCurrentIndex; with the flag held, its handler lists the
    // modes but does not call back into this method.
    Muted muted(mAssigningValues);
    mTabs->setCurrentIndex(tab);
  }
  UpdateDetailsVisibility();
  UpdateFavoriteToolbar();
}

// Runs on focus loss, on Return and before closing, copying, exporting or a disconnect, so it
// often finds nothing to do. Comparing with the last assigned name keeps those calls from writing
// the preferences.
void wndDetailedInformation::SaveDisplayName() {
  if (mAssigningValues || !myDisplay || !mName->isEnabled()) return;
  if (mName->text() == mAssignedDisplayName) return;
  const QString uniqueID = myDisplay->GetUniqueID();
  if (uniqueID.isEmpty()) return;
  const QString name = mName->text().trimmed();
  mName->setText(name);
  // Typing "Desk " over "Desk" ends here: the field is trimmed, and nothing is stored or
  // refreshed.
  if (name == myDisplay->CustomDisplayName) {
    mAssignedDisplayName = name;
    return;
  }
  DictionaryRef names = CorePreferences::GetPrefsDictionaryValue(kCustomNames);
  if (!names) names = std::make_shared<Dictionary>();
  // An empty name removes the entry, so the dictionary does not collect blank names.
  if (name.isEmpty()) {
    if (names->HasKey(uniqueID)) names->Remove(uniqueID);
  } else {
    names->SetValue(uniqueID, name);
  }
  CorePreferences::SetPrefsDictionaryValue(kCustomNames, names);
  myDisplay->CustomDisplayName = name;
  // Set before the refresh is requested: a refill that found the old value here would take the
  // saved name for a pending edit.
  mAssignedDisplayName = name;
  CorePreferences::Save();
  ChangeTitle(mTabs->currentIndex());
  CoreEngine::RequestDisplayRefresh();
}

bool wndDetailedInformation::txtName_KeyDown(const QString& key) {
  // Carriage return or character 3 saves the name and leaves the field. Other keys return false
  // and stay with the field.
  if (key != QLatin1String("\r") && key != QLatin1String("\x03")) return false;
  SaveDisplayName();
  // Leaving the field finds nothing more to save.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  setFocus();
  return true;
}

// Takes over a new object for the same display and ignores any other display. A window that has no
// display yet accepts the one it is given.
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

// Keeps the window open with the last known details. The name is saved first, because
// SaveDisplayName ignores a disabled field and this method disables it. The modes go, so the
// buttons and the star find nothing to act on.
void wndDetailedInformation::DisplayDisconnected() {
  mCalls.append(QStringLiteral("DisplayDisconnected"));
  SaveDisplayName();
  mDisplayDisconnected = true;
  mVisibleModes.clear();
  mModeOrder.clear();
  mChosenModeSignature.clear();
  mName->setEnabled(false);
  {
    Muted muted(mAssigningValues);
    mModeList->RemoveAllRows();
  }
  // The empty list counts as made; SelectedMode then asks the rows, finds none and returns null.
  mModesListed = true;
  mModeCount->setText(QStringLiteral("0 available"));
  // These must match the list's captions letter for letter, colon included. Just these rows are
  // rewritten to the text for false; the others keep their last values.
  static const QStringList kGone = {QStringLiteral("Connected:"), QStringLiteral("Active:"),
                                    QStringLiteral("Main display:"), QStringLiteral("Mirroring:"),
                                    QStringLiteral("Hardware mirroring:")};
  for (int row = 0; row < mDeviceList->RowCount(); ++row)
    if (kGone.contains(mDeviceList->CellTextAt(row, 0)))
      mDeviceList->SetCellTextAt(row, 1, ResolutionReport::BooleanDescription(false));
  UpdateOverview();
  UpdateSelectedMode();
  ChangeTitle(mTabs->currentIndex());
}

// A rebuild replaces the display objects, so the held one is exchanged for its successor. Finding
// none is taken as the display having been disconnected.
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
  // The reloaded preferences are the authority: without a stored string the custom name becomes
  // empty. Unlike in Fill, text typed but not saved gives way to the stored name.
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
  for (int row = 0; row < mDeviceList->RowCount(); ++row)
    if (mDeviceList->RowSelectedAt(row)) keys << mDeviceList->CellTextAt(row, 0);
  return keys;
}

// Sets the state of every row, so rows that are not among the keys are deselected. The scroll
// position comes last, after the selection.
void wndDetailedInformation::RestoreMetadataSelection(const QStringList& keys, int scrollPosition) {
  for (int row = 0; row < mDeviceList->RowCount(); ++row)
    mDeviceList->SetRowSelectedAt(row, keys.contains(mDeviceList->CellTextAt(row, 0)));
  mDeviceList->SetScrollPosition(scrollPosition);
}

// The display's name and current resolution come first on either tab; the open tab decides what
// follows. Empty strings in the list become blank lines when it is joined.
QString wndDetailedInformation::InformationReport() const {
  if (!myDisplay) return QString();
  QStringList lines;
  lines << DisplayTools::ReportTitle();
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
    // Reads the list's rows in their present order, whether or not the list is visible, so the
    // report is the same with the details hidden.
    for (int row = 0; row < mDeviceList->RowCount(); ++row)
      lines << DetailsWindowSupport::RowLine(*mDeviceList, row, false);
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
  // Selected rows count just while they can be seen. Otherwise the result is empty, and
  // CopyInformation turns to the full report.
  if (mTabs->currentIndex() != kDeviceTab || !mDeviceDetailsVisible) return QString();
  QStringList lines;
  for (int row = 0; row < mDeviceList->RowCount(); ++row)
    if (mDeviceList->RowSelectedAt(row))
      lines << DetailsWindowSupport::RowLine(*mDeviceList, row, false);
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
  // Saving first lets the report carry a name that is still being typed. Unlike copying, an export
  // ignores selected rows and takes the full report.
  SaveDisplayName();
  const QString report = InformationReport();
  if (report.isEmpty()) return;
  DetailsWindowSupport::ExportReport(QStringLiteral("Export Display Information"),
                                     QStringLiteral("Lumetra Report.txt"), report);
}

void wndDetailedInformation::Show(const QString& text, bool noActivate) {
  ++mShowCount;
  // From here on the window owns itself and is deleted when it closes. One that was never shown
  // has to be deleted by whoever made it.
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
  // One window per display: an open one is refreshed with the new object and shown again, keeping
  // its tab and selection where they still apply.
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
  // The display is set before PrepareWindow, which does nothing without one. The fitting comes
  // after it, since it measures the filled texts, and before Show, so the window appears at its
  // final size.
  information->myDisplay = display;
  information->PrepareWindow(true);
  information->FitDesignToText();
  CoreBasicUI::ActivateApplication();
  information->Show(QString(), false);
}
