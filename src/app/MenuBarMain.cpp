#include "app/MenuBarMain.h"

#include <QActionEvent>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <utility>

#include "app/MenuHandlerLevel.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"

namespace {

enum class ItemClass { Plain, ApplicationMenu, Settings };

// One row of the menu tree. parent: the menu, then the submenu, the item is
// added to; empty for a menu title. shortcut: null sets none, "" an empty one.
struct MenuRow {
  int menu;
  QStringList parent;
  const char* name;
  const char* caption;
  const char* shortcut;
  ItemClass kind;
  bool autoEnabled;
};

constexpr const char* kNone = nullptr;
constexpr ItemClass P = ItemClass::Plain;
constexpr ItemClass A = ItemClass::ApplicationMenu;
constexpr ItemClass S = ItemClass::Settings;

const QList<MenuRow>& MenuTree() {
  static const QStringList file{"FileMenu"}, edit{"EditMenu"}, find{"EditMenu", "EditFindSubMenu"},
      speech{"EditMenu", "EditSpeech"}, view{"ViewMenu"},
      toolbarView{"ViewMenu", "ViewToolbarView"}, window{"WindowMenu"}, help{"HelpMenu"};
  static const QList<MenuRow> rows{
      {0, {}, "FileMenu", "&File", "", P, false},
      {0, file, "FileClose", "Close", "Cmd+W", P, false},

      {1, {}, "EditMenu", "&Edit", "", P, false},
      {1, edit, "EditUndo", "&Undo", "Cmd+Z", P, true},
      {1, edit, "UntitledMenu1", "-", kNone, P, true},
      {1, edit, "EditCut", "Cu&t", "Cmd+X", P, true},
      {1, edit, "EditCopy", "&Copy", "Cmd+C", P, true},
      {1, edit, "EditPaste", "&Paste", "Cmd+V", P, true},
      {1, edit, "EditClear", "&Delete", "", P, true},
      {1, edit, "EditSelectAll", "Select &All", "Cmd+A", P, true},
      {1, edit, "UntitledSeparator2", "-", kNone, P, true},
      {1, edit, "EditFindSubMenu", "Find", kNone, P, false},
      {1, find, "EditFind", "Find", "Cmd+F", P, false},
      {1, find, "FindNext", "Next", "Cmd+G", P, false},
      {1, find, "FindPrevious", "Previous", "Cmd+Shift+G", P, false},
      {1, edit, "EditSpeech", "Speech", kNone, P, false},
      {1, speech, "SpeechStartSpeaking", "Start Speaking", "", P, false},
      {1, speech, "SpeechStopSpeaking", "Stop Speaking", "", P, false},
      {1, edit, "UntitledMenu0", "-", kNone, P, true},
      {1, edit, "EditPreferences", "Settings\u2026", "Cmd+,", S, false},

      {2, {}, "ViewMenu", "&View", "", P, false},
      {2, view, "ViewCustomizeToolbar", "Customize Toolbar...", "", P, false},
      {2, view, "ViewToolbarView", "Toolbar View", kNone, P, true},
      {2, toolbarView, "ToolbarViewIcons", "Icons", "", P, false},
      {2, toolbarView, "ToolbarViewIconsText", "Icons && Text", "", P, false},
      {2, toolbarView, "ToolbarViewText", "Text", "", P, false},
      {2, toolbarView, "UntitledSeparator30", "-", kNone, P, true},
      {2, toolbarView, "ToolbarViewSmall", "Small", "", P, false},
      {2, view, "ViewHideShowToolbar", "Show Toolbar", "Cmd+|", P, false},

      {3, {}, "WindowMenu", "&Window", "", P, false},
      {3, window, "WindowMinimize", "Minimize", "Cmd+M", P, false},
      {3, window, "WindowZoom", "Maximize", "", P, false},
      {3, window, "UntitledSeparator4", "-", kNone, P, true},
      {3, window, "WindowBringAlltoFront", "Raise All Windows", "", P, false},
      {3, window, "UntitledSeparator1", "-", kNone, P, false},

      {4, {}, "HelpMenu", "&Help", "", P, false},
      {4, help, "HelpHelp", "^0 Help", "Cmd+?", P, false},
      {4, help, "HelpReportaBug", "Contact Support...", "", P, false},
      {4, help, "HelpDebugLog", "Debug Log", "", P, false},
      {4, help, "HelpDividerSection1", "-", kNone, P, true},
      {4, help, "HelpReleaseNotes", "Version History", "", P, false},
      {4, help, "HelpDividerSection2", "-", kNone, P, true},
      {4, help, "HelpAbout", "About ^0", "", A, false},
      {4, help, "HelpTesmerDivider", "-", kNone, A, true},
      {4, help, "HelpTesmer", "Tesmer Apps", kNone, A, true},
      {4, help, "HelpDividerSection3", "-", kNone, A, true},
      {4, help, "HelpCheckforUpdates", "Check for Updates", "", A, false},
      {4, help, "HelpDividerSection4", "-", kNone, A, false},
  };
  return rows;
}

MenuItemTQR* NewItem(ItemClass kind) {
  switch (kind) {
    case ItemClass::ApplicationMenu:
      return new DesktopApplicationMenuItemTQR();
    case ItemClass::Settings:
      return new DesktopPreferencesMenuItemTQR();
    case ItemClass::Plain:
      break;
  }
  return new DesktopMenuItemTQR();
}

void CollectItems(const QList<MenuItemTQR*>& items, QList<MenuItemTQR*>& into) {
  for (MenuItemTQR* item : items) {
    into << item;
    CollectItems(item->Children(), into);
  }
}

// Edit commands of the focused text control, for the items that have no
// handler of their own there.
bool StandardEdit(const QString& name) {
  QWidget* focus = QApplication::focusWidget();
  auto run = [&name](auto* editor) {
    if (TextEquals(name, QStringLiteral("EditUndo")))
      editor->undo();
    else if (TextEquals(name, QStringLiteral("EditCut")))
      editor->cut();
    else if (TextEquals(name, QStringLiteral("EditCopy")))
      editor->copy();
    else if (TextEquals(name, QStringLiteral("EditPaste")))
      editor->paste();
    else if (TextEquals(name, QStringLiteral("EditSelectAll")))
      editor->selectAll();
    else
      return false;
    return true;
  };
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    if (TextEquals(name, QStringLiteral("EditClear"))) {
      line->del();
      return true;
    }
    return run(line);
  }
  if (auto* text = qobject_cast<QTextEdit*>(focus)) return run(text);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return run(plain);
  return false;
}

