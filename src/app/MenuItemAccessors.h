#pragma once
// One accessor per named item of the main menu bar that code touches, named
// like the item. Each searches the application's menu bar afresh (an item
// taken out of it is not found) and returns the item typed as the class it
// was built with, or null when it is not there. NilObjectException: no
// application object or menu bar; TypeMismatchException: an item of that name
// of another class.

#include "app/DesktopMenuItemTQR.h"
#include "base/RuntimeException.h"

// The item an accessor gave, where a caller cannot do without it: raises
// NilObjectException for none.
template <class T>
T& RequiredMenuItem(T* item) {
  if (!item) throw NilObjectException(QStringLiteral("A menu item that is needed is missing."));
  return *item;
}

DesktopMenuItemTQR* FileMenu();
DesktopMenuItemTQR* FileClose();
DesktopMenuItemTQR* EditMenu();
DesktopMenuItemTQR* EditUndo();
DesktopMenuItemTQR* EditCut();
DesktopMenuItemTQR* EditCopy();
DesktopMenuItemTQR* EditPaste();
DesktopMenuItemTQR* EditClear();
DesktopMenuItemTQR* EditSelectAll();
DesktopMenuItemTQR* EditFindSubMenu();
DesktopMenuItemTQR* EditFind();
DesktopMenuItemTQR* FindNext();
DesktopMenuItemTQR* FindPrevious();
DesktopMenuItemTQR* EditSpeech();
DesktopMenuItemTQR* SpeechStartSpeaking();
DesktopMenuItemTQR* SpeechStopSpeaking();
DesktopPreferencesMenuItemTQR* EditPreferences();
DesktopMenuItemTQR* ViewMenu();
DesktopMenuItemTQR* ViewCustomizeToolbar();
DesktopMenuItemTQR* ViewToolbarView();
DesktopMenuItemTQR* ToolbarViewIcons();
DesktopMenuItemTQR* ToolbarViewIconsText();
DesktopMenuItemTQR* ToolbarViewText();
DesktopMenuItemTQR* ToolbarViewSmall();
DesktopMenuItemTQR* ViewHideShowToolbar();
DesktopMenuItemTQR* WindowMenu();
DesktopMenuItemTQR* WindowMinimize();
DesktopMenuItemTQR* WindowZoom();
DesktopMenuItemTQR* WindowBringAlltoFront();
DesktopMenuItemTQR* HelpMenu();
DesktopMenuItemTQR* HelpHelp();
DesktopMenuItemTQR* HelpReportaBug();
DesktopMenuItemTQR* HelpDebugLog();
DesktopMenuItemTQR* HelpReleaseNotes();
DesktopApplicationMenuItemTQR* HelpAbout();
DesktopApplicationMenuItemTQR* HelpTesmerDivider();
DesktopApplicationMenuItemTQR* HelpTesmer();
DesktopApplicationMenuItemTQR* HelpCheckforUpdates();
DesktopApplicationMenuItemTQR* HelpDividerSection4();
