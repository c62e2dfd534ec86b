#pragma once
// Stand-in for the status menu: the status item in the desktop's status area
// with the product's name as tool tip, made at start-up and taken away at
// quit. The menu itself arrives with the status menu.

#include <QIcon>
#include <QPointer>
#include <QString>

class QMenu;

namespace StatusMenuItem {

// The status item's image; none while there is no item.
extern QIcon DefaultIcon;
// The last menu built; none while there is no item.
extern QPointer<QMenu> mCurrentMenu;

// Makes the status item and its first menu. The empty text on success, else
// the message for the user, after everything made was taken away again.
QString CreateMenu();
// Cancels queued menu work, closes an open menu and takes the status item
// away. Failures are logged, never raised; safe without a status item.
void RemoveMenu();
// Whether the item and its menu stand.
bool IsReady();

}  // namespace StatusMenuItem
