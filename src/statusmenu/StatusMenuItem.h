#pragma once
// Stand-in for the status menu until it lands: the display engine has it
// rebuild the menu after every rebuild of the display list. Tests script the
// builder and count the builds.

#include <functional>

class QMenu;

namespace StatusMenuItem {
// Builds the whole status menu from CoreEngine::xConnectedDisplays; null
// when no menu could be made. May raise.
QMenu* CreateCocoaVersion();

// What CreateCocoaVersion does; by default it gives one empty menu.
extern std::function<QMenu*()> MenuBuilder;
extern int iMenuBuilds;
void ResetStandIn();
}  // namespace StatusMenuItem
