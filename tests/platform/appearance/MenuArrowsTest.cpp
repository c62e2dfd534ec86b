// Qt's own test hook: how much its picture cache holds.
#define Q_TEST_QPIXMAPCACHE
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include "platform/appearance/ReadableColour.h"
#include "platform/statusbar/QtMenuRenderer.h"

namespace {

// Each opening of a submenu paints its highlighted row again, and Qt draws
// that row's arrow with a palette made for the one paint: the style's cached
// picture of the arrow is still drawn once, not once per paint, in the
// windows' menus and in the status menu.
TEST(MenuArrowsTest, AHighlightedSubmenuRowPaintedAgainAddsNoPicture) {
  const auto keeper = ReadableColour::KeepPlaceholderReadable();
  auto model = std::make_shared<NativeMenu>("Lumetra");
  auto display = std::make_shared<NativeMenuItem>();
  display->title = "DELL U2720Q";
  display->submenu = std::make_shared<NativeMenu>("DELL U2720Q");
  model->items = {display};
  const std::unique_ptr<QMenu> statusMenu(QtMenuRenderer::Render(model, nullptr));

  const struct {
    const char* menu;
    QStyle* style;
  } rows[] = {
      {"a window's", QApplication::style()},
      {"the status menu", statusMenu->style()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.menu);
    QStyleOptionMenuItem item;
    item.menuItemType = QStyleOptionMenuItem::SubMenu;
    item.state = QStyle::State_Enabled | QStyle::State_Selected;
    item.rect = QRect(0, 0, 160, 24);
    item.palette = QApplication::palette();
    item.text = QStringLiteral("DELL U2720Q");
    QPixmap canvas(item.rect.size());
    const auto paint = [&] {
      QPainter painter(&canvas);
      row.style->drawControl(QStyle::CE_MenuItem, &item, &painter);
    };
    paint();
    // The cache tells what it holds in whole megabytes, and a picture this
    // small counts as a kilobyte: enough paints to pass a megabyte if each
    // added one.
    const int used = QPixmapCache::totalUsed();
    for (int again = 0; again < 1100; ++again) paint();
    EXPECT_EQ(QPixmapCache::totalUsed(), used);
  }
}

}  // namespace
