// The desktop's menu services: the shipped drawings, symbols from an icon
// theme, and handles over menu-bar items.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPalette>

#include "base/DebugLog.h"
#include "foundation/QtPrinters.h"
#include "platform/menus/QtMenuServices.h"
#include "platform/menus/SimulatedMenuServices.h"
#include "platform/menus/SymbolTable.h"
#include "statusmenu/MenuSymbols.h"

namespace {

// Pixels of a rendered image at least half opaque.
int VisiblePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) >= 128;
  return count;
}

// Opaque pixels of a rendered image, and whether all of them have one colour.
int OpaquePixels(const QImage& image, QColor* colour = nullptr, bool* oneColour = nullptr) {
  int count = 0;
  if (oneColour) *oneColour = true;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() < 255) continue;
      if (count == 0 && colour) *colour = pixel;
      if (oneColour && colour && pixel != *colour) *oneColour = false;
      ++count;
    }
  return count;
}

class QtMenuServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPaths = QIcon::themeSearchPaths();
    savedTheme = QIcon::themeName();
    // Only the test's own theme: the results must not depend on the machine.
    QIcon::setThemeSearchPaths({QStringLiteral(LUMETRA_TEST_DATA_DIR "/icons")});
    QIcon::setThemeName(QStringLiteral("lumetra-test"));
    MenuSymbols::ResetState();
    GlobalMethods::ClearDebugLog();
  }
  void TearDown() override {
    QIcon::setThemeSearchPaths(savedPaths);
    QIcon::setThemeName(savedTheme);
    MenuSymbols::ResetState();
    Platform::SetMenuServices(std::make_unique<SimulatedMenuServices>());
  }

  QtMenuServices services;
  QStringList savedPaths;
  QString savedTheme;
};

TEST_F(QtMenuServicesTest, EveryShippedDrawingLoadsAndDraws) {
  int shipped = 0;
  for (const QString& name : SymbolTable::Names()) {
    if (SymbolTable::Find(name)->resourcePath.isEmpty()) continue;
    ++shipped;
    const NativeImageRef image = services.SymbolImage(name, "Lumetra");
    ASSERT_TRUE(image) << name.toStdString();
    EXPECT_EQ(image->symbolName, name);
    EXPECT_EQ(image->accessibilityDescription, "Lumetra");
    EXPECT_EQ(image->size, QSizeF(16, 16)) << name.toStdString();
    EXPECT_GT(VisiblePixels(image->Render(QSize(32, 32))), 30) << name.toStdString();
  }
  EXPECT_GT(shipped, 0);
  EXPECT_EQ(services.SymbolImage("no.such.symbol", ""), nullptr);
}

// Every image of a shipped drawing draws from one icon, which keeps what it
// has drawn: a menu's symbols are not drawn again at each paint. Every look
// fills the size asked for, and the disabled one is the style's own.
TEST_F(QtMenuServicesTest, AShippedDrawingIsDrawnOnceForAllItsImages) {
  const QSize boxes[] = {{16, 16}, {32, 32}};
  const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
  for (const QString& name : SymbolTable::Names()) {
    if (SymbolTable::Find(name)->resourcePath.isEmpty()) continue;
    SCOPED_TRACE(name.toStdString());
    const NativeImageRef image = services.SymbolImage(name, "");
    const NativeImageRef again = services.SymbolImage(name, "");
    ASSERT_TRUE(image && again);
    for (const QSize& box : boxes)
      for (const QIcon::Mode mode : modes) {
        const QPixmap drawn = image->icon.pixmap(box, 1.0, mode);
        EXPECT_EQ(drawn.size(), box) << mode;
        EXPECT_EQ(again->icon.pixmap(box, 1.0, mode).cacheKey(), drawn.cacheKey()) << mode;
      }
    EXPECT_NE(image->icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage(),
              image->icon.pixmap(QSize(16, 16), 1.0).toImage());
  }
}

TEST_F(QtMenuServicesTest, ThemeSymbolsComeFromTheUsersThemeOrFallBack) {
  Platform::SetMenuServices(std::make_unique<QtMenuServices>());
  const NativeImageRef updates = MenuSymbols::Glyph("arrow.triangle.2.circlepath", "", 16);
  ASSERT_TRUE(updates);
  EXPECT_EQ(updates->symbolName, "arrow.triangle.2.circlepath");
  EXPECT_GT(VisiblePixels(updates->Render(QSize(32, 32))), 30);

  // The test theme has no full-screen icon: the shipped rectangle stands in.
  const NativeImageRef zoom = MenuSymbols::Glyph("arrow.up.left.and.arrow.down.right", "", 16);
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->symbolName, "rectangle");
  EXPECT_TRUE(zoom->isTemplate);
  EXPECT_EQ(zoom->size, QSizeF(16, 16));
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList());
}

