#pragma once
// What the information and resolution details windows share: their Favorite,
// Export and Copy toolbar, the set-up of their lists, the guard of their
// fills, centring on the front screen and the export of a report through the
// atomic save.

#include <QSize>
#include <QString>
#include <QStringList>

#include "app/PictureTQR.h"

class CrossToolbarTQR;
class QVBoxLayout;
class QWidget;
class SidebarListbox;
class SidebarListboxView;
class WindowTQR;

namespace DetailsWindowSupport {

// Titles and sizes a resizable document window; returns its layout, above
// which the window base places the toolbar.
QVBoxLayout* BuildFrame(QWidget* window, const QString& title, QSize size, QSize minimum);
// Centred on the screen of the frontmost window, else the main one.
void CentreOnFrontScreen(QWidget* window);
// Asks for a file and replaces it whole with the report; a failure is logged
// and told, and leaves an earlier file as it was.
void ExportReport(const QString& dialogTitle, const QString& suggestedName, const QString& report);

// A toolbar picture of the symbol, 32 points; null when it cannot be drawn.
PictureTQRRef ToolbarSymbol(const QString& symbol);
// Builds the window's toolbar: "btnFavorite" ("Add Favorite", the star), a
// flexible space, "btnExport" and "btnCopy", in the view and size mode stored
// under "WindowDetailedInformation"; the toolbar sits below the title, its
// items borderless, and the window keeps its content height. shownState,
// when given, takes the key of the star the new item shows.
void BuildToolbar(WindowTQR& window, CrossToolbarTQR& toolbar, const QString& identifier,
                  const PictureTQRRef& exportIcon, const PictureTQRRef& copyIcon,
                  QString* shownState = nullptr);
// Shows the favourite item's state: enabled, its caption, and its star only
// when the star's key differs from shownState, which then takes the new key.
void ShowFavoriteState(CrossToolbarTQR& toolbar, bool enabled, bool favorite, QString& shownState);

// The settings the windows' lists share: striped, type-to-select on column 0,
// no grid lines, user-resizable columns, a vertical scroll bar when needed
// and none across. Column 0 is the heading and sorting column.
struct ListLayout {
  QStringList headings;
  QString columnWidths;
  bool header = true;
  int rowHeight = 26;
  bool multipleSelection = false;
};
SidebarListboxView* CreateList(SidebarListbox& list, QWidget* parent, const ListLayout& layout);
// A device or property row's line: its non-empty cells (all cells when
// keepEmpty), joined by tabs.
QString RowLine(const SidebarListbox& list, int row, bool keepEmpty);

// Sets the flag for a fill and puts it back however the fill ends.
struct Muted {
  explicit Muted(bool& flag) : flag(flag), before(flag) { flag = true; }
  ~Muted() { flag = before; }
  Muted(const Muted&) = delete;
  Muted& operator=(const Muted&) = delete;
  bool& flag;
  bool before;
};

}  // namespace DetailsWindowSupport
