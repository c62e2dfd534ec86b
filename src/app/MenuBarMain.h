#pragma once
// The main menu bar: one model of five menus (File, Edit, View, Window, Help)
// built of the maker's self-disabling items, shown in the menu bar of every
// window that asks for it. Before a menu opens and before a shortcut is
// matched, the menu bar is prepared: every item switches itself off where its
// auto-enable flag says so, then the focused control, the front window and
// the application object switch on what applies; the standard Edit commands
// follow the focused text control, and a submenu none of whose entries is on
// is off. A chosen item goes to its
// own handler, then to the focused control, the front window and the
// application object, by the item's name.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "app/DesktopMenuItemTQR.h"

class MenuHandlerLevel;
class QEvent;
class QMenuBar;
class QWidget;

class MenuBarMain : public QObject {
  Q_OBJECT

 public:
  // Builds the whole tree: Untitled0 … Untitled4.
  MenuBarMain();
  ~MenuBarMain() override;

  // The top-level menus, in order.
  QList<MenuItemTQR*> Menus() const { return mMenus; }
  void AddMenu(MenuItemTQR* menu);
  // The top-level menu of that name, or null.
  MenuItemTQR* Child(const QString& name) const;
  // Any item of the tree with that name, or null.
  MenuItemTQR* FindItem(const QString& name) const;
  // Every item of the tree, menus before their entries, in menu order.
  QList<MenuItemTQR*> AllItems() const;

  // A menu bar showing these menus, owned by parent.
  QMenuBar* CreateMenuBar(QWidget* parent);
  // Gives the window a menu bar with these menus, at the top of its layout
  // (or as the main window's menu bar). Returns it.
  QMenuBar* InstallIn(QWidget* window);
  // Gives a window that shows no menu bar the menus' keyboard commands, so
  // that their shortcuts still reach it.
  void InstallShortcutsIn(QWidget* window);

  // The application level of menu handling.
  void SetApplicationLevel(MenuHandlerLevel* level) { mApplication = level; }

  // One preparation of the menu bar.
  void Prepare();
  // Whether a preparation is under way.
  bool IsPreparing() const { return mPreparing; }
  // The user chose the item.
  void Choose(MenuItemTQR* item);

  // The bar that holds the item, or null.
  static MenuBarMain* Of(const MenuItemTQR* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Untitled0();
  void Untitled1();
  void Untitled2();
  void Untitled3();
  void Untitled4();
  void BuildMenu(int menuIndex);

  QList<MenuItemTQR*> mMenus;
  MenuHandlerLevel* mApplication = nullptr;
  // The key event the menu bar was last prepared for, until it is answered.
  const QEvent* mPreparedOverride = nullptr;
  bool mPreparing = false;
};

// The application object's menu bar, built when first asked for. Raises
// NilObjectException when there is no application object or it has no menu
// bar.
MenuBarMain& ApplicationMenuBar();
// Whether the application's menu bar has been built.
bool HasApplicationMenuBar();
// Set by the application object once it has built its bar; null clears it.
// A bar set takes the changes made before it, in the order they were made.
void SetApplicationMenuBar(MenuBarMain* bar);
// How the application object builds its bar when first asked for, while it
// exists; empty clears it, and the changes still waiting for the bar.
void SetApplicationMenuBarBuilder(std::function<MenuBarMain&()> build);
// Makes a change to the application's menu bar: at once where the bar is
// built or none can be, else when it is built, after the changes made before
// it. A tray program shows no window at start: start-up's changes wait for
// the first window that shows the menus.
void ChangeApplicationMenuBar(std::function<void()> change);