MenuHandlerLevel* FocusedLevel() {
  return dynamic_cast<MenuHandlerLevel*>(QApplication::focusWidget());
}

MenuHandlerLevel* FrontWindowLevel() {
  return dynamic_cast<MenuHandlerLevel*>(QApplication::activeWindow());
}

MenuBarMain* gApplicationBar = nullptr;
std::function<MenuBarMain&()> gBuildApplicationBar;
// Changes made to the application's bar before it was built, oldest first.
QList<std::function<void()>> gWaitingChanges;

void SetEnabled(MenuItemTQR* item, bool on) {
  if (item && item->isEnabled() != on) item->setEnabled(on);
}

// What the standard Edit commands can do on the focused control: nothing
// unless it is a text control.
struct EditTarget {
  bool undo = false, cut = false, copy = false, paste = false, clear = false, selectAll = false;
};

template <class Editor>
EditTarget TextEditTarget(const Editor* editor) {
  const bool writable = !editor->isReadOnly();
  const bool selected = editor->textCursor().hasSelection();
  return {writable && editor->document()->isUndoAvailable(),
          writable && selected,
          selected,
          writable,
          writable && selected,
          !editor->document()->isEmpty()};
}

EditTarget EditTargetOf(QWidget* focus) {
  if (auto* combo = qobject_cast<QComboBox*>(focus)) focus = combo->lineEdit();
  EditTarget target;
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    const bool writable = !line->isReadOnly();
    const bool selected = line->hasSelectedText();
    // A password is never copied out.
    const bool plain = line->echoMode() == QLineEdit::Normal;
    target = {writable && line->isUndoAvailable(),
              writable && selected && plain,
              selected && plain,
              writable,
              writable && selected,
              !line->text().isEmpty()};
  } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
    target = TextEditTarget(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
    target = TextEditTarget(plain);
  }
  // A control with its own history switches Undo and Select All on itself.
  if (dynamic_cast<MenuHandlerLevel*>(focus)) target.undo = target.selectAll = false;
  return target;
}

