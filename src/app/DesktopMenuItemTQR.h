#pragma once
// The maker's self-disabling menu items. At every preparation of the menu bar
// an item whose auto-enable flag is off switches itself off; the handlers
// that run after the items (focused control, front window, application)
// switch on what applies at that moment. The three classes share all of
// their code and differ only in where a native menu bar would place them.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

// What the three item classes have in common; never built on its own.
class MenuItemTQR : public QAction {
  Q_OBJECT

 public:
  ~MenuItemTQR() override;

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }

  // Off: the item switches itself off at every preparation of the menu bar.
  bool AutoEnabled() const { return mAutoEnabled; }
  void SetAutoEnabled(bool on) { mAutoEnabled = on; }

  // The caption with its access-key markup ("&" marks the next letter, "&&"
  // shows one ampersand); "-" makes the item a separator.
  QString Text() const { return mCaption; }
  void SetText(const QString& caption);

  // "Cmd", "Shift" and the key joined by "+" ("Cmd+Shift+G"); Command is the
  // Control key here. The empty text sets no key.
  QString Shortcut() const { return mShortcut; }
  void SetShortcut(const QString& shortcut);

  bool Enabled() const { return isEnabled(); }
  bool Visible() const { return isVisible(); }
  void SetVisible(bool visible) { setVisible(visible); }

  // The item's part of a menu-bar preparation: an item whose auto-enable flag
  // is off and which is on switches itself off; then its subclass has its turn.
  void Event_MenuBarSelected();
  // Switches the item on; writes nothing when it already is.
  void Enable();

  // Chosen by the user. True: handled, nothing further runs.
  virtual bool MenuItemSelected() { return false; }

  // Child items, in order; an item with children is a (sub)menu.
  void Append(MenuItemTQR* child);
  QList<MenuItemTQR*> Children() const;
  qsizetype Count() const { return Children().size(); }
  // The direct child of that name, or null.
  MenuItemTQR* Child(const QString& name) const;
  // This item's menu; created with the first child (or on asking), so that a
  // menu title without entries still opens as a menu.
  QMenu* SubMenu();
  QMenu* ExistingSubMenu() const { return menu(); }

 protected:
  explicit MenuItemTQR(QObject* parent = nullptr);
  // The subclass's turn in the preparation, after the item switched itself off.
  virtual void MenuBarSelected() {}

 private:
  bool mAutoEnabled = false;
  QString mCaption;
  QString mShortcut;
  QPointer<QMenu> mOwnMenu;
};

// An ordinary menu, submenu, item or separator.
class DesktopMenuItemTQR : public MenuItemTQR {
  Q_OBJECT

 public:
  explicit DesktopMenuItemTQR(QObject* parent = nullptr);
};

// An item a native application menu would hold (About, Check for Updates, the
// maker's-apps submenu and the dividers around them).
class DesktopApplicationMenuItemTQR : public MenuItemTQR {
  Q_OBJECT

 public:
  explicit DesktopApplicationMenuItemTQR(QObject* parent = nullptr);
};

// The settings entry of a native application menu.
class DesktopPreferencesMenuItemTQR : public MenuItemTQR {
  Q_OBJECT

 public:
  explicit DesktopPreferencesMenuItemTQR(QObject* parent = nullptr);
};

namespace MenuShortcut {
// The key sequence of a shortcut text: "Cmd" is Control, "Shift" Shift, the
// last part the key. Empty for the empty text. Raises InvalidArgumentException
// for an unknown modifier or a key that is not one character.
QKeySequence FromText(const QString& text);
}  // namespace MenuShortcut
