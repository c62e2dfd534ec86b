#pragma once
// Stand-in for the status menu until it lands: the status item in the
// desktop's status area with the product's name as tool tip, made at
// start-up and taken away at quit, and the menu the display engine has it
// rebuild after every rebuild of the display list. Tests script the builder
// and count the builds.

#include <QIcon>
#include <QPointer>
#include <QString>
#include <functional>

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

// Builds the whole status menu from CoreEngine::xConnectedDisplays; null
// when no menu could be made. May raise.
QMenu* CreateCocoaVersion();

// What CreateCocoaVersion does; by default it gives one empty menu.
extern std::function<QMenu*()> MenuBuilder;
extern int iMenuBuilds;
void ResetStandIn();

}  // namespace StatusMenuItem
