/*
 * Tests toolbars from the item descriptions up to the View menu. A window's CrossToolbarTQR takes
 * CrossToolbarItemTQR descriptions in CreateToolbar, builds a native toolbar from them and turns
 * presses there back into signals that carry a description. The tests therefore drive one end and
 * look at the other: they trigger native items and record signals, or call the facade and read the
 * native items and widgets. OmToolbarTQR is tested on its own with a recording receiver. The last
 * fixture adds a menu bar, so that menu commands and check marks can be compared with the
 * toolbar's state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QSignalSpy>
#include <QToolButton>

#include "app/ExtensionGraphics.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/OmToolbarTQR.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// Both images are square, with the given height also used as width. Red marks the 1x picture and
// blue the 2x one, so a pixel tells which was drawn.
PictureTQRRef Picture(int height1x, int height2x) {
  QImage one(height1x, height1x, QImage::Format_ARGB32);
  one.fill(Qt::red);
  QImage two(height2x, height2x, QImage::Format_ARGB32);
  two.fill(Qt::blue);
  return std::make_shared<PictureTQR>(one, two);
}

// Uses the eight-argument constructor, which changes the resolution of the 2x image of an icon
// passed in. The item starts enabled and not pressed.
CrossToolbarItemRef Button(const QString& id, qint64 style = ToolbarItemStyle::kButton,
                           PictureTQRRef icon = nullptr) {
  return std::make_shared<CrossToolbarItemTQR>(id, id + " caption", QVariant(), icon, nullptr,
                                               style, true, false);
}

// Has an empty identifier, so tests find it by position or by the native toolbar's own identifier
// for flexible spaces.
CrossToolbarItemRef FlexibleSpace() {
  return std::make_shared<CrossToolbarItemTQR>(QString(), QString(), QVariant(), nullptr, nullptr,
                                               ToolbarItemStyle::kFlexibleSpace, true, false);
}

// A window that comes with a facade but no native toolbar; that appears once CreateToolbar is
// called.
class ToolbarWindow : public WindowTQR {
 public:
  ToolbarWindow() {
    toolbar = new CrossToolbarTQR(this);
    resize(400, 200);
  }
  CrossToolbarTQR* toolbar;
};

class CrossToolbarTest : public ::testing::Test {
 protected:
  // The debug log is global, and tests expect it to be empty or to hold exactly one message.
  void SetUp() override { GlobalMethods::ClearDebugLog(); }
  void TearDown() override {
    // Windows that closed have only scheduled their deletion. Carrying it out first keeps the loop
    // below from meeting them, and the loop then removes the windows that were not closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<WindowTQR*>(widget)) delete widget;
  }
  // Builds the toolbar the way the windows do.
  void Build(const QList<CrossToolbarItemRef>& items, qint64 mode = 1, qint64 size = 1,
             bool customizable = false) {
    // The first argument stands for a framework toolbar, and null means there is none.
    window.toolbar->CreateToolbar(nullptr, "CF:Test", customizable, false, mode, size, true, items);
  }
  // The fixture's list collects the descriptions sent with Action, so a test can check which one
  // arrived as well as how many.
  void RecordActions() {
    QObject::connect(window.toolbar, &CrossToolbarTQR::Action, window.toolbar,
                     [this](const CrossToolbarItemRef& item) { actions << item; });
  }
  // Closed windows delete themselves; TearDown deletes the rest.
  ToolbarWindow& window = *new ToolbarWindow;
  QList<CrossToolbarItemRef> actions;
};

// The 2x image gets the resolution at which it measures 32 points: 72 * height / 32. A height of
// 64 gives 144; 33 gives 74.25 and 50 gives 112.5, of which the expected values keep 74 and 112.
// The 1x image stays at 72.
TEST(CrossToolbarItemTest, TheEightArgumentConstructorDeclaresTallIconsAs32Points) {
  struct Row {
    int height2x;
    double dpi;
  };
  for (const Row& row : {Row{32, 72}, Row{33, 74}, Row{48, 108}, Row{50, 112}, Row{64, 144}}) {
    // The constructor writes to the picture it is given, and the item shares it, so the result can
    // be read from this reference.
    const PictureTQRRef icon = Picture(row.height2x / 2, row.height2x);
    const CrossToolbarItemTQR item("btn", "Caption", QVariant(), icon, nullptr,
                                   ToolbarItemStyle::kButton, true, false);
    EXPECT_EQ(ExtensionGraphics::HorizontalResolutionTQR(*icon->Pic2x), row.dpi) << row.height2x;
    EXPECT_EQ(ExtensionGraphics::VerticalResolutionTQR(*icon->Pic2x), row.dpi) << row.height2x;
    EXPECT_EQ(ExtensionGraphics::HorizontalResolutionTQR(*icon->Pic), 72) << row.height2x;
    EXPECT_TRUE(item.IconIsTemplate);
    EXPECT_FALSE(item.Highlighted);
  }
  // The seven-argument one leaves the picture alone.
  const PictureTQRRef icon = Picture(32, 64);
  // A temporary is enough, as the point is what its construction does to the shared picture.
  CrossToolbarItemTQR("btn", "C", QVariant(), icon, ToolbarItemStyle::kButton, true, false);
  EXPECT_EQ(ExtensionGraphics::HorizontalResolutionTQR(*icon->Pic2x), 72);
}

TEST(CrossToolbarItemTest, SpacesAndEmptyItemsKeepTheirValuesAndAnIconWithoutItsTwoXFails) {
  const CrossToolbarItemRef space = FlexibleSpace();
  EXPECT_EQ(space->Style, ToolbarItemStyle::kFlexibleSpace);
  EXPECT_TRUE(space->Enabled);
  EXPECT_TRUE(space->IconIsTemplate);
  EXPECT_EQ(space->Icon, nullptr);
  // Built without arguments, an item is disabled and not a template, the opposite of what the full
  // constructor gives the space above.
  const CrossToolbarItemTQR empty;
  EXPECT_FALSE(empty.Enabled);
  EXPECT_FALSE(empty.IconIsTemplate);
  auto broken = std::make_shared<PictureTQR>(QImage(), QImage());
  // The picture itself exists but both its images are null, so the constructor fails at the 2x
  // image it needs for the resolution.
  EXPECT_THROW(CrossToolbarItemTQR("b", "B", QVariant(), broken, nullptr, 0, true, false),
               NilObjectException);
}

// Styles 1 and 5 both end up as the native space identifier, so the identifiers "space" and
// "third" do not appear. Only the items of style 2 are selectable.
TEST_F(CrossToolbarTest, TheNativeToolbarAnswersItsQuestionsFromItsItems) {
  Build({Button("first"), FlexibleSpace(), Button("toggle", 2), FlexibleSpace(), Button("drop", 3),
         Button("space", 1), Button("second", 2), Button("third", 5)});
  const NSToolbarRef& native = window.toolbar->xMacToolbar;
  ASSERT_TRUE(native);
  const QStringList expected{
      "first", NSToolbarFlexibleSpaceItemIdentifier, "toggle", NSToolbarFlexibleSpaceItemIdentifier,
      "drop",  NSToolbarSpaceItemIdentifier,         "second", NSToolbarSpaceItemIdentifier};
  EXPECT_EQ(native->toolbarAllowedItemIdentifiers(), expected);
  EXPECT_EQ(native->toolbarDefaultItemIdentifiers(), expected);
  EXPECT_EQ(native->toolbarSelectableItemIdentifiers(), QStringList({"toggle", "second"}));
  // Two flexible spaces share this identifier; the lookup gives the first one, at index 1.
  EXPECT_EQ(native->itemForItemIdentifier(NSToolbarFlexibleSpaceItemIdentifier, true),
            native->xItems[1]);
  EXPECT_EQ(native->itemForItemIdentifier("nothing", false), nullptr);
  // A space cannot be pressed, so it has no receiver, while a button reports to the facade.
  EXPECT_EQ(native->xItems[1]->ButtonInterface, nullptr);
  EXPECT_EQ(native->xItems[0]->ButtonInterface, window.toolbar);
  EXPECT_FALSE(native->xItems[0]->Autovalidates());
}

TEST_F(CrossToolbarTest, ItemImagesFollowTheScaleAndTheHighlight) {
  const PictureTQRRef icon = Picture(16, 32), selected = Picture(16, 32);
  CrossToolbarItemRef plain = Button("plain", 0, icon);
  CrossToolbarItemRef bare = Button("bare");
  CrossToolbarItemRef highlighted = Button("lit", 0, icon);
  highlighted->Highlighted = true;  // but no selected icon
  Build({plain, bare, highlighted});
  const NSToolbarRef& native = window.toolbar->xMacToolbar;
  // The 1x pictures expected below depend on this scale.
  ASSERT_EQ(window.toolbar->Scaling, 1);
  EXPECT_EQ(native->xItems[0]->Image()->Picture, icon->Pic);
  EXPECT_TRUE(native->xItems[0]->Image()->Template);
  EXPECT_TRUE(native->xItems[0]->IconIsTemplate);
  EXPECT_EQ(native->xItems[1]->Image(), nullptr);
  EXPECT_FALSE(native->xItems[1]->IconIsTemplate);
  // A highlight without a selected icon falls back to the normal icon.
  EXPECT_EQ(native->xItems[2]->Image()->Picture, icon->Pic);

  CrossToolbarItemTQR item("x", "X", QVariant(), icon, selected, 0, true, false);
  // A scale of 1 takes the 1x image and 1.5 already takes the 2x one. A highlight switches to the
  // selected icon and makes the image a plain picture instead of a template. Without an icon there
  // is no image at all.
  EXPECT_EQ(NSToolbarTQR::CreateImageTQR(1.0, item)->Picture, icon->Pic);
  EXPECT_EQ(NSToolbarTQR::CreateImageTQR(1.5, item)->Picture, icon->Pic2x);
  item.Highlighted = true;
  EXPECT_EQ(NSToolbarTQR::CreateImageTQR(2.0, item)->Picture, selected->Pic2x);
  EXPECT_FALSE(NSToolbarTQR::CreateImageTQR(2.0, item)->Template);
  EXPECT_EQ(NSToolbarTQR::CreateImageTQR(1.0, CrossToolbarItemTQR()), nullptr);

  // A window scale of 2 takes the 2x picture.
  ToolbarWindow dense;
  NSToolbarTQR toolbar("t");
  // Set before the item is added, because the image checked below is the one chosen while adding.
  dense.toolbar->Scaling = 2;
  toolbar.AddItemTQR(dense.toolbar, plain);
  EXPECT_EQ(toolbar.xItems[0]->Image()->Picture, icon->Pic2x);
}

// The facade collects the items of both CreateToolbar calls, 3 + 2 = 5, while the native toolbar
// holds those of the second call. The identifier "a" is thus described twice, at 0 and at 3, and a
// press must report the later description.
TEST_F(CrossToolbarTest, APressReachesTheWindowWithTheLastDescriptionOfItsIdentifier) {
  RecordActions();
  Build({Button("a"), FlexibleSpace(), Button("b")});
  window.toolbar->CreateToolbar(nullptr, "CF:Test", false, false, 1, 1, true,
                                {Button("a"), Button("c")});
  ASSERT_EQ(window.toolbar->xItems.size(), 5);
  EXPECT_EQ(window.NativeToolbar(), window.toolbar->xMacToolbar);
  window.toolbar->xMacToolbar->xItems[0]->ShownAction()->trigger();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0], window.toolbar->xItems[3]);
  // An unknown identifier is dropped without a signal, so the count below is 2 and not 3.
  window.toolbar->ButtonPressed("nothing");
  window.toolbar->xMacToolbar->xItems[1]->Action();  // the second call's "c"
  EXPECT_EQ(actions.size(), 2);
}

TEST_F(CrossToolbarTest, ADropDownAsksForItsMenuAndReportsOnlyAChoice) {
  RecordActions();
  Build({Button("menu", ToolbarItemStyle::kDropDown)});
  QAction* chosen = nullptr;
  // The receiver fills the menu it is handed through the pointer. This runs on each press, so
  // chosen refers to the entry of the latest menu.
  QObject::connect(
      window.toolbar, &CrossToolbarTQR::CreateMenuForItem, window.toolbar,
      [&](const CrossToolbarItemRef&, QMenu** menu) { chosen = (*menu)->addAction("Entry"); });
  QList<QAction*> selected;
  QObject::connect(window.toolbar, &CrossToolbarTQR::MenuItemSelectedEvent, window.toolbar,
                   [&](const CrossToolbarItemRef&, QAction* entry) { selected << entry; });
  // A reference to the shared function that shows the menu. Replacing it lets the test choose
  // without a real popup waiting for the user, and it has to be restored for later tests.
  auto& popup = CrossToolbarTQR::PopupMenu();
  const auto saved = popup;
  // Null stands for a menu closed without a choice, which must not be reported.
  popup = [](QMenu*) -> QAction* { return nullptr; };
  window.toolbar->ButtonPressed("menu");
  EXPECT_TRUE(selected.isEmpty());
  // Captures by reference, since chosen is set again while the menu is being filled, just before
  // this runs.
  popup = [&](QMenu*) { return chosen; };
  window.toolbar->ButtonPressed("menu");
  popup = saved;
  EXPECT_EQ(selected, QList<QAction*>({chosen}));
  EXPECT_TRUE(actions.isEmpty());
  // Without a framework toolbar reference nothing comes of a framework choice.
  QAction entry("menu");
  // The object name carries the identifier, so the missing framework toolbar is what stops the
  // choice, not an unknown item.
  entry.setObjectName("menu");
  window.toolbar->MenuItemSelected(&entry, chosen);
  EXPECT_EQ(selected.size(), 1);
}

// The same checks run before a toolbar is built and after the window has closed, so closing has to
// bring the facade back to its empty state.
TEST_F(CrossToolbarTest, WithoutANativeToolbarReadsGiveNothingAndWritesDoNothing) {
  CrossToolbarTQR* toolbar = window.toolbar;
  const auto expectEmpty = [&] {
    toolbar->SetVisible(true);
    toolbar->SetViewMode(2);
    toolbar->SetViewSize(2);
    toolbar->ShowCustomizationSheet();
    toolbar->SetButtonPushed("a", true);
    EXPECT_FALSE(toolbar->Visible());
    EXPECT_FALSE(toolbar->IsCustomizable());
    EXPECT_EQ(toolbar->ViewMode(), 0);
    EXPECT_EQ(toolbar->ViewSize(), 0);
    EXPECT_FALSE(toolbar->GetButtonPushed("a"));
    EXPECT_EQ(toolbar->GetButtonCaption("a"), "");
    EXPECT_EQ(toolbar->GetToolbarItemMac("a"), nullptr);
    EXPECT_EQ(toolbar->GetToolbarItemCross("a"), nullptr);
  };
  expectEmpty();
  Build({Button("a")}, 3, 2, true);
  EXPECT_TRUE(toolbar->Visible());
  EXPECT_TRUE(toolbar->IsCustomizable());
  // Mode 3 shows text only, and size 2 gives icons of 24 by 24.
  EXPECT_EQ(toolbar->xMacToolbar->Widget()->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_EQ(toolbar->xMacToolbar->Widget()->iconSize(), QSize(24, 24));
  toolbar->SetViewMode(17);  // handed on unchecked
  EXPECT_EQ(toolbar->ViewMode(), 17);
  // Closing the window takes the toolbar down.
  QSignalSpy closing(toolbar, &CrossToolbarTQR::Closing);
  window.Show(QString(), true);
  // Closing takes the native toolbar away at once, but the window's own deletion waits, so the
  // facade can still be questioned below.
  window.close();
  EXPECT_EQ(closing.count(), 1);
  EXPECT_EQ(window.NativeToolbar(), nullptr);
  EXPECT_TRUE(toolbar->xItems.isEmpty());
  expectEmpty();
}

// Showing the window a second time must not repeat the events. Nothing here answers the request
// for details with CreateToolbar, so no native toolbar comes into being.
TEST_F(CrossToolbarTest, TheFacadeOpensWithItsWindowOnceAndBuildsNothingItself) {
  QStringList events;
  QObject::connect(window.toolbar, &CrossToolbarTQR::Opening, [&] { events << "Opening"; });
  QObject::connect(window.toolbar, &CrossToolbarTQR::RequestToolbarDetails,
                   [&] { events << "RequestToolbarDetails"; });
  window.Show(QString(), true);
  window.hide();
  window.show();
  EXPECT_EQ(events, QStringList({"Opening", "RequestToolbarDetails"}));
  EXPECT_EQ(window.toolbar->xMacToolbar, nullptr);
}

TEST_F(CrossToolbarTest, AFrameworkToolbarHandedInIsClosedEvenWithoutItems) {
  auto* framework = new OmToolbarTQR(&window);
  // An empty item list still builds a native toolbar and sets the window's toolbar properties; the
  // framework toolbar is closed in its favour.
  window.toolbar->CreateToolbar(framework, "CF:WindowDebugLog", false, false, 1, 1, true, {});
  EXPECT_TRUE(framework->IsClosed());
  ASSERT_TRUE(window.toolbar->xMacToolbar);
  EXPECT_TRUE(window.toolbar->xMacToolbar->xItems.isEmpty());
  EXPECT_TRUE(window.ShowsToolbarButton);
  EXPECT_EQ(window.ToolbarStyle, 2);
}

TEST_F(CrossToolbarTest, ItemStateOperationsActOnEveryItemOfAnIdentifier) {
  const PictureTQRRef icon = Picture(16, 32);
  Build({Button("twin", 0, icon), Button("twin", 0, icon), Button("pane", 2), Button("other", 2)});
  CrossToolbarTQR* toolbar = window.toolbar;
  // Keeps the item references by position, as "twin" names two items and a lookup by identifier
  // gives the first.
  const QList<NSToolbarItemRef> items = toolbar->xMacToolbar->xItems;

  toolbar->SetButtonCaption("twin", "Renamed");
  EXPECT_EQ(items[0]->Label(), "Renamed");
  EXPECT_EQ(items[1]->PaletteLabel(), "Renamed");
  // The two captions now differ, which shows that reading takes the first item's.
  items[1]->SetLabel("Second");
  EXPECT_EQ(toolbar->GetButtonCaption("twin"), "Renamed");

  toolbar->SetButtonEnabled("twin", false);
  EXPECT_FALSE(items[0]->Enabled());
  EXPECT_FALSE(items[1]->Enabled());
  EXPECT_FALSE(items[0]->ShownAction()->isEnabled());

  toolbar->SetButtonPushed("pane", true);
  EXPECT_TRUE(items[2]->ShownAction()->isChecked());
  // Unpushing acts only on the item that is selected now, so "pane" keeps its selection.
  toolbar->SetButtonPushed("other", false);  // another item is selected
  EXPECT_TRUE(toolbar->GetButtonPushed("pane"));
  toolbar->SetButtonPushed("ghost", true);  // stored though no item has it
  EXPECT_TRUE(toolbar->GetButtonPushed("ghost"));
  // There is one selected identifier, so storing "ghost" releases "pane" even though no item
  // lights up instead.
  EXPECT_FALSE(items[2]->ShownAction()->isChecked());
  // This time the identifier is the selected one, and the selection becomes empty.
  toolbar->SetButtonPushed("ghost", false);
  EXPECT_EQ(toolbar->xMacToolbar->SelectedItemIdentifier(), "");
  // Clicking a toggle item selects it.
  items[3]->ShownAction()->trigger();
  EXPECT_TRUE(toolbar->GetButtonPushed("other"));

  toolbar->SetButtonIcon("twin", nullptr);
  EXPECT_EQ(items[0]->Image(), nullptr);
  toolbar->Scaling = 3;
  // The icon is chosen by the scale at the time of the call: the 1x image at 3 here, and the 2x
  // one at 2 below.
  toolbar->SetButtonIcon("twin", icon);
  EXPECT_EQ(items[1]->Image()->Picture, icon->Pic);
  EXPECT_TRUE(items[1]->Image()->Template);
  toolbar->Scaling = 2;
  toolbar->SetButtonIcon("twin", icon);
  EXPECT_EQ(items[1]->Image()->Picture, icon->Pic2x);

  toolbar->SetButtonBordred("twin", false);
  EXPECT_FALSE(items[1]->Bordered());
  // The button that the tool bar made for the action, where a missing border shows as auto-raise.
  auto* button = qobject_cast<QToolButton*>(
      toolbar->xMacToolbar->Widget()->widgetForAction(items[1]->ShownAction()));
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->autoRaise());

  // The highlight redraws the images from the descriptions.
  toolbar->SetButtonHighlighted("pane");
  // The highlight moves to one identifier, but the images of the other items are redrawn as well.
  // "twin" thereby turns from a template into a plain picture.
  EXPECT_TRUE(toolbar->GetToolbarItemCross("pane")->Highlighted);
  EXPECT_FALSE(toolbar->GetToolbarItemCross("twin")->Highlighted);
  EXPECT_EQ(items[1]->Image()->Picture, icon->Pic2x);
  EXPECT_FALSE(items[1]->Image()->Template);
  EXPECT_EQ(toolbar->GetToolbarItemMac("twin"), items[0]);
  // A highlight that redraws at least one image leaves no message.
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

// A shown item's icon is its image of the moment, a template one in the
// toolbar's text colour of the moment, however often the items are rendered.
TEST_F(CrossToolbarTest, AShownIconFollowsItsImageAndTheTextColour) {
  Build({Button("pane", 2, Picture(16, 32)), Button("other", 2)});
  CrossToolbarTQR* toolbar = window.toolbar;
  QToolBar* bar = toolbar->xMacToolbar->Widget();
  ASSERT_TRUE(bar);
  const NSToolbarItemRef item = toolbar->xMacToolbar->xItems[0];
  const auto shown = [&] {
    // Reads the middle of a 16 by 16 rendering, away from the edges, at a pixel ratio of 1 so that
    // the 1x picture counts.
    return item->ShownAction()->icon().pixmap(QSize(16, 16), 1.0).toImage().pixelColor(8, 8);
  };
  // Only sets the palette. The tests then change the selection, which makes the items render again
  // in the new colour.
  const auto textColour = [&](const QColor& colour) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::ButtonText, colour);
    bar->setPalette(palette);
  };
  textColour(QColor(10, 120, 30));
  toolbar->SetButtonPushed("other", true);
  EXPECT_EQ(shown(), QColor(10, 120, 30));
  toolbar->SetButtonPushed("pane", true);
  EXPECT_EQ(shown(), QColor(10, 120, 30));
  // The second colour must replace the first completely, so each rendering has to start from the
  // item's image and not from the icon tinted before.
  textColour(QColor(200, 40, 40));
  toolbar->SetButtonPushed("other", true);
  EXPECT_EQ(shown(), QColor(200, 40, 40));

  // A plain picture keeps its colours.
  toolbar->SetButtonHighlighted("pane");
  EXPECT_EQ(shown(), QColor(Qt::red));
  // Removing the image must also survive the next rendering: the selection change below may not
  // bring the old icon back.
  toolbar->SetButtonIcon("pane", nullptr);
  EXPECT_TRUE(item->ShownAction()->icon().isNull());
  toolbar->SetButtonPushed("pane", true);
  EXPECT_TRUE(item->ShownAction()->icon().isNull());
  // A newly set icon is a template again, so it appears in the present text colour and not in its
  // own red.
  toolbar->SetButtonIcon("pane", Picture(16, 32));
  EXPECT_EQ(shown(), QColor(200, 40, 40));
}

TEST_F(CrossToolbarTest, AHighlightThatRedrawsNothingIsLogged) {
  window.toolbar->SetButtonHighlighted("btnGeneral");  // no native toolbar: silent
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  // Now there is a native toolbar but no item to redraw, which is what gets logged.
  Build({});
  window.toolbar->SetButtonHighlighted("btnGeneral");
  EXPECT_EQ(GlobalMethods::DebugLog(),
            QStringList({"Failed to SetButtonPushed with name: btnGeneral"}));
}

// Each ampersand is doubled so that it is shown and not taken as a mnemonic, even where the
// caption already has two: "A && B" becomes "A &&&& B". Style 1 turns into button style 5, and the
// others pass unchanged. Pressed counts for style 2 alone, so "Save & Close" and "Plain" stay
// unchecked.
TEST(OmToolbarTest, ButtonsAreMadeFromTheDescriptions) {
  OmToolbarTQR toolbar;
  struct Row {
    QString caption;
    qint64 style;
    bool pressed;
    QString shown;
    qint64 buttonStyle;
    bool checked;
  };
  const Row rows[] = {
      {"Save & Close", 1, true, "Save && Close", 5, false},
      {"A && B", 2, true, "A &&&& B", 2, true},
      {"Plain", 0, true, "Plain", 0, false},
      {"Menu", 3, false, "Menu", 3, false},
      {"Flex", 6, false, "Flex", 6, false},
  };
  for (const Row& row : rows)
    toolbar.AddItemTQR(nullptr, std::make_shared<CrossToolbarItemTQR>(
                                    row.caption, row.caption, QVariant(7), nullptr, nullptr,
                                    row.style, true, row.pressed));
  // Stops the test here on a wrong count, as the loop below indexes five buttons.
  ASSERT_EQ(toolbar.Buttons().size(), 5);
  for (int i = 0; i < 5; ++i) {
    OmToolbarButton* button = toolbar.Buttons()[i];
    EXPECT_EQ(button->Caption, rows[i].shown) << i;
    EXPECT_EQ(button->ButtonStyle, rows[i].buttonStyle) << i;
    EXPECT_EQ(button->isChecked(), rows[i].checked) << i;
    EXPECT_EQ(button->Tag, QVariant(7));
  }
  const PictureTQRRef icon = Picture(16, 32);
  CrossToolbarItemTQR item("x", "X", QVariant(), icon, nullptr, 0, true, false);
  // Gives the picture's own image, where the native toolbar wraps it in an image object. The limit
  // is the same: 1.5 already takes the 2x one.
  EXPECT_EQ(OmToolbarTQR::CreateImageTQR(1.5, item), icon->Pic2x);
  EXPECT_EQ(OmToolbarTQR::CreateImageTQR(1.0, item), icon->Pic);
}

// Stands in for a facade: it keeps the identifiers of presses in order but only counts menu
// choices.
class RecordingInterface : public ButtonInterfaceTQR {
 public:
  void ButtonPressed(const QString& identifier) override { pressed << identifier; }
  void MenuItemSelected(QAction*, QAction*) override { ++menus; }
  QStringList pressed;
  int menus = 0;
};

TEST(OmToolbarTest, PressesReachTheInterfaceUntilTheToolbarIsClosed) {
  auto* toolbar = new OmToolbarTQR;
  RecordingInterface receiver;
  // The receiver is a local object held by pointer, so the toolbar may not call it once the test
  // has ended.
  toolbar->ButtonInterface = &receiver;
  toolbar->AddItemTQR(nullptr, std::make_shared<CrossToolbarItemTQR>(
                                   "", "Nameless", QVariant(), nullptr, nullptr, 0, true, false));
  // The identifier is reported, not the caption: an empty one arrives as an empty string and is
  // still a press.
  toolbar->Buttons()[0]->trigger();
  toolbar->MenuItemSelected(toolbar->Buttons()[0], nullptr);
  EXPECT_EQ(receiver.pressed, QStringList({""}));
  EXPECT_EQ(receiver.menus, 1);
  toolbar->Close();
  // The button still exists right after Close, but its press no longer reaches the receiver.
  toolbar->Pressed(toolbar->Buttons()[0]);
  EXPECT_EQ(receiver.pressed.size(), 1);
  // No event loop runs here, so the toolbar's scheduled deletion is carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Adds a menu bar and a shown window, so that menu commands and the upkeep of the items meet a
// real front window.
class ToolbarMenuTest : public CrossToolbarTest {
 protected:
  void SetUp() override {
    CrossToolbarTest::SetUp();
    SetApplicationMenuBar(&bar);
    window.Show(QString(), true);
  }
  // The windows go first, while the menu bar is still in place. The global pointer is then cleared
  // before the bar, a member, is destroyed.
  void TearDown() override {
    CrossToolbarTest::TearDown();
    SetApplicationMenuBar(nullptr);
  }
  // The order matters: the bar prepares its items first, then the window sets them from its
  // toolbar. The other way round, the preparation could undo what the window set.
  void Upkeep() {
    bar.Prepare();
    window.Event_MenuBarSelected();
  }
  MenuBarMain bar;
};

TEST_F(ToolbarMenuTest, TheUpkeepFollowsTheFrontWindowsToolbar) {
  Upkeep();  // a facade without a native toolbar reads mode 0, size 0
  EXPECT_EQ(ViewHideShowToolbar()->Text(), "Show Toolbar");
  EXPECT_TRUE(ToolbarViewIconsText()->isChecked());
  EXPECT_FALSE(ToolbarViewSmall()->isChecked());
  EXPECT_FALSE(ViewCustomizeToolbar()->Enabled());
  EXPECT_TRUE(window.HandleMenuItem("ToolbarViewSmall"));  // still handled

  // Mode 2 is icons only and size 2 is small, which the check marks below have to reflect.
  Build({Button("a")}, 2, 2);
  Upkeep();
  EXPECT_EQ(ViewHideShowToolbar()->Text(), "Hide Toolbar");
  for (auto* item : {ViewHideShowToolbar(), ViewToolbarView(), ToolbarViewIcons(),
                     ToolbarViewText(), ToolbarViewIconsText(), ToolbarViewSmall()})
    EXPECT_TRUE(item->Enabled()) << item->Name().toStdString();
  EXPECT_FALSE(ViewCustomizeToolbar()->Enabled());
  EXPECT_TRUE(ToolbarViewIcons()->isChecked());
  EXPECT_FALSE(ToolbarViewIconsText()->isChecked());
  EXPECT_TRUE(ToolbarViewSmall()->isChecked());

  // Holds the accessor itself and not the item, so the item is looked up when its check mark is
  // read.
  struct Command {
    const char* item;
    qint64 mode;
    qint64 size;
    DesktopMenuItemTQR* (*checked)();
  };
  // Each round picks a view mode and then toggles the small size once. Starting from size 2, the
  // sizes run 1, 2, 1, while the mode must not be disturbed by the toggle.
  for (const Command& c : {Command{"ToolbarViewText", 3, 1, &ToolbarViewText},
                           Command{"ToolbarViewIconsText", 1, 2, &ToolbarViewIconsText},
                           Command{"ToolbarViewIcons", 2, 1, &ToolbarViewIcons}}) {
    EXPECT_TRUE(window.HandleMenuItem(c.item));
    EXPECT_TRUE(window.HandleMenuItem("ToolbarViewSmall"));
    EXPECT_EQ(window.toolbar->ViewMode(), c.mode) << c.item;
    EXPECT_EQ(window.toolbar->ViewSize(), c.size) << c.item;
    Upkeep();
    EXPECT_TRUE(c.checked()->isChecked()) << c.item;
    EXPECT_EQ(ToolbarViewSmall()->isChecked(), c.size == 2) << c.item;
  }
  EXPECT_TRUE(window.HandleMenuItem("ViewHideShowToolbar"));
  EXPECT_FALSE(window.toolbar->Visible());
  EXPECT_FALSE(window.toolbar->xMacToolbar->Widget()->isVisible());
  Upkeep();
  EXPECT_EQ(ViewHideShowToolbar()->Text(), "Show Toolbar");
  // The command runs the customization although the toolbar is not customizable; that property
  // only decides whether the menu item is enabled.
  EXPECT_TRUE(window.HandleMenuItem("ViewCustomizeToolbar"));
  EXPECT_EQ(window.toolbar->xMacToolbar->CustomizationRuns(), 1);
}

TEST_F(ToolbarMenuTest, OnlyTheFirstFacadeCountsAndACustomizableOneEnablesCustomize) {
  auto* second = new CrossToolbarTQR(&window);
  Build({Button("a")}, 1, 1, true);
  // Differs from the first in mode, size and customizing, so the checks below would fail if the
  // menu followed this facade.
  second->CreateToolbar(nullptr, "other", false, false, 3, 2, false, {});
  EXPECT_EQ(window.GetToolbarTQR(), window.toolbar);
  Upkeep();
  EXPECT_TRUE(ViewCustomizeToolbar()->Enabled());
  EXPECT_TRUE(ToolbarViewIconsText()->isChecked());
}

}  // namespace
