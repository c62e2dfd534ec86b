/*
 * Sets up a window's frame, toolbar and lists, places it on a screen and saves its report.
 * BuildFrame has to run before BuildToolbar, because it sets absolute sizes to which BuildToolbar
 * then adds the toolbar's height. BuildToolbar and ShowFavoriteState are tied together by the
 * favourite item's identifier and by a string the caller keeps, which names the star last drawn.
 * Windows, toolbars and lists are passed in by the caller, and no changing state is kept here.
 */
#include "ui/windows/DetailsWindowSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "io/FolderItemExtension.h"
#include "statusmenu/MenuSymbols.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowPrefs.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/ResolutionReport.h"

namespace DetailsWindowSupport {

namespace {
const QString kFavorite = QStringLiteral("btnFavorite");
// The favourite item's picture: its star drawn again only when this changes.
QString FavoritePicture(bool favorite) {
  // A favourite gets the struck-out star, in step with the caption "Remove Favorite": the item
  // shows the action on offer, not the present state.
  return favorite ? QStringLiteral("star.slash") : QStringLiteral("star");
}

CrossToolbarItemRef Item(const QString& identifier, const QString& caption,
                         const PictureTQRRef& icon, qint64 style) {
  return std::make_shared<CrossToolbarItemTQR>(identifier, caption, QVariant(), icon, nullptr,
                                               style, true, false);
}
}  // namespace

QVBoxLayout* BuildFrame(QWidget* window, const QString& title, QSize size, QSize minimum) {
  window->setWindowTitle(title);
  // CustomizeWindowHint drops the default title-bar hints, so the title and each button have to be
  // named. Changing the flags hides a window that is already visible, so this belongs before it is
  // shown.
  window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowMaximizeButtonHint);
  window->resize(size);
  window->setMinimumSize(minimum);
  // The size and the minimum are the content's, under the menu bar.
  if (auto* placed = qobject_cast<WindowTQR*>(window)) placed->MenuBarAddsToSize = true;
  window->setMaximumSize(32000, 32000);
  // Constructed on the window, the layout is installed there and owned by it; the caller must not
  // delete the returned pointer.
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  return outer;
}

void CentreOnFrontScreen(QWidget* window) {
  QScreen* screen = nullptr;
  // The active window is null when none of this application's windows has the focus; the primary
  // screen serves then. With no screen at all the window stays where it is.
  if (const QWidget* front = QApplication::activeWindow()) screen = front->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  // Uses the current size, so the window should have its final size by now. For an available area
  // of 1920 by 1040 at the origin the centre is (959, 519); an 800 by 600 window has its own
  // centre at (399, 299) and moves to (560, 220).
  if (screen) window->move(screen->availableGeometry().center() - window->rect().center());
}

void ExportReport(const QString& dialogTitle, const QString& suggestedName, const QString& report) {
  const FolderItem file =
      FolderItemExtension::GetSaveFileTQR(dialogTitle, QString(), suggestedName, FolderItem());
  // No file chosen ends the export without a message or a log entry.
  if (file.IsNone()) return;
  // The user's file, replaced atomically: a failed export leaves it whole, a
  // kept one keeps its permissions, and a link there leads to the file it
  // names. The failure's reason goes to the log.
  if (FolderItemExtension::SaveInfoToFileTQR(file, report, false, true)) return;
  CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display report export failed: ") +
                           file.NativePath());
  CoreBasicUI::MsgBoxTQR(
      QStringLiteral(
          "The display report could not be saved. Please choose another folder and try again."),
      false, true, false, nullptr);
}

PictureTQRRef ToolbarSymbol(const QString& symbol) { return MenuSymbols::PictureAsset(symbol, 32); }

