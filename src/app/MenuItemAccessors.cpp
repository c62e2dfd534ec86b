/*
 * Gives typed access to single items of the application's menu bar by name. Each accessor is one
 * call of a shared template, with the item's name as text and its class as the type, so the
 * search, the null result and the class check live in one place. No pointer is kept between calls,
 * and the first call may cause the menu bar to be built. A new accessor needs a line here and its
 * declaration in the header.
 */
#include "app/MenuItemAccessors.h"

#include "app/MenuBarMain.h"
#include "base/RuntimeException.h"

namespace {
// T must be a QObject class with its own Q_OBJECT macro, since qobject_cast relies on it. An item
// of a class derived from T passes the check too.
template <class T>
T* FindMenuItemAs(const char* name) {
  // An exception from ApplicationMenuBar goes on to the accessor's caller unchanged.
  MenuItemTQR* found = ApplicationMenuBar().FindItem(QString::fromLatin1(name));
  // A missing item is an ordinary result, kept apart from one of the wrong class; a caller that
  // cannot go on without it wraps the accessor in RequiredMenuItem.
  if (!found) return nullptr;
  auto* typed = qobject_cast<T*>(found);
  // The message names the class the item has at run time, not the one asked for: an
  // EditPreferences built as a DesktopMenuItemTQR would give "The menu item EditPreferences is a
  // DesktopMenuItemTQR."
  if (!typed)
    throw TypeMismatchException(
        QStringLiteral("The menu item %1 is a %2.")
            .arg(QString::fromLatin1(name), QString::fromLatin1(found->metaObject()->className())));
  return typed;
}
}  // namespace

