#include "statusmenu/StatusMenuItem.h"

#include <QMenu>

namespace StatusMenuItem {
namespace {
QMenu* DefaultMenu() {
  static QMenu* menu = new QMenu();
  return menu;
}
}  // namespace

std::function<QMenu*()> MenuBuilder = DefaultMenu;
int iMenuBuilds = 0;

QMenu* CreateCocoaVersion() {
  ++iMenuBuilds;
  return MenuBuilder ? MenuBuilder() : nullptr;
}

void ResetStandIn() {
  MenuBuilder = DefaultMenu;
  iMenuBuilds = 0;
}
}  // namespace StatusMenuItem
