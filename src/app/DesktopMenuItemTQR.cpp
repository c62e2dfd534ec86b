/*
 * Gives QAction the behaviour the menu items share. A trigger goes to the MenuBarMain found for
 * the item, or straight to the item's own handler when there is none. Submenus are created on
 * demand; an appended child is owned by its parent item, while the menu merely lists it.
 */
#include "app/DesktopMenuItemTQR.h"

#include <QKeySequence>
#include <QMenu>

#include "app/MenuBarMain.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"

MenuItemTQR::MenuItemTQR(QObject* parent) : QAction(parent) {
  connect(this, &QAction::triggered, this, [this] {
    if (MenuBarMain* bar = MenuBarMain::Of(this))
      bar->Choose(this);
    else
      MenuItemSelected();
  });
}

// The QPointer turns null if the menu was destroyed earlier, so the menu is not deleted twice.
MenuItemTQR::~MenuItemTQR() { delete mOwnMenu.data(); }

void MenuItemTQR::SetText(const QString& caption) {
  // Text() goes on returning "-" for a separator, although the action's own text is then empty.
  mCaption = caption;
  const bool separator = caption == QLatin1String("-");
  // Styles draw a separator's text beside its line.
  setText(separator ? QString() : caption);
  setSeparator(separator);
}

void MenuItemTQR::SetShortcut(const QString& shortcut) {
  // Parsing comes first because it can throw; a malformed text then leaves the previous shortcut
  // and its text in place.
  setShortcut(MenuShortcut::FromText(shortcut));
  mShortcut = shortcut;
}

void MenuItemTQR::Event_MenuBarSelected() {
  if (!mAutoEnabled && isEnabled()) setEnabled(false);
  MenuBarSelected();
}

void MenuItemTQR::Enable() {
  if (!isEnabled()) setEnabled(true);
}

QMenu* MenuItemTQR::SubMenu() {
  if (!menu()) {
    // The menu has no widget parent: each window's menu bar shows the same
    // one. It goes with its item.
    mOwnMenu = new QMenu();
    mOwnMenu->setTitle(text());
    setMenu(mOwnMenu.data());
  }
  return menu();
}

void MenuItemTQR::Append(MenuItemTQR* child) {
  if (!child) throw NilObjectException(QStringLiteral("No menu item to append."));
  // Reparenting is needed for the child's lifetime: addAction does not take ownership.
  child->setParent(this);
  SubMenu()->addAction(child);
}

QList<MenuItemTQR*> MenuItemTQR::Children() const {
  QList<MenuItemTQR*> children;
  if (const QMenu* own = menu())
    for (QAction* action : own->actions())
      if (auto* item = qobject_cast<MenuItemTQR*>(action)) children << item;
  return children;
}

MenuItemTQR* MenuItemTQR::Child(const QString& name) const {
  for (MenuItemTQR* child : Children())
    if (TextEquals(child->Name(), name)) return child;
  return nullptr;
}

DesktopMenuItemTQR::DesktopMenuItemTQR(QObject* parent) : MenuItemTQR(parent) {}

DesktopApplicationMenuItemTQR::DesktopApplicationMenuItemTQR(QObject* parent)
    : MenuItemTQR(parent) {
  setMenuRole(QAction::ApplicationSpecificRole);
}

DesktopPreferencesMenuItemTQR::DesktopPreferencesMenuItemTQR(QObject* parent)
    : MenuItemTQR(parent) {
  setMenuRole(QAction::PreferencesRole);
}

namespace MenuShortcut {
QKeySequence FromText(const QString& text) {
  if (text.isEmpty()) return {};
  // "Cmd+Shift+G" splits into "Cmd", "Shift" and "G": the last part is the key, the others are
  // combined as modifiers. "G" alone gives a key without modifiers.
  QStringList parts = text.split(QLatin1Char('+'));
  // "Cmd++" would name the plus key; the menu bar has none, so a trailing
  // empty part is a malformed text.
  const QString key = parts.takeLast();
  if (key.size() != 1)
    throw InvalidArgumentException(QStringLiteral("Unknown shortcut key in ") + text);
  Qt::KeyboardModifiers modifiers;
  for (const QString& part : parts) {
    if (TextEquals(part, QStringLiteral("Cmd")))
      modifiers |= Qt::ControlModifier;
    else if (TextEquals(part, QStringLiteral("Shift")))
      modifiers |= Qt::ShiftModifier;
    else
      throw InvalidArgumentException(QStringLiteral("Unknown shortcut modifier in ") + text);
  }
  // Qt's codes of printable keys are their upper-case characters.
  return QKeySequence(QKeyCombination(modifiers, Qt::Key(key.at(0).toUpper().unicode())));
}
}  // namespace MenuShortcut
