#pragma once
// Small user-interface services every part uses: the debug log and its viewer,
// the About window, the question dialog, a few menu, screen and colour helpers.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/PictureTQR.h"
#include "base/DebugLog.h"
#include "io/FolderItem.h"

class LegacyUpdateEngine;
class QAction;
class QApplication;
class QMenu;
class QObject;
class QScreen;
class QWidget;
class TimerUpdateDebugLog;

namespace CoreBasicUI {
// The delivery timer; created by the shared start-up before the first line.
extern TimerUpdateDebugLog* tmrUpdateDebugLog;

// The windows of higher parts that the shell and the menus open. The
// start-up installs them; until then each does nothing.
struct WindowOpeners {
  std::function<void()> showAbout;
  std::function<void()> showDebugLog;
  std::function<void()> showPreferences;
  // The version history shipped with the program, at that address.
  std::function<void(const QUrl&)> showVersionHistory;
  std::function<void(const QString& text, bool silent)> showCheckForUpdates;
  std::function<void()> showBugReporter;
  // The program's own box as a sheet or a window that is not modal (the
  // MsgBoxTQR arguments); until then such a message goes to the platform's
  // plain box, as a modal one does.
  std::function<void(const QString& text, bool quotesToDouble, bool modal, bool asSheet,
                     QWidget* parent)>
      showMsgBoxWindow;
};
WindowOpeners& windowOpeners();
// Back to openers that do nothing.
void ResetWindowOpeners();

// Shows the debug-log viewer, or brings the open one forward.
void DebugLogShow();

// The program's own message box: the application icon, a bold header, a
// smaller description and one "OK" button. A message is one text: the header,
// a blank line, the description. Shows text and, when modal, returns once the
// user pressed "OK". A sheet needs asSheet and a parent; otherwise modal alone
// chooses between the application-modal box and a plain window.
// quotesToDouble shows every apostrophe as a straight double quotation mark.
void MsgBoxTQR(const QString& text, bool quotesToDouble, bool modal, bool asSheet, QWidget* parent);
// The text with every apostrophe made a straight double quotation mark.
QString WithDoubleQuotes(const QString& text);
// Hands an address to the desktop's web browser. When no browser opens it,
// a box says so and shows the address, selectable, to copy; false then, when
// that was known at once. `opened` runs once a browser took the address.
bool OpenURLOrOfferCopy(const QString& url, std::function<void()> opened = {});
// That box's text.
QString NoBrowserText(const QString& url);

// The application object, set once by the shared start-up.
extern QApplication* NSAppTQR;
// The update-feed engine, when update checking is allowed.
extern std::shared_ptr<LegacyUpdateEngine> xUpdateChecker;
// An updater framework's object; there is none on this platform, so it stays
// null and its users take their branch for a missing updater.
extern std::shared_ptr<QObject> xSparkleChecker;

// Shows the open About window again, or a new one.
void ShowAboutWindow();
// Makes the application the active one, even without a task-bar entry.
void ActivateApplication();
// An application-modal question; 1 for the action button, -1 for the
// alternate button, 0 otherwise. Captions are set even for hidden buttons.
int MsgDialogTQR(int icon, const QString& message, const QString& explanation, bool actionVisible,
                 const QString& actionCaption, bool cancelVisible, const QString& cancelCaption,
                 bool alternateVisible, const QString& alternateCaption);
// The file's icon at size and twice size pixels, a missing one taken from
// fallback; fallback itself for a missing file, null when there is neither.
// Throws NilObjectException for no file.
PictureTQRRef IconRetinaTQR(const FolderItem& file, int size, const PictureTQRRef& fallback);
// Removes every direct child of menu that is this very item; submenus are not
// searched. Throws NilObjectException for no menu.
void RemoveMenuItemTQR(QMenu* menu, QAction* item);
// The first screen whose bounds hold the window's top-left corner (left and
// top edges in, right and bottom edges out); null when none does.
// Throws NilObjectException for no window.
QScreen* ScreenTQR(const QWidget* window);
// The system's colours at the moment of the call.
QColor SecondaryLabelColor();
QColor DarkHighlightColor();
QColor InactiveHighlightColor();
}  // namespace CoreBasicUI
