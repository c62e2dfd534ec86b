#pragma once
// What the information and resolution details windows share: their toolbar's
// pictures and button style, the guard of their fills, centring on the front
// screen and the export of a report through the atomic save.

#include <QIcon>
#include <QString>

#include "ui/controls/PictureTQR.h"

class QAction;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace DetailsWindowSupport {

// Both representations of the picture; an empty icon without one.
QIcon IconOf(const PictureTQRRef& picture);
// The stored view mode: 2 icons only, 3 labels only, else both.
Qt::ToolButtonStyle ButtonStyle(int viewMode);
// The toolbar's item of that identifier, or null.
QAction* ToolbarItem(const QToolBar* toolbar, const QString& identifier);
// Titles and sizes a resizable document window and gives it a fixed toolbar
// on top; returns the window's layout below the toolbar's.
QVBoxLayout* BuildFrame(QWidget* window, const QString& title, QSize size, QSize minimum,
                        QToolBar*& toolbar);
// Centred on the screen of the frontmost window, else the main one.
void CentreOnFrontScreen(QWidget* window);
// Asks for a file and replaces it whole with the report; a failure is logged
// and told, and leaves an earlier file as it was.
void ExportReport(const QString& dialogTitle, const QString& suggestedName, const QString& report);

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