TEST_F(QtMenuServicesTest, PicturesAreDrawnInTheLabelColour) {
  Platform::SetMenuServices(std::make_unique<QtMenuServices>());
  const QColor label = services.LabelColour();
  EXPECT_EQ(label, QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
  const PictureTQRRef asset = MenuSymbols::PictureAsset("gearshape", 32);
  ASSERT_TRUE(asset);
  ASSERT_EQ(asset->Pic2x->size(), QSize(64, 64));
  QColor colour;
  bool oneColour = false;
  EXPECT_GT(OpaquePixels(*asset->Pic2x, &colour, &oneColour), 100);
  EXPECT_TRUE(oneColour);
  EXPECT_EQ(colour, label);
}

TEST_F(QtMenuServicesTest, AHandleOverAMenuBarItemChangesThatItem) {
  QAction action(QStringLiteral("&Zoom"));
  const NativeMenuItemRef item = services.ItemForAction(&action);
  EXPECT_EQ(item->title, "&Zoom");
  services.SetItemTitle(*item, "Fish & Chips");
  EXPECT_EQ(action.text(), "Fish && Chips");
  services.SetItemToolTip(*item, "Fills the screen");
  EXPECT_EQ(action.toolTip(), "Fills the screen");
  action.setIconVisibleInMenu(false);
  services.SetItemPreferredImageVisibility(*item, 1);
  EXPECT_TRUE(action.isIconVisibleInMenu());

  // A template image is shown in the label colour, as the system tints it.
  NativeImageRef image = services.SymbolImage("rectangle", "");
  image->isTemplate = true;
  services.SetItemImage(*item, image);
  const QImage drawn = action.icon().pixmap(QSize(16, 16), 1.0).toImage();
  QColor colour;
  bool oneColour = false;
  EXPECT_GT(OpaquePixels(drawn, &colour, &oneColour), 10);
  EXPECT_TRUE(oneColour);
  EXPECT_EQ(colour, QGuiApplication::palette().color(QPalette::WindowText));
}

// A menu-bar item's symbol is drawn when shown, at the size and pixel ratio
// it is shown at, in the label colour taken when it was set; a disabled item
// shows the style's disabled look, a picture keeps its own colours.
TEST_F(QtMenuServicesTest, AMenuBarSymbolIsDrawnAtTheSizeItIsShownAt) {
  QAction action(QStringLiteral("Zoom"));
  const NativeMenuItemRef item = services.ItemForAction(&action);
  NativeImageRef symbol = services.SymbolImage("rectangle", "");
  symbol->isTemplate = true;
  symbol->size = QSizeF(16, 16);
  services.SetItemImage(*item, symbol);
  const QColor label = QGuiApplication::palette().color(QPalette::WindowText);
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const QImage drawn = action.icon().pixmap(QSize(16, 16), ratio).toImage();
    EXPECT_EQ(drawn.size(), QSize(16, 16) * ratio);
    QColor colour;
    bool oneColour = false;
    EXPECT_GT(OpaquePixels(drawn, &colour, &oneColour), 10 * ratio * ratio);
    EXPECT_TRUE(oneColour);
    EXPECT_EQ(colour, label);
  }
  EXPECT_NE(action.icon().pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage(),
            action.icon().pixmap(QSize(16, 16), 1.0).toImage());

  QImage red(8, 8, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  services.SetItemImage(*item, services.ImageFromPicture(red));
  EXPECT_EQ(action.icon().pixmap(QSize(8, 8), 1.0).toImage().pixelColor(4, 4), QColor(Qt::red));

  services.SetItemImage(*item, nullptr);
  EXPECT_TRUE(action.icon().isNull());
}

TEST_F(QtMenuServicesTest, MenuFontIsTheStylesMenuFont) {
  const std::optional<QFont> standard = services.MenuFont(0);
  ASSERT_TRUE(standard);
  EXPECT_EQ(*standard, QApplication::font("QMenu"));
  EXPECT_EQ(services.MenuFont(13)->pointSizeF(), 13);
  EXPECT_TRUE(services.BoldFont(*standard).bold());
}

}  // namespace