void PrepareEditItems(const MenuBarMain& bar) {
  const EditTarget target = EditTargetOf(QApplication::focusWidget());
  const std::pair<const char*, bool> kItems[] = {
      {"EditUndo", target.undo},   {"EditCut", target.cut},     {"EditCopy", target.copy},
      {"EditPaste", target.paste}, {"EditClear", target.clear}, {"EditSelectAll", target.selectAll},
  };
  for (const auto& [name, on] : kItems) {
    MenuItemTQR* item = bar.FindItem(QString::fromLatin1(name));
    if (item && item->AutoEnabled()) SetEnabled(item, on);
  }
}

bool IsSeparator(const MenuItemTQR* item) { return item->Text() == QStringLiteral("-"); }

// A submenu that would stay on by itself is off while none of its entries is.
void PrepareSubmenus(const QList<MenuItemTQR*>& menus) {
  for (MenuItemTQR* menu : menus) {
    for (MenuItemTQR* item : menu->Children()) {
      const QList<MenuItemTQR*> entries = item->Children();
      if (entries.isEmpty()) continue;
      PrepareSubmenus({item});
      if (!item->AutoEnabled()) continue;
      bool anyOn = false, anyEntry = false;
      for (const MenuItemTQR* entry : entries) {
        if (IsSeparator(entry)) continue;
        anyEntry = true;
        anyOn = anyOn || entry->isEnabled();
      }
      if (anyEntry) SetEnabled(item, anyOn);
    }
  }
}

// A window's bar of the shared menus. Qt's bar lays itself out anew at every
// change of one of its titles and, doing so, forgets the menu that Alt and
// an underlined letter have just opened; the opening prepares the menu bar,
// which switches each title off and on again. Changes made while the menu
// bar is being prepared reach the bar once, afterwards, and only where a
// title ends up different.
class WindowMenuBar : public QMenuBar {
 public:
  WindowMenuBar(const MenuBarMain& menus, QWidget* parent) : QMenuBar(parent), mMenus(menus) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
      if (now == this && old && old != this && old->window() == window()) mControl = old;
    });
  }

  // The preparation ended: the titles that changed take their new state.
  void TitlesPrepared() {
    const QList<QAction*> titles = actions();
    for (QAction* title : titles) {
      if (!mHeld.contains(title)) continue;
      const TitleState& before = mHeld.value(title);
      if (before.enabled == title->isEnabled() && before.visible == title->isVisible() &&
          before.text == title->text())
        continue;
      QActionEvent changed(QEvent::ActionChanged, title);
      actionEvent(&changed);
    }
    mHeld.clear();
  }

 protected:
  bool event(QEvent* event) override {
    // A letter that opens a menu while the bar already has the keyboard (as
    // Escape leaves it after closing a menu) makes Qt give the keyboard back
    // to the bar itself once the bar is left: typing then goes nowhere and
    // Edit's commands are off. The control that had it takes it first.
    if (event->type() == QEvent::Shortcut && hasFocus() && mControl && mControl->isVisible())
      mControl->setFocus(Qt::MenuBarFocusReason);
    return QMenuBar::event(event);
  }

  void actionEvent(QActionEvent* event) override {
    if (event->type() == QEvent::ActionChanged && mMenus.IsPreparing()) {
      // The state it had before the preparation's first change of it.
      QAction* title = event->action();
      if (!mHeld.contains(title)) mHeld.insert(title, mShown.value(title));
      return;
    }
    QMenuBar::actionEvent(event);
    if (event->type() == QEvent::ActionRemoved)
      mShown.remove(event->action());
    else
      mShown.insert(event->action(), StateOf(event->action()));
  }

 private:
  struct TitleState {
    bool enabled = true;
    bool visible = true;
    QString text;
  };
  static TitleState StateOf(const QAction* title) {
    return {title->isEnabled(), title->isVisible(), title->text()};
  }

  const MenuBarMain& mMenus;
  // The window's control that had the keyboard before the bar took it.
  QPointer<QWidget> mControl;
  // What the bar last laid out, and what it showed of the titles that
  // changed during the preparation under way.
  QHash<QAction*, TitleState> mShown;
  QHash<QAction*, TitleState> mHeld;
};

}  // namespace

