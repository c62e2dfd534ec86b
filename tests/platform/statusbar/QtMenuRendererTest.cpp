/*
 * Builds small menu models, hands them to QtMenuRenderer::Render and inspects the QMenu that comes
 * back: action texts and states, icon pixels, size hints and popup geometry. Rows are reached
 * through actions(), in model order, and submenus through the menu of their row. By default a
 * submenu gets its actions when it is about to show, so tests emit aboutToShow or open it from the
 * keyboard before looking inside; a menu rendered whole has them at once. The caller owns the root
 * menu, hence the unique_ptr around the result.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QTest>

#include "foundation/QtPrinters.h"
#include "platform/statusbar/QtMenuRenderer.h"

namespace {

NativeMenuItemRef NewItem(const QString& title) {
  auto item = std::make_shared<NativeMenuItem>();
  item->title = title;
  return item;
}

// Two pixels a point: a width of 60 makes a picture of 120 by 32 pixels with a size of 60 by 16.
// The size in points is what a row has to make room for.
NativeImageRef Badge(const QString& text, double width) {
  auto image = std::make_shared<NativeImage>();
  image->picture = QImage(int(width * 2), 32, QImage::Format_ARGB32_Premultiplied);
  image->picture.fill(Qt::gray);
  image->size = QSizeF(width, 16);
  image->accessibilityDescription = text;
  return image;
}

TEST(QtMenuRendererTest, ItemsShowAsPlainTextWithTheirStatesAndShortcut) {
  auto model = std::make_shared<NativeMenu>("Lumetra");
  // In a menu action's text a tab would start Qt's shortcut column and a single ampersand would
  // mark a mnemonic, so the title carries both, and tags as well.
  NativeMenuItemRef markup = NewItem("<b>A&B</b>\tCo");
  NativeMenuItemRef checked = NewItem("1920 × 1080");
  checked->state = 1;
  NativeMenuItemRef off = NewItem("Export");
  off->enabled = false;
  auto separator = std::make_shared<NativeMenuItem>();
  separator->separator = true;
  NativeMenuItemRef settings = NewItem("Settings…");
  settings->keyEquivalent = ",";
  model->items = {markup, checked, off, separator, settings};

  std::unique_ptr<QMenu> menu(QtMenuRenderer::Render(model, nullptr));
  const QList<QAction*> actions = menu->actions();
  // Fatal, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(actions.size(), 5);
  // "&&" is a literal ampersand: no mnemonic; markup stays text.
  EXPECT_EQ(actions[0]->text(), "<b>A&&B</b> Co");
  // This item's state was never set, so its action must not be checkable at all, which is not the
  // same as checkable but unchecked.
  EXPECT_FALSE(actions[0]->isCheckable());
  EXPECT_TRUE(actions[1]->isChecked());
  EXPECT_FALSE(actions[2]->isEnabled());
  EXPECT_TRUE(actions[3]->isSeparator());
  // The model holds the bare key; the Ctrl modifier comes from the renderer.
  EXPECT_EQ(actions[4]->shortcut(), QKeySequence("Ctrl+,"));
}

// A template symbol takes the colour of the row's text, normal and
// highlighted, at the pixel ratio it is shown at; a picture keeps its own.
TEST(QtMenuRendererTest, RowSymbolsAreDrawnInTheirRowsTextColour) {
  // Red tells the two cases apart: the template must lose it to the text colour, the picture must
  // keep it.
  QImage square(16, 16, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::red);
  auto symbol = std::make_shared<NativeImage>();
  symbol->picture = square;
  symbol->size = QSizeF(16, 16);
  symbol->isTemplate = true;
  // Copied, so that the template flag is the one difference between the two images.
  auto picture = std::make_shared<NativeImage>(*symbol);
  picture->isTemplate = false;
  auto model = std::make_shared<NativeMenu>("Lumetra");
  NativeMenuItemRef tinted = NewItem("Favorites");
  tinted->image = symbol;
  NativeMenuItemRef plain = NewItem("Photo");
  plain->image = picture;
  model->items = {tinted, plain};

  std::unique_ptr<QMenu> menu(QtMenuRenderer::Render(model, nullptr));
  // Taken from the rendered menu, since text colours depend on the style and theme in use.
  const QPalette palette = menu->palette();
  const struct {
    QAction* action;
    QIcon::Mode mode;
    QColor colour;
  } rows[] = {
      {menu->actions()[0], QIcon::Normal, palette.color(QPalette::Text)},
      {menu->actions()[0], QIcon::Active, palette.color(QPalette::HighlightedText)},
      {menu->actions()[1], QIcon::Normal, QColor(Qt::red)},
      {menu->actions()[1], QIcon::Active, QColor(Qt::red)},
  };
  for (const auto& row : rows)
    for (const qreal ratio : {1.0, 2.0}) {
      SCOPED_TRACE(
          (row.action->text() + QStringLiteral(" mode %1 ratio %2").arg(row.mode).arg(ratio))
              .toStdString());
      const QImage drawn = row.action->icon().pixmap(QSize(16, 16), ratio, row.mode).toImage();
      // The image counts device pixels: at ratio 2 the 16 by 16 icon must come back as 32 by 32.
      // The centre sampled next, (16, 16) in that case, lies away from edges that scaling could
      // blend.
      ASSERT_EQ(drawn.size(), QSize(16, 16) * ratio);
      EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), row.colour);
    }
}

TEST(QtMenuRendererTest, SubmenusFillWhenShownAndChoicesReachTheHandler) {
  auto model = std::make_shared<NativeMenu>("Lumetra");
  NativeMenuItemRef display = NewItem("Office Monitor");
  display->submenu = std::make_shared<NativeMenu>("Office Monitor");
  NativeMenuItemRef apply = NewItem("Apply");
  display->submenu->items = {apply};
  model->items = {display};

  // Declared before the menu so that it outlives the handler, which holds it by reference.
  QList<NativeMenuItemRef> chosen;
  std::unique_ptr<QMenu> menu(
      QtMenuRenderer::Render(model, [&](const NativeMenuItemRef& item) { chosen.append(item); }));
  QMenu* sub = menu->actions()[0]->menu();
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->actions().isEmpty());
  // Emitting by hand the signal QMenu sends before it opens fills the submenu without showing a
  // window.
  emit sub->aboutToShow();
  ASSERT_EQ(sub->actions().size(), 1);
  // The handler was given for the root menu, yet it must also serve rows added later and receive
  // the model's own item.
  sub->actions()[0]->trigger();
  EXPECT_EQ(chosen, QList<NativeMenuItemRef>{apply});

  // Rendered whole at once, the same tree.
  std::unique_ptr<QMenu> deep(QtMenuRenderer::Render(model, nullptr, nullptr, true));
  EXPECT_EQ(deep->actions()[0]->menu()->actions().size(), 1);
}

// A row keeps what it shows after its submenu has been shown, whether the
// submenu's own title (a display's name, a group's size) is shorter or not.
TEST(QtMenuRendererTest, ShowingASubmenuKeepsItsRowsTextAndTheMenusWidth) {
  auto model = std::make_shared<NativeMenu>("Lumetra");
  NativeMenuItemRef display = NewItem("Office Monitor  ·  2560 × 1440  (Main)");
  // A QMenu's title is the text of its menuAction(), so a title set on the submenu could replace
  // the text of the row that opens it. The two strings differ here so that such a change would
  // show.
  display->submenu = std::make_shared<NativeMenu>("Office Monitor");
  NativeMenuItemRef group = NewItem("1920 × 1080 · 16:9 — 3 modes");
  group->submenu = std::make_shared<NativeMenu>("1920 × 1080");
  group->submenu->items = {NewItem("60 Hz")};
  display->submenu->items = {NewItem("Apply"), group};
  model->items = {display, NewItem("Settings…")};

  for (bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "rendered whole" : "filled when shown");
    std::unique_ptr<QMenu> menu(QtMenuRenderer::Render(model, nullptr, nullptr, deep));
    QAction* displayRow = menu->actions()[0];
    // Measured before the submenu is filled, so that the comparison at the end reveals a row that
    // changed width.
    const int rootWidth = menu->sizeHint().width();
    emit displayRow->menu()->aboutToShow();
    QMenu* displayMenu = displayRow->menu();
    // When submenus fill on showing, this row exists only after the signal above; read earlier,
    // the index would be out of range.
    QAction* groupRow = displayMenu->actions()[1];
    const int displayWidth = displayMenu->sizeHint().width();
    emit groupRow->menu()->aboutToShow();

    EXPECT_EQ(displayRow->text(), "Office Monitor  ·  2560 × 1440  (Main)");
    EXPECT_EQ(groupRow->text(), "1920 × 1080 · 16:9 — 3 modes");
    EXPECT_EQ(menu->sizeHint().width(), rootWidth);
    EXPECT_EQ(displayMenu->sizeHint().width(), displayWidth);
  }
}

TEST(QtMenuRendererTest, StyledRowsAreBoldAndMakeRoomForTheirBadges) {
  auto plainModel = std::make_shared<NativeMenu>();
  plainModel->items = {NewItem("1920 × 1080 · 16:9")};
  auto styledModel = std::make_shared<NativeMenu>();
  NativeMenuItemRef styled = NewItem("1920 × 1080 · 16:9");
  QFont bold;
  bold.setBold(true);
  styled->attributedTitle = std::make_shared<StyledText>();
  // The object replacement character U+FFFC holds the badge's place in the text. Its run has a
  // default font while the text runs are bold, and the row's action must still come out bold.
  styled->attributedTitle->runs = {{"1920 × 1080", {bold, nullptr, {}}},
                                   {"  ", {bold, nullptr, {}}},
                                   {QString(QChar(0xFFFC)), {{}, Badge("16:9", 60), -3.0}}};
  styledModel->items = {styled};

  std::unique_ptr<QMenu> plain(QtMenuRenderer::Render(plainModel, nullptr));
  std::unique_ptr<QMenu> shown(QtMenuRenderer::Render(styledModel, nullptr));
  // The plain title stays the action's text; the row grows by the badge.
  EXPECT_EQ(shown->actions()[0]->text(), "1920 × 1080 · 16:9");
  EXPECT_TRUE(shown->actions()[0]->font().bold());
  // Sixty is the badge's width in points. It is a minimum, since bold text may itself be wider
  // than plain text.
  EXPECT_GE(shown->sizeHint().width(), plain->sizeHint().width() + 60);
  // Drawing the row uses the badge without failing.
  shown->resize(shown->sizeHint());
  // No pixel is read back, so the canvas is left unfilled.
  QImage canvas(shown->size(), QImage::Format_ARGB32);
  shown->render(&canvas);
}

// Three levels opened from the keyboard, the status menu at one edge of the
// screen: a submenu goes on the side its parent menu took while there is
// room there, so no level covers another; by the right edge Qt would put
// the third level back over the first. With room on the right, Qt's own
// sides stand.
TEST(QtMenuRendererTest, ASubmenuOpensOnTheSideItsParentMenuTook) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool atRightEdge : {true, false}) {
    SCOPED_TRACE(atRightEdge ? "at the right edge" : "at the left edge");
    auto model = std::make_shared<NativeMenu>("Lumetra");
    NativeMenuItemRef display = NewItem("Office Monitor");
    display->submenu = std::make_shared<NativeMenu>("Office Monitor");
    NativeMenuItemRef mode = NewItem("1920 × 1080");
    mode->submenu = std::make_shared<NativeMenu>("1920 × 1080");
    mode->submenu->items = {NewItem("Apply"), NewItem("Details…")};
    display->submenu->items = {mode};
    model->items = {display, NewItem("About Lumetra"), NewItem("Quit")};

    std::unique_ptr<QMenu> root(QtMenuRenderer::Render(model, nullptr));
    const int width = root->sizeHint().width();
    // QRect::right() is the last column inside the rectangle, hence the added 1: in an area from 0
    // to 1279, a menu 200 wide starts at 1080 and ends flush with the edge.
    root->popup(QPoint(atRightEdge ? area.right() + 1 - width : area.left(), area.top()));
    root->setActiveAction(root->actions()[0]);
    // The Right key really opens the active row's submenu, so the second level has its rows by the
    // time its first one is activated below.
    QTest::keyClick(root.get(), Qt::Key_Right);
    QMenu* second = root->actions()[0]->menu();
    ASSERT_TRUE(second->isVisible());
    second->setActiveAction(second->actions()[0]);
    QTest::keyClick(second, Qt::Key_Right);
    QMenu* third = second->actions()[0]->menu();
    ASSERT_TRUE(third->isVisible());

    const QRect first = root->geometry(), middle = second->geometry(), last = third->geometry();
    // Comparing with the flag checks both directions: at the right edge each deeper level must be
    // centred left of its parent, at the left edge it must not be.
    EXPECT_EQ(middle.center().x() < first.center().x(), atRightEdge);
    EXPECT_EQ(last.center().x() < middle.center().x(), atRightEdge);
    EXPECT_FALSE(last.intersects(first)) << "over the first level";
    EXPECT_TRUE(area.contains(last));
    root->hide();
  }
}

}  // namespace