// The text has to be the name the item was given when the menus were built. The compiler cannot
// check it: a name that no item has compiles and gives null at run time.
DesktopMenuItemTQR* FileMenu() { return FindMenuItemAs<DesktopMenuItemTQR>("FileMenu"); }
DesktopMenuItemTQR* FileClose() { return FindMenuItemAs<DesktopMenuItemTQR>("FileClose"); }
DesktopMenuItemTQR* EditMenu() { return FindMenuItemAs<DesktopMenuItemTQR>("EditMenu"); }
DesktopMenuItemTQR* EditUndo() { return FindMenuItemAs<DesktopMenuItemTQR>("EditUndo"); }
DesktopMenuItemTQR* EditCut() { return FindMenuItemAs<DesktopMenuItemTQR>("EditCut"); }
DesktopMenuItemTQR* EditCopy() { return FindMenuItemAs<DesktopMenuItemTQR>("EditCopy"); }
DesktopMenuItemTQR* EditPaste() { return FindMenuItemAs<DesktopMenuItemTQR>("EditPaste"); }
DesktopMenuItemTQR* EditClear() { return FindMenuItemAs<DesktopMenuItemTQR>("EditClear"); }
DesktopMenuItemTQR* EditSelectAll() { return FindMenuItemAs<DesktopMenuItemTQR>("EditSelectAll"); }
DesktopMenuItemTQR* EditFindSubMenu() {
  return FindMenuItemAs<DesktopMenuItemTQR>("EditFindSubMenu");
}
DesktopMenuItemTQR* EditFind() { return FindMenuItemAs<DesktopMenuItemTQR>("EditFind"); }
DesktopMenuItemTQR* FindNext() { return FindMenuItemAs<DesktopMenuItemTQR>("FindNext"); }
DesktopMenuItemTQR* FindPrevious() { return FindMenuItemAs<DesktopMenuItemTQR>("FindPrevious"); }
DesktopMenuItemTQR* EditSpeech() { return FindMenuItemAs<DesktopMenuItemTQR>("EditSpeech"); }
DesktopMenuItemTQR* SpeechStartSpeaking() {
  return FindMenuItemAs<DesktopMenuItemTQR>("SpeechStartSpeaking");
}
DesktopMenuItemTQR* SpeechStopSpeaking() {
  return FindMenuItemAs<DesktopMenuItemTQR>("SpeechStopSpeaking");
}
// The template argument decides which class is checked, the return type what callers may use; a
// change of the item's class has to reach both, and the header.
DesktopPreferencesMenuItemTQR* EditPreferences() {
  return FindMenuItemAs<DesktopPreferencesMenuItemTQR>("EditPreferences");
}
DesktopMenuItemTQR* ViewMenu() { return FindMenuItemAs<DesktopMenuItemTQR>("ViewMenu"); }
DesktopMenuItemTQR* ViewCustomizeToolbar() {
  return FindMenuItemAs<DesktopMenuItemTQR>("ViewCustomizeToolbar");
}
DesktopMenuItemTQR* ViewToolbarView() {
  return FindMenuItemAs<DesktopMenuItemTQR>("ViewToolbarView");
}
DesktopMenuItemTQR* ToolbarViewIcons() {
  return FindMenuItemAs<DesktopMenuItemTQR>("ToolbarViewIcons");
}
DesktopMenuItemTQR* ToolbarViewIconsText() {
  return FindMenuItemAs<DesktopMenuItemTQR>("ToolbarViewIconsText");
}
DesktopMenuItemTQR* ToolbarViewText() {
  return FindMenuItemAs<DesktopMenuItemTQR>("ToolbarViewText");
}
DesktopMenuItemTQR* ToolbarViewSmall() {
  return FindMenuItemAs<DesktopMenuItemTQR>("ToolbarViewSmall");
}
DesktopMenuItemTQR* ViewHideShowToolbar() {
  return FindMenuItemAs<DesktopMenuItemTQR>("ViewHideShowToolbar");
}
DesktopMenuItemTQR* WindowMenu() { return FindMenuItemAs<DesktopMenuItemTQR>("WindowMenu"); }
DesktopMenuItemTQR* WindowMinimize() {
  return FindMenuItemAs<DesktopMenuItemTQR>("WindowMinimize");
}
DesktopMenuItemTQR* WindowZoom() { return FindMenuItemAs<DesktopMenuItemTQR>("WindowZoom"); }
DesktopMenuItemTQR* WindowBringAlltoFront() {
  return FindMenuItemAs<DesktopMenuItemTQR>("WindowBringAlltoFront");
}
DesktopMenuItemTQR* HelpMenu() { return FindMenuItemAs<DesktopMenuItemTQR>("HelpMenu"); }
DesktopMenuItemTQR* HelpHelp() { return FindMenuItemAs<DesktopMenuItemTQR>("HelpHelp"); }
DesktopMenuItemTQR* HelpReportaBug() {
  return FindMenuItemAs<DesktopMenuItemTQR>("HelpReportaBug");
}
DesktopMenuItemTQR* HelpDebugLog() { return FindMenuItemAs<DesktopMenuItemTQR>("HelpDebugLog"); }
DesktopMenuItemTQR* HelpReleaseNotes() {
  return FindMenuItemAs<DesktopMenuItemTQR>("HelpReleaseNotes");
}
// From here on the items are asked for as DesktopApplicationMenuItemTQR, unlike the Help items
// above.
DesktopApplicationMenuItemTQR* HelpAbout() {
  return FindMenuItemAs<DesktopApplicationMenuItemTQR>("HelpAbout");
}
// A divider is looked up like a command, so it too needs its name in the menu tree.
DesktopApplicationMenuItemTQR* HelpTesmerDivider() {
  return FindMenuItemAs<DesktopApplicationMenuItemTQR>("HelpTesmerDivider");
}
DesktopApplicationMenuItemTQR* HelpTesmer() {
  return FindMenuItemAs<DesktopApplicationMenuItemTQR>("HelpTesmer");
}
DesktopApplicationMenuItemTQR* HelpCheckforUpdates() {
  return FindMenuItemAs<DesktopApplicationMenuItemTQR>("HelpCheckforUpdates");
}
DesktopApplicationMenuItemTQR* HelpDividerSection4() {
  return FindMenuItemAs<DesktopApplicationMenuItemTQR>("HelpDividerSection4");
}