void BuildToolbar(WindowTQR& window, CrossToolbarTQR& toolbar, const QString& identifier,
                  const PictureTQRRef& exportIcon, const PictureTQRRef& copyIcon,
                  QString* shownState) {
  const WindowPrefs saved =
      CoreBasicUI::GetPrefsWindowValue(QStringLiteral("WindowDetailedInformation"));
  // The favourite item starts out as "not a favourite"; ShowFavoriteState brings it in line with
  // the real state later.
  const QList<CrossToolbarItemRef> items = {
      Item(kFavorite, QStringLiteral("Add Favorite"), ToolbarSymbol(FavoritePicture(false)),
           ToolbarItemStyle::kButton),
      Item(QString(), QString(), nullptr, ToolbarItemStyle::kFlexibleSpace),
      Item(QStringLiteral("btnExport"), QStringLiteral("Export"), exportIcon,
           ToolbarItemStyle::kButton),
      Item(QStringLiteral("btnCopy"), QStringLiteral("Copy"), copyIcon, ToolbarItemStyle::kButton),
  };
  const auto barHeight = [&window] {
    const QToolBar* bar = window.NativeToolbar() ? window.NativeToolbar()->Widget() : nullptr;
    return bar ? bar->sizeHint().height() : 0;
  };
  // Measured before and after the toolbar is made, so only the difference is added below. A window
  // without a native toolbar counts as 0.
  const int before = barHeight();
  toolbar.CreateToolbar(nullptr, identifier, false, false, saved.ToolbarViewMode,
                        saved.ToolbarViewSize, true, items);
  if (shownState) *shownState = FavoritePicture(false);
  // Below the title rather than beside it; no title-bar button for it.
  window.ToolbarStyle = 1;
  // Runs before the second measurement, so a change of height made here is included in the growth.
  if (App* app = App::Running()) app->ConfigureToolbarAppearance(&toolbar);
  window.ShowsToolbarButton = false;
  // The content keeps its size: the window grows by the toolbar.
  if (const int grown = barHeight() - before) {
    // The minimum grows with the size; otherwise the content could be shrunk below the minimum
    // given to BuildFrame. If the bar goes from 0 to 52, a minimum of 400 becomes 452 and a height
    // of 600 becomes 652.
    window.setMinimumHeight(window.minimumHeight() + grown);
    window.resize(window.width(), window.height() + grown);
  }
}

void ShowFavoriteState(CrossToolbarTQR& toolbar, bool enabled, bool favorite, QString& shownState) {
  toolbar.SetButtonEnabled(kFavorite, enabled);
  toolbar.SetButtonCaption(
      kFavorite, favorite ? QStringLiteral("Remove Favorite") : QStringLiteral("Add Favorite"));
  // The picture is drawn only when it changes: whether the item can act
  // does not change it.
  const QString state = FavoritePicture(favorite);
  // The string must belong to one toolbar alone. If two shared it, the first update would store
  // "star.slash" and the second toolbar would return here with its old star.
  if (state == shownState) return;
  shownState = state;
  toolbar.SetButtonIcon(kFavorite, ToolbarSymbol(state));
}

SidebarListboxView* CreateList(SidebarListbox& list, QWidget* parent, const ListLayout& layout) {
  list.SetColumnCount(int(layout.headings.size()));
  list.SetColumnWidths(layout.columnWidths);
  list.SetHasHeader(layout.header);
  // The headings fix the number of columns, so a column without a title still needs an entry in
  // the list.
  for (int column = 0; column < layout.headings.size(); ++column)
    list.SetHeaderAt(column, layout.headings[column]);
  list.SetHeadingIndex(0);
  list.SetDefaultRowHeight(layout.rowHeight);
  list.SetBackgroundStyle(1);
  list.SetRowSelectionType(layout.multipleSelection ? ListBoxModel::SelectionType::Multiple
                                                    : ListBoxModel::SelectionType::Single);
  // The list may have no selected row, so code that acts on the selection has to allow for none.
  list.SetRequiresSelection(false);
  list.SetAllowResizableColumns(true);
  list.SetAllowResizableColumnsFromRows(false);
  list.SearchOnKeydown = true;
  list.DefaultSearchColumn = 0;
  list.SetShowGridLines(false);
  list.SetHasRightBorder(false);
  list.CustomRowPictureColumn = -1;
  list.CompareRowsCellTag = false;
  list.SetAllowExpandableRows(false);
  list.SetAllowRowDragging(false);
  list.SetHasHorizontalScrollbar(false);
  auto* view = new SidebarListboxView(list, parent);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Accepts focus by click and by Tab; without focus no key presses would arrive for the
  // type-to-select search set above.
  view->setFocusPolicy(Qt::StrongFocus);
  // No focus ring beyond the frame.
  view->setAttribute(Qt::WA_MacShowFocusRect, false);
  return view;
}

QString RowLine(const SidebarListbox& list, int row, bool keepEmpty) {
  QStringList cells;
  for (int column = 0; column < list.ColumnCount(); ++column) {
    const QString text = list.CellTextAt(row, column);
    // Dropping empty cells shifts later ones to the left: "A", empty, "B" gives two cells. With
    // keepEmpty it gives three, so each text stays under its heading's position.
    if (keepEmpty || !text.isEmpty()) cells << text;
  }
  return ResolutionReport::RowLine(cells);
}

}  // namespace DetailsWindowSupport
