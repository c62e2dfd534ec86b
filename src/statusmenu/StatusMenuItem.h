#pragma once
// The status item and its menu. The menu is a model (NativeMenu) built anew
// from the display list on every opening and after every display change once
// it has been opened, never while it is open; a build that fails keeps the
// previous menu. The status bar service only renders it. Main thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "base/Scheduler.h"
#include "display/CGDisplayTQR.h"
#include "platform/menus/MenuServices.h"
#include "statusmenu/CocoaAppMenuItemTQ.h"
#include "statusmenu/MenuTagTable.h"
#include "statusmenu/MyCocoaStatusItemMBS.h"

namespace StatusMenuItem {

// The one status item; none before CreateMenu and after RemoveMenu.
extern MyCocoaStatusItemRef eStatusItem;
// The status item's image.
extern NativeImageRef DefaultIcon;
// The last menu built successfully.
extern NativeMenuRef mCurrentMenu;
// Every item of the current menu, separators included.
extern QList<NativeMenuItemRef> mSavedMenuRefs;
// The display actions of the current menu: entry n - 1 is "uid/code" for the
// item of tag n.
extern MenuTagTable sSpecificResMenuTags;

// What the user is told when no menu could be built to show.
extern const QString kMenuFailureMessage;
// What the user is told when the desktop has no system tray to live in.
extern const QString kNoTrayMessage;
// Makes the status item and shows its icon; the menu is built at the first
// opening. The empty text on success (also when it stands already), else the
// message for the user, after everything made was taken away again.
QString CreateStatusItem();
// Drops queued menu work, closes an open menu, takes the status item away
// and empties the module. Safe to call at any time, also twice.
void RemoveMenu();
// Whether the item and its image stand (its menu is built when it opens).
bool IsReady();

// The whole menu built anew; the open menu unchanged while it is open; none
// without a status item or status area, or when no build has succeeded yet.
NativeMenuRef CreateCocoaVersion();
// Frees the menus earlier builds replaced and gives their memory back; the
// status item calls it once its menu has closed.
void ReleaseRetiredMenus();
// Once an opening of the menu has closed: what only builds needed is let go
// (the menus replaced, the texts of every mode), and the heap given back.
void MenuClosed();

// Item builders. Every item is a CocoaAppMenuItemTQ kept in mSavedMenuRefs.
NativeMenuRef NewMenu(const QString& title);
// An item for a global tag, or for a display action registered as entry `tag`.
void AppendTQR(const NativeMenuRef& menu, const QString& caption, qint64 tag, bool enabled,
               qint64 indentation);
void AddSeparatorTQR(const NativeMenuRef& menu);
// An item acting on the display (and mode), registered under a new tag.
void AppendDisplayTQR(const NativeMenuRef& menu, const CGDisplayRef& display, qint64 action,
                      const QString& caption, const QString& symbol, const CGDisplayModeRef& mode,
                      bool marked);
// The symbol of an item by its tag; empty for none.
QString SymbolForTag(qint64 tag);

// Resolution entries and their captions.
// Whether two modes of one resolution are the same variant: only one of them
// is listed.
bool SameResolutionVariant(const CGDisplayModeTQR& a, const CGDisplayModeTQR& b);
// The distinct variants among the modes at `indices`, the current mode first.
QList<CGDisplayModeRef> UniqueResolutionModes(const CGDisplayRef& display,
                                              const QList<qint64>& indices,
                                              const CGDisplayModeRef& current);
// "Millions (32 bit) · 59.94 Hz", with " · Additional mode" for an unsafe mode.
QString ModeCaption(const CGDisplayModeRef& mode);
// The caption that tells the mode from the other modes of the list.
QString VariantCaption(const CGDisplayModeRef& mode, const QList<CGDisplayModeRef>& modes);
// "16:9", "1.78:1"; empty for sizes below 1.
QString AspectRatio(qint64 width, qint64 height);
void AppendResolutionMenu(const NativeMenuRef& menu, const CGDisplayRef& display,
                          const CGDisplayModeRef& mode, const QString& caption,
                          const QString& badge, const QString& symbol);
// "Apply", "Details…" and, for a display with a stable key, the favourite toggle.
void AppendResolutionActions(const NativeMenuRef& menu, const CGDisplayRef& display,
                             const CGDisplayModeRef& mode);

// The key of every queued menu action, cancelled all at once by RemoveMenu.
Scheduler::CallKey DispatchActionKey();

// For tests of the display engine: a builder that replaces the real one when
// set, and the number of builds asked for.
extern std::function<NativeMenuRef()> MenuBuilder;
extern int iMenuBuilds;
// Back to the state at launch (for tests).
void ResetState();
// Makes the menu the display engine's first listener: rebuilt after every
// rebuild of the display list that asks for it. Once per run; later calls
// change nothing.
void ListenToDisplayEngine();

}  // namespace StatusMenuItem