MenuBarMain::MenuBarMain() {
  Untitled0();
  Untitled1();
  Untitled2();
  Untitled3();
  Untitled4();
  // Shortcuts are matched against the items' enabled state, so the menu bar
  // is prepared before any key combination with Control or Alt is matched.
  qApp->installEventFilter(this);
}

MenuBarMain::~MenuBarMain() {
  if (gApplicationBar == this) gApplicationBar = nullptr;
}

void MenuBarMain::Untitled0() { BuildMenu(0); }
void MenuBarMain::Untitled1() { BuildMenu(1); }
void MenuBarMain::Untitled2() {
  BuildMenu(2);
  // The front window's upkeep marks the toolbar's view mode and size.
  for (const char* name :
       {"ToolbarViewIcons", "ToolbarViewIconsText", "ToolbarViewText", "ToolbarViewSmall"})
    if (MenuItemTQR* item = FindItem(QString::fromLatin1(name))) item->setCheckable(true);
}
void MenuBarMain::Untitled3() { BuildMenu(3); }
void MenuBarMain::Untitled4() { BuildMenu(4); }

void MenuBarMain::BuildMenu(int menuIndex) {
  for (const MenuRow& row : MenuTree()) {
    if (row.menu != menuIndex) continue;
    MenuItemTQR* item = NewItem(row.kind);
    item->SetName(QString::fromLatin1(row.name));
    item->SetAutoEnabled(row.autoEnabled);
    item->SetText(QString::fromUtf8(row.caption));
    item->SetVisible(true);
    if (row.shortcut) item->SetShortcut(QString::fromLatin1(row.shortcut));
    if (row.parent.isEmpty()) {
      AddMenu(item);
      continue;
    }
    MenuItemTQR* parent = Child(row.parent.first());
    for (qsizetype i = 1; parent && i < row.parent.size(); ++i)
      parent = parent->Child(row.parent[i]);
    if (!parent) {
      delete item;
      throw NilObjectException(QStringLiteral("The menu for ") + item->Name() +
                               QStringLiteral(" is missing."));
    }
    parent->Append(item);
  }
}

void MenuBarMain::AddMenu(MenuItemTQR* menu) {
  if (!menu) throw NilObjectException(QStringLiteral("No menu to add."));
  menu->setParent(this);
  mMenus << menu;
  connect(menu->SubMenu(), &QMenu::aboutToShow, this, &MenuBarMain::Prepare);
}

MenuItemTQR* MenuBarMain::Child(const QString& name) const {
  for (MenuItemTQR* menu : mMenus)
    if (TextEquals(menu->Name(), name)) return menu;
  return nullptr;
}

MenuItemTQR* MenuBarMain::FindItem(const QString& name) const {
  for (MenuItemTQR* item : AllItems())
    if (TextEquals(item->Name(), name)) return item;
  return nullptr;
}

QList<MenuItemTQR*> MenuBarMain::AllItems() const {
  QList<MenuItemTQR*> items;
  CollectItems(mMenus, items);
  return items;
}

QMenuBar* MenuBarMain::CreateMenuBar(QWidget* parent) {
  auto* bar = new WindowMenuBar(*this, parent);
  // Native menu bars would move the menus out of the window.
  bar->setNativeMenuBar(false);
  for (MenuItemTQR* menu : mMenus) bar->addAction(menu);
  return bar;
}

