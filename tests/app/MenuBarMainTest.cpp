/*
 * Exercises the application's menu bar: its tree of items, how a preparation switches items on and
 * off, and who gets to handle a chosen item. Recording levels for a control, a window and the
 * application write their turns into one shared trace, which the tests compare as an ordered list.
 * A preparation reaches the focused control, then the active window, then the application; a
 * choice takes the same path until one of them answers true. Levels and accessors find the bar
 * through a global registration, so a fixture registers it first and withdraws it at the end. The
 * last fixture registers a builder instead, and the bar is made on first use.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string_view>

#include "app/MenuBarMain.h"
#include "app/MenuHandlerLevel.h"
#include "app/MenuItemAccessors.h"
#include "base/RuntimeException.h"
#include "foundation/QtPrinters.h"

namespace {

// Shared by the levels and items of a test, which makes the order between them visible. The
// fixture clears it before each test, and a test clears it again where earlier turns would get in
// the way.
QStringList gTrace;

// A level of menu handling that records its turn and switches on, and
// handles, the items it is given.
class RecordingLevel : public MenuHandlerLevel {
 public:
  RecordingLevel(QString name, QStringList enables, QStringList handles)
      : mName(std::move(name)), mEnables(std::move(enables)), mHandles(std::move(handles)) {}
  void Event_MenuBarSelected() override {
    gTrace << mName + " prepares";
    // The item is looked up in the registered bar and used unchecked, so the bar must be
    // registered and the name must exist in it.
    for (const QString& item : mEnables) ApplicationMenuBar().FindItem(item)->Enable();
  }
  // The question is recorded before it is answered, so a level that declines shows in the trace as
  // well. The answer decides whether the next level is asked.
  bool HandleMenuItem(const QString& itemName) override {
    gTrace << mName + " asked for " + itemName;
    return mHandles.contains(itemName);
  }

 private:
  QString mName;
  QStringList mEnables;
  QStringList mHandles;
};

// A widget and a level in one object, so that the bar can reach the level by way of the active
// window.
class LevelWindow : public QWidget, public RecordingLevel {
 public:
  LevelWindow(QStringList enables, QStringList handles)
      : RecordingLevel("window", std::move(enables), std::move(handles)) {}
};

class LevelField : public QWidget, public RecordingLevel {
 public:
  LevelField(QWidget* parent, QStringList enables, QStringList handles)
      : QWidget(parent), RecordingLevel("control", std::move(enables), std::move(handles)) {
    // A plain QWidget takes no focus from Tab or a click; this makes the field act like a control
    // that does.
    setFocusPolicy(Qt::StrongFocus);
  }
};

// An item that takes part by itself: it switches itself on in a preparation and can keep a choice
// from going further.
class SelfEnablingItem : public DesktopMenuItemTQR {
 public:
  bool handles = false;
  int turns = 0;
  bool MenuItemSelected() override {
    gTrace << "item chosen";
    return handles;
  }

 protected:
  void MenuBarSelected() override {
    // Counted so that a test can tell one turn in a preparation from none or several.
    ++turns;
    Enable();
  }
};

class MenuBarMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTrace.clear();
    SetApplicationMenuBar(&bar);
  }
  // The registration is a plain pointer to a member of the fixture, so it is withdrawn before the
  // fixture and its bar are destroyed.
  void TearDown() override { SetApplicationMenuBar(nullptr); }

  QStringList NamesIn(const QString& menu) {
    QStringList names;
    // Gives the direct entries in menu order, separators included; entries of submenus are left
    // out.
    for (MenuItemTQR* item : bar.FindItem(menu)->Children()) names << item->Name();
    return names;
  }

  MenuBarMain bar;
};

TEST_F(MenuBarMainTest, ItemsCarryTheirCaptionShortcutClassAndPlaceInTheTree) {
  struct Row {
    const char* name;
    const char* parent;
    const char* caption;
    QKeySequence keys;
    const char* className;
    bool autoEnabled;
  };
  // Captions are expected as Text() returns them, with the markers still in place: "Cu&t" keeps
  // its access key mark and "^0 Help" its placeholder. The comma, bar and question mark are given
  // as key codes, so the expected keys do not depend on how QKeySequence reads text, where a comma
  // also separates chords. The bar and the question mark are named as the characters themselves,
  // without Shift.
  const Row rows[] = {
      {"FileClose", "FileMenu", "Close", QKeySequence("Ctrl+W"), "DesktopMenuItemTQR", false},
      {"FindPrevious", "EditFindSubMenu", "Previous", QKeySequence("Ctrl+Shift+G"),
       "DesktopMenuItemTQR", false},
      {"EditPreferences", "EditMenu", "Settings\u2026",
       QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)),
       "DesktopPreferencesMenuItemTQR", false},
      {"ViewHideShowToolbar", "ViewMenu", "Show Toolbar",
       QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Bar)), "DesktopMenuItemTQR",
       false},
      {"HelpHelp", "HelpMenu", "^0 Help",
       QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Question)), "DesktopMenuItemTQR",
       false},
      {"ToolbarViewIconsText", "ViewToolbarView", "Icons && Text", QKeySequence(),
       "DesktopMenuItemTQR", false},
      {"EditCut", "EditMenu", "Cu&t", QKeySequence("Ctrl+X"), "DesktopMenuItemTQR", true},
      {"HelpTesmer", "HelpMenu", "Tesmer Apps", QKeySequence(), "DesktopApplicationMenuItemTQR",
       true},
      {"HelpCheckforUpdates", "HelpMenu", "Check for Updates", QKeySequence(),
       "DesktopApplicationMenuItemTQR", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MenuItemTQR* item = bar.FindItem(row.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text(), QString::fromUtf8(row.caption));
    EXPECT_EQ(item->shortcut(), row.keys);
    EXPECT_STREQ(item->metaObject()->className(), row.className);
    EXPECT_EQ(item->AutoEnabled(), row.autoEnabled);
    // Asking the parent for the child and getting the same object proves the place in the tree,
    // which finding the name in the bar alone would not.
    EXPECT_EQ(bar.FindItem(row.parent)->Child(row.name), item);
  }
}

TEST_F(MenuBarMainTest, MenusKeepTheirOrderAndSeparatorsStayInert) {
  QStringList top;
  for (MenuItemTQR* menu : bar.Menus()) top << menu->Name();
  EXPECT_EQ(top, QStringList({"FileMenu", "EditMenu", "ViewMenu", "WindowMenu", "HelpMenu"}));
  EXPECT_EQ(NamesIn("HelpMenu"),
            QStringList({"HelpHelp", "HelpReportaBug", "HelpDebugLog", "HelpDividerSection1",
                         "HelpReleaseNotes", "HelpDividerSection2", "HelpAbout",
                         "HelpTesmerDivider", "HelpTesmer", "HelpDividerSection3",
                         "HelpCheckforUpdates", "HelpDividerSection4"}));
  // The Window menu ends with a separator, ready for the window entries.
  EXPECT_EQ(NamesIn("WindowMenu").last(), "UntitledSeparator1");
  EXPECT_TRUE(bar.FindItem("UntitledSeparator1")->isSeparator());
  EXPECT_FALSE(bar.FindItem("HelpTesmer")->isSeparator());
  // "&&" shows one ampersand; a single "&" only marks the access key.
  EXPECT_EQ(bar.FindItem("ToolbarViewIconsText")->iconText(), "Icons & Text");
  EXPECT_EQ(bar.FindItem("EditCut")->iconText(), "Cut");
}

// What the style draws for an item of a window's menu.
class DrawnMenu : public QMenu {
 public:
  // QMenu keeps initStyleOption protected, so a subclass is needed to see what the style would be
  // given.
  QStyleOptionMenuItem Drawn(QAction* action) {
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option;
  }
};

TEST_F(MenuBarMainTest, SeparatorsDrawTheirLineWithoutText) {
  DrawnMenu menu;
  int separators = 0;
  // A std::function, because the lambda has to call itself to reach separators inside submenus.
  std::function<void(MenuItemTQR*)> visit = [&](MenuItemTQR* parent) {
    for (MenuItemTQR* item : parent->Children()) {
      visit(item);
      if (item->Text() != "-") continue;
      ++separators;
      SCOPED_TRACE(item->Name().toStdString());
      const QStyleOptionMenuItem drawn = menu.Drawn(item);
      EXPECT_EQ(drawn.menuItemType, QStyleOptionMenuItem::Separator);
      // Some styles draw a separator's text as a section heading, so the "-" must not reach the
      // option.
      EXPECT_EQ(drawn.text, QString());
    }
  };
  for (MenuItemTQR* top : bar.Menus()) visit(top);
  // Without this the test would pass even if the walk met no separator.
  EXPECT_GT(separators, 0);
}

TEST(MenuShortcutTest, CommandIsControlAndBadTextsAreRefused) {
  EXPECT_EQ(MenuShortcut::FromText("Cmd+Shift+G"), QKeySequence("Ctrl+Shift+G"));
  EXPECT_EQ(MenuShortcut::FromText("cmd+w"), QKeySequence("Ctrl+W"));
  EXPECT_TRUE(MenuShortcut::FromText("").isEmpty());
  // In turn: a modifier other than Cmd or Shift, no key after the plus, a function key, and a plus
  // sign as the key. Each must be refused with an exception, while the empty text above simply
  // means no shortcut.
  for (const char* bad : {"Alt+K", "Cmd+", "Cmd+F12", "Cmd++"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(MenuShortcut::FromText(bad), InvalidArgumentException);
  }
}

TEST(MenuItemRuleTest, AnItemSwitchesItselfOffOnlyWhenItsFlagIsOffAndWritesOnlyChanges) {
  struct Case {
    bool autoEnabled;
    bool enabledBefore;
    bool enabledAfter;
    int writes;
  };
  // Only an item that is on while its flag is off gets written, once. The last row shows that the
  // flag merely spares an item from being switched off: one that is already off stays off.
  const Case cases[] = {
      {false, true, false, 1},
      {false, false, false, 0},
      {true, true, true, 0},
      {true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        QString("auto %1, enabled %2").arg(c.autoEnabled).arg(c.enabledBefore).toStdString());
    DesktopMenuItemTQR item;
    item.SetAutoEnabled(c.autoEnabled);
    item.setEnabled(c.enabledBefore);
    // The spy starts after the state is set up, so that setEnabled is not counted as a write.
    QSignalSpy writes(&item, &QAction::enabledChanged);
    item.Event_MenuBarSelected();
    EXPECT_EQ(item.Enabled(), c.enabledAfter);
    EXPECT_EQ(writes.count(), c.writes);
  }
}

TEST(MenuItemRuleTest, TheSubclassHasItsTurnInEveryCaseAndEnableWritesOnlyWhenOff) {
  for (bool autoEnabled : {false, true}) {
    SelfEnablingItem item;
    item.SetAutoEnabled(autoEnabled);
    // With the flag off, the item is first switched off and its own turn then switches it on
    // again. Were the turn taken first, the item would end switched off.
    item.Event_MenuBarSelected();
    EXPECT_EQ(item.turns, 1);
    EXPECT_TRUE(item.Enabled());
    QSignalSpy writes(&item, &QAction::enabledChanged);
    item.Enable();
    EXPECT_EQ(writes.count(), 0);
  }
}

TEST_F(MenuBarMainTest, APreparationRunsItemsThenControlThenWindowThenApplication) {
  // Each level switches on an item of its own, so an item found off points to the level that had
  // no turn.
  RecordingLevel application("application", {"FileMenu"}, {});
  bar.SetApplicationLevel(&application);
  LevelWindow window({"WindowMinimize"}, {});
  LevelField field(&window, {"EditFind"}, {});
  new QVBoxLayout(&window);
  window.layout()->addWidget(&field);
  window.show();
  // Qt reports a focus widget only within the active window, so the window is activated before the
  // field is given the focus.
  QApplication::setActiveWindow(&window);
  field.setFocus();
  ASSERT_EQ(QApplication::focusWidget(), &field);

  bar.Prepare();

  EXPECT_EQ(gTrace, QStringList({"control prepares", "window prepares", "application prepares"}));
  for (const char* on : {"FileMenu", "WindowMinimize", "EditFind"})
    EXPECT_TRUE(bar.FindItem(on)->Enabled()) << on;
  // The focused control is no text control: nothing to cut.
  for (const char* off : {"EditMenu", "FileClose", "WindowZoom", "FindNext", "EditCut"})
    EXPECT_FALSE(bar.FindItem(off)->Enabled()) << off;
  field.setParent(nullptr);
}

TEST_F(MenuBarMainTest, TheEditCommandsFollowWhatTheFocusedTextControlCanDo) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* line = new QLineEdit(&window);
  auto* text = new QTextEdit(&window);
  auto* button = new QPushButton("Go", &window);
  for (QWidget* control :
       {static_cast<QWidget*>(line), static_cast<QWidget*>(text), static_cast<QWidget*>(button)})
    layout->addWidget(control);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Case {
    const char* shows;
    std::function<QWidget*()> arrange;
    QStringList on;
  };
  // The cases run in order and build on one another: the text "abc" set for the selection case is
  // still there when the field becomes read-only and then a password, and the password case has to
  // lift the read-only state first.
  const Case cases[] = {
      {"a button", [&] { return button; }, {}},
      {"an empty field",
       [&] {
         line->clear();
         return line;
       },
       {"EditPaste"}},
      {"a field with typed text",
       [&] {
         line->clear();
         QTest::keyClicks(line, "abc");
         return line;
       },
       {"EditUndo", "EditPaste", "EditSelectAll"}},
      {"a field with a selection",
       [&] {
         // setText also clears the undo history, so EditUndo is expected after typed keys but not
         // here.
         line->setText("abc");
         line->selectAll();
         return line;
       },
       {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}},
      {"a read-only field with a selection",
       [&] {
         line->setReadOnly(true);
         line->selectAll();
         return line;
       },
       {"EditCopy", "EditSelectAll"}},
      {"a password with a selection",
       [&] {
         line->setReadOnly(false);
         // A hidden password must not reach the clipboard, so Cut and Copy are off despite the
         // selection, while Clear stays on.
         line->setEchoMode(QLineEdit::Password);
         line->selectAll();
         return line;
       },
       {"EditPaste", "EditClear", "EditSelectAll"}},
      {"a read-only text without a selection",
       [&] {
         text->setPlainText("notice");
         text->setReadOnly(true);
         return text;
       },
       {"EditSelectAll"}},
  };
  const QStringList edits = {"EditUndo",  "EditCut",   "EditCopy",
                             "EditPaste", "EditClear", "EditSelectAll"};
  for (const Case& c : cases) {
    QWidget* focus = c.arrange();
    focus->setFocus();
    // The preparation looks at the focused control; if the focus had not moved, the list below
    // would describe the control of an earlier case.
    ASSERT_EQ(QApplication::focusWidget(), focus) << c.shows;
    bar.Prepare();
    QStringList on;
    for (const QString& name : edits)
      if (bar.FindItem(name)->Enabled()) on << name;
    EXPECT_EQ(on, c.on) << c.shows;
  }
}

TEST_F(MenuBarMainTest, ASubmenuIsOffWhileNoneOfItsEntriesIs) {
  RecordingLevel application("application", {"ViewMenu"}, {});
  bar.SetApplicationLevel(&application);
  bar.Prepare();
  EXPECT_FALSE(bar.FindItem("ViewToolbarView")->Enabled());
  // This level names an entry of the submenu but not the submenu itself, so ViewToolbarView can
  // only come on because of its entry.
  RecordingLevel withToolbar("application", {"ViewMenu", "ToolbarViewSmall"}, {});
  bar.SetApplicationLevel(&withToolbar);
  bar.Prepare();
  EXPECT_TRUE(bar.FindItem("ViewToolbarView")->Enabled());
}

TEST_F(MenuBarMainTest, AChoiceGoesToTheItemThenControlWindowAndApplicationUntilOneHandlesIt) {
  RecordingLevel application("application", {}, {"EditFind"});
  bar.SetApplicationLevel(&application);
  LevelWindow window({}, {"FindNext"});
  LevelField field(&window, {}, {"FindPrevious"});
  window.show();
  QApplication::setActiveWindow(&window);
  field.setFocus();

  struct Case {
    const char* item;
    QStringList trace;
  };
  // Each row is handled one level further along than the row before, and the trace must end at the
  // level that handled it. FindPrevious, for example, stops at the control and the window is never
  // asked.
  const Case cases[] = {
      {"FindPrevious", {"control asked for FindPrevious"}},
      {"FindNext", {"control asked for FindNext", "window asked for FindNext"}},
      {"EditFind",
       {"control asked for EditFind", "window asked for EditFind",
        "application asked for EditFind"}},
  };
  for (const Case& c : cases) {
    gTrace.clear();
    bar.FindItem(c.item)->trigger();
    EXPECT_EQ(gTrace, c.trace) << c.item;
  }

  auto* own = new SelfEnablingItem();
  own->SetName("OwnEntry");
  // The item now handles its own choice, so "item chosen" must be the whole trace, with no level
  // asked afterwards.
  own->handles = true;
  bar.FindItem("HelpTesmer")->Append(own);
  gTrace.clear();
  own->trigger();
  EXPECT_EQ(gTrace, QStringList({"item chosen"}));
}

TEST_F(MenuBarMainTest, AShortcutWorksWithoutOpeningAMenuOnceItsWindowSwitchesItOn) {
  // The application switches the menu titles on, as it does in every pass.
  RecordingLevel application("application", {"FileMenu"}, {});
  bar.SetApplicationLevel(&application);
  for (bool windowEnables : {true, false}) {
    SCOPED_TRACE(windowEnables ? "window switches Close on" : "nobody switches Close on");
    gTrace.clear();
    // Both windows would handle FileClose if asked, so the two passes differ only in whether the
    // item gets switched on.
    LevelWindow window(windowEnables ? QStringList{"FileClose"} : QStringList{}, {"FileClose"});
    bar.InstallIn(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // A window's shortcuts answer only while it is active, so the key must not be sent earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A menu opened and closed before leaves Close switched off.
    bar.FindItem("FileClose")->setEnabled(false);

    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);

    EXPECT_EQ(gTrace.contains("window asked for FileClose"), windowEnables);
    // The shortcut itself sets off one preparation, also when the item then stays off and the
    // choice goes nowhere.
    EXPECT_EQ(gTrace.count("window prepares"), 1) << gTrace.join(";").toStdString();
  }
}

// Alt and a menu's underlined letter open that menu in every window's bar.
// Its opening prepares the menu bar, which switches the menu titles off and
// on again, and a window may switch a title on that another leaves off: the
// menu stays open either way.
TEST_F(MenuBarMainTest, AltAndAMenusUnderlinedLetterOpenItInEveryWindow) {
  // ViewMenu is left out on purpose: only the second window switches it on, so its state has to
  // change with the active window.
  RecordingLevel application("application", {"FileMenu", "EditMenu", "WindowMenu", "HelpMenu"}, {});
  bar.SetApplicationLevel(&application);
  LevelWindow plain({}, {}), withView({"ViewMenu"}, {});
  for (LevelWindow* window : {&plain, &withView}) {
    bar.InstallIn(window);
    window->show();
  }
  const std::pair<Qt::Key, const char*> kMenus[] = {{Qt::Key_F, "FileMenu"},
                                                    {Qt::Key_E, "EditMenu"},
                                                    {Qt::Key_V, "ViewMenu"},
                                                    {Qt::Key_W, "WindowMenu"},
                                                    {Qt::Key_H, "HelpMenu"}};
  // The first window comes back at the end to show that the ViewMenu switched on for the second
  // does not stay on.
  for (LevelWindow* window : {&plain, &withView, &plain}) {
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    for (const auto& [key, name] : kMenus) {
      SCOPED_TRACE(name);
      // A menu the window switched off stays shut.
      if (window == &plain && std::string_view(name) == "ViewMenu") continue;
      gTrace.clear();
      QTest::keyClick(window, key, Qt::AltModifier);
      QMenu* menu = bar.FindItem(name)->SubMenu();
      EXPECT_TRUE(menu->isVisible());
      EXPECT_TRUE(gTrace.contains("application prepares"));
      // An open popup would take the next key, so the menu is closed before the next letter is
      // tried.
      menu->hide();
      // Alt is let go: later tests see no modifier held.
      QTest::keyRelease(window, Qt::Key_Alt);
    }
    EXPECT_EQ(bar.FindItem("ViewMenu")->isEnabled(), window == &withView);
  }
}

TEST_F(MenuBarMainTest, OpeningAMenuPreparesTheMenuBar) {
  RecordingLevel application("application", {}, {});
  bar.SetApplicationLevel(&application);
  // Switched on beforehand, so that finding it off afterwards proves that the preparation ran.
  bar.FindItem("FileClose")->setEnabled(true);
  // Emitting the signal gives the bar the notice of an opening without showing a popup.
  emit bar.FindItem("FileMenu")->SubMenu()->aboutToShow();
  EXPECT_EQ(gTrace, QStringList({"application prepares"}));
  EXPECT_FALSE(bar.FindItem("FileClose")->Enabled());
}

TEST_F(MenuBarMainTest, EveryWindowShowsTheSameMenus) {
  QWidget first, second;
  QMenuBar* one = bar.InstallIn(&first);
  QMenuBar* two = bar.InstallIn(&second);
  ASSERT_EQ(one->actions().size(), 5);
  // The lists hold pointers, so equality means that both bars share the same actions and not
  // merely equal captions.
  EXPECT_EQ(one->actions(), two->actions());
  // Taking an item out of a menu takes it out of every window.
  bar.FindItem("HelpMenu")->SubMenu()->removeAction(bar.FindItem("HelpCheckforUpdates"));
  // The last of the five menus is HelpMenu; it starts with 12 entries, separators included, and
  // loses one.
  EXPECT_EQ(two->actions().last()->menu()->actions().size(), 11);
}

TEST_F(MenuBarMainTest, AccessorsFindItemsTypedAndMissNoLongerPresentOnes) {
  EXPECT_EQ(FindPrevious(), bar.FindItem("FindPrevious"));
  EXPECT_EQ(EditPreferences(), bar.FindItem("EditPreferences"));
  EXPECT_EQ(HelpAbout(), bar.FindItem("HelpAbout"));

  // The accessor finds the item once before it is removed, so the checks below also show that an
  // earlier find is not given out again.
  MenuItemTQR* updates = HelpCheckforUpdates();
  bar.FindItem("HelpMenu")->SubMenu()->removeAction(updates);
  EXPECT_EQ(HelpCheckforUpdates(), nullptr);
  // Asked a second time because a miss must stay a miss on repeated calls.
  EXPECT_EQ(HelpCheckforUpdates(), nullptr);
}

TEST_F(MenuBarMainTest, AnAccessorFailsWithoutMenuBarOrOnAnItemOfAnotherClass) {
  SetApplicationMenuBar(nullptr);
  EXPECT_THROW(FileClose(), NilObjectException);
  // Registered again because HelpAbout below needs a bar; otherwise it would fail for want of one
  // and not because of the item's class.
  SetApplicationMenuBar(&bar);

  QMenu* help = bar.FindItem("HelpMenu")->SubMenu();
  help->removeAction(bar.FindItem("HelpAbout"));
  auto* impostor = new DesktopMenuItemTQR();
  // The name is right and only the class is wrong. That raises an exception, unlike a missing
  // item, for which an accessor returns null.
  impostor->SetName("HelpAbout");
  bar.FindItem("HelpMenu")->Append(impostor);
  EXPECT_THROW(HelpAbout(), TypeMismatchException);
}

// The application's bar as the application object builds it: when first
// asked for.
class ApplicationMenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builder registers the new bar itself before returning it. It refers to this fixture, so
    // it must not stay registered after the test.
    SetApplicationMenuBarBuilder([this]() -> MenuBarMain& {
      built.emplace();
      SetApplicationMenuBar(&*built);
      return *built;
    });
  }
  void TearDown() override {
    SetApplicationMenuBarBuilder({});
    SetApplicationMenuBar(nullptr);
  }
  // Empty until the builder runs, which lets a test see whether the bar has been made yet.
  std::optional<MenuBarMain> built;
};

TEST_F(ApplicationMenuBarTest, ChangesMadeBeforeTheBarIsBuiltReachItInTheirOrder) {
  ChangeApplicationMenuBar([] { HelpAbout()->SetText("About"); });
  ChangeApplicationMenuBar([] { HelpAbout()->SetText(HelpAbout()->Text() + " Lumetra"); });
  ChangeApplicationMenuBar([] { HelpMenu()->SubMenu()->removeAction(HelpCheckforUpdates()); });
  EXPECT_FALSE(built);

  // This call is the first to need the bar, so it is built here and the waiting changes are
  // applied. Their order shows in the text: "About" is set and " Lumetra" added, whereas the
  // reverse order would end with just "About".
  EXPECT_EQ(HelpAbout()->Text(), "About Lumetra");
  EXPECT_EQ(HelpCheckforUpdates(), nullptr);
  // Once built, a change is made at once.
  ChangeApplicationMenuBar([] { HelpAbout()->SetText("About"); });
  EXPECT_EQ(built->FindItem("HelpAbout")->Text(), "About");
}

// An application that ends before its bar was built leaves nothing for the
// next one's bar.
TEST_F(ApplicationMenuBarTest, ChangesStillWaitingGoWithTheApplication) {
  ChangeApplicationMenuBar([] { HelpAbout()->SetText("Stale"); });
  // Taking the builder away ends the application as far as the menu bar is concerned, and the
  // waiting change must go with it. SetUp then registers a fresh builder, whose bar shows the
  // caption it was built with.
  SetApplicationMenuBarBuilder({});
  SetUp();
  EXPECT_EQ(HelpAbout()->Text(), "About ^0");
}

}  // namespace
