#include "statusmenu/StatusMenuItem.h"

#include <QMenu>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "foundation/Scheduler.h"
#include "platform/statusbar/StatusBar.h"
#include "statusmenu/MenuSymbols.h"

// Resources of a static library are registered by hand.
static void InitResources() { Q_INIT_RESOURCE(lumetra); }

namespace StatusMenuItem {

QIcon DefaultIcon;
QPointer<QMenu> mCurrentMenu;
namespace {
// Owner of the menu's queued calls, so that one cancel drops them all.
const char kQueueOwner = 0;
// The item as this module knows it: gone once removal was attempted, even
// when the desktop failed to take it away.
bool mItemMade = false;

// The "display" symbol, else the built-in picture; either is a template
// image: one colour with transparency, tinted by the desktop where it can.
QIcon StatusImage() {
  QIcon icon;
  if (NativeImageRef glyph = MenuSymbols::Glyph(QStringLiteral("display"),
                                                QString::fromUtf8(BuildInfo::kProductName), 18.0)) {
    const QImage image = glyph->Render(QSize(64, 64));
    if (!image.isNull()) icon = QIcon(QPixmap::fromImage(image));
  }
  if (icon.isNull()) {
    InitResources();
    icon = QIcon(QStringLiteral(":/icons/picMenuIconApp64px.png"));
  }
  icon.setIsMask(true);
  return icon;
}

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

bool IsReady() { return mItemMade && !DefaultIcon.isNull() && mCurrentMenu; }

QString CreateMenu() {
  StatusBar& bar = Platform::statusBar();
  if (mItemMade) {
    if (IsReady()) return {};
    RemoveMenu();
  }
  QString failure;
  try {
    if (!bar.IsAvailable()) {
      failure = QStringLiteral("The menu bar is unavailable. Please restart Lumetra.");
    } else if (!(mItemMade = bar.CreateItem())) {
      failure =
          QStringLiteral("Lumetra could not create its menu bar icon. Please restart the app.");
    } else {
      DefaultIcon = StatusImage();
      bar.Configure(DefaultIcon, QString::fromUtf8(BuildInfo::kProductName));
      mCurrentMenu = CreateCocoaVersion();
      if (!mCurrentMenu)
        failure = QStringLiteral("Lumetra could not prepare its menu. Please restart the app.");
    }
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra menu creation failed: ") +
                             QString::fromUtf8(e.what()));
    failure = QStringLiteral("Lumetra could not create its menu bar icon. Please restart the app.");
  }
  if (!failure.isEmpty()) RemoveMenu();
  return failure;
}

void RemoveMenu() {
  Scheduler::CancelCallsFor(&kQueueOwner);
  if (mItemMade) {
    if (mCurrentMenu && mCurrentMenu->isVisible()) mCurrentMenu->hide();
    try {
      Platform::statusBar().CloseItem();
    } catch (const std::exception& e) {
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra menu bar cleanup failed: ") +
                               QString::fromUtf8(e.what()));
    }
    mItemMade = false;
  }
  // The builder keeps its menus.
  mCurrentMenu = nullptr;
  DefaultIcon = QIcon();
}

}  // namespace StatusMenuItem