QMenuBar* MenuBarMain::InstallIn(QWidget* window) {
  if (!window) throw NilObjectException(QStringLiteral("No window for the menu bar."));
  QMenuBar* bar = CreateMenuBar(window);
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    main->setMenuBar(bar);
    return bar;
  }
  QLayout* layout = window->layout();
  if (!layout) layout = new QVBoxLayout(window);
  layout->setMenuBar(bar);
  return bar;
}

void MenuBarMain::InstallShortcutsIn(QWidget* window) {
  if (!window) throw NilObjectException(QStringLiteral("No window for the shortcuts."));
  for (MenuItemTQR* item : AllItems())
    if (!item->shortcut().isEmpty() && item->Children().isEmpty()) window->addAction(item);
}

void MenuBarMain::Prepare() {
  // The bars see the titles' changes once the preparation ends, also when a
  // handler fails.
  const bool outermost = !mPreparing;
  mPreparing = true;
  const auto ended = qScopeGuard([this, outermost] {
    if (!outermost) return;
    mPreparing = false;
    for (MenuItemTQR* menu : mMenus)
      for (QObject* shown : menu->associatedObjects())
        if (auto* windowBar = dynamic_cast<WindowMenuBar*>(shown)) windowBar->TitlesPrepared();
  });
  for (MenuItemTQR* item : AllItems()) item->Event_MenuBarSelected();
  PrepareEditItems(*this);
  if (MenuHandlerLevel* control = FocusedLevel()) control->Event_MenuBarSelected();
  if (MenuHandlerLevel* window = FrontWindowLevel()) window->Event_MenuBarSelected();
  if (mApplication) mApplication->Event_MenuBarSelected();
  PrepareSubmenus(mMenus);
}

void MenuBarMain::Choose(MenuItemTQR* item) {
  if (!item || item->MenuItemSelected()) return;
  const QString name = item->Name();
  if (MenuHandlerLevel* control = FocusedLevel(); control && control->HandleMenuItem(name)) return;
  if (MenuHandlerLevel* window = FrontWindowLevel(); window && window->HandleMenuItem(name)) return;
  if (mApplication && mApplication->HandleMenuItem(name)) return;
  StandardEdit(name);
}

MenuBarMain* MenuBarMain::Of(const MenuItemTQR* item) {
  for (QObject* owner = item ? item->parent() : nullptr; owner; owner = owner->parent())
    if (auto* bar = qobject_cast<MenuBarMain*>(owner)) return bar;
  return nullptr;
}

bool MenuBarMain::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // One override passes several receivers (the window, the focus widget,
      // its parents): one preparation per key. Control alone matches nothing.
      // Alt and a letter may open a menu: the titles take their state before
      // it opens, as the bar lays itself out anew at a change of one.
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool modifierOnly = key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
                                key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
      if (event != mPreparedOverride && !modifierOnly &&
          (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        mPreparedOverride = event;
        Prepare();
      }
      break;
    }
    case QEvent::KeyPress:
    case QEvent::Shortcut:
      // The override has been answered; the next one is a new key.
      mPreparedOverride = nullptr;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

MenuBarMain& ApplicationMenuBar() {
  if (gApplicationBar) return *gApplicationBar;
  if (gBuildApplicationBar) return gBuildApplicationBar();
  throw NilObjectException(QStringLiteral("The program's windows have no menu bar."));
}

bool HasApplicationMenuBar() { return gApplicationBar != nullptr; }

void SetApplicationMenuBar(MenuBarMain* bar) {
  gApplicationBar = bar;
  if (!bar) return;
  // A change may find items by name: the bar is in place first.
  for (const std::function<void()>& change : std::exchange(gWaitingChanges, {})) change();
}

void SetApplicationMenuBarBuilder(std::function<MenuBarMain&()> build) {
  gBuildApplicationBar = std::move(build);
  if (!gBuildApplicationBar) gWaitingChanges.clear();
}

void ChangeApplicationMenuBar(std::function<void()> change) {
  if (gApplicationBar || !gBuildApplicationBar) return change();
  gWaitingChanges.append(std::move(change));
}
