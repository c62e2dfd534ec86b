/*
 * Turns a press on the status item into an open menu. The press handler reaches Action, which
 * queues a delayed call; that call builds the menu and blocks in the pop-up until it closes.
 * mPopupRequested covers the wait and IsTracking the open menu, so repeated presses open one menu.
 * The callbacks hold weak references, so the object must be owned by a shared_ptr.
 */
#include "statusmenu/MyCocoaStatusItemMBS.h"

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "platform/statusbar/StatusBar.h"
#include "statusmenu/CocoaAppMenuItemTQ.h"
#include "statusmenu/MenuAlert.h"
#include "statusmenu/StatusMenuItem.h"

namespace {
constexpr qint64 kOpenDelayMs = 1;

// An item chosen in the open menu queues its action. Nothing may escape into
// the event loop that reported the choice.
void ItemChosen(const NativeMenuItemRef& item) {
  try {
    if (auto chosen = std::dynamic_pointer_cast<CocoaAppMenuItemTQ>(item)) chosen->Action();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra menu action failed: ") + FailureMessage(e));
  }
}
}  // namespace

MyCocoaStatusItemMBS::~MyCocoaStatusItemMBS() { Scheduler::CancelCallsFor(this); }

bool MyCocoaStatusItemMBS::CreateMenu() {
  StatusBar& bar = Platform::statusBar();
  mCreated = bar.CreateItem();
  if (!mCreated) return false;
  std::weak_ptr<MyCocoaStatusItemMBS> weak = weak_from_this();
  bar.SetActionHandler([weak] {
    if (MyCocoaStatusItemRef item = weak.lock()) item->Action();
  });
  return true;
}

void MyCocoaStatusItemMBS::Configure(const NativeImageRef& image, const QString& toolTip) {
  Platform::statusBar().Configure(image, toolTip);
}

void MyCocoaStatusItemMBS::popUpStatusItemMenu(const NativeMenuRef& menu) {
  Platform::statusBar().PopUpMenu(menu, ItemChosen);
}

void MyCocoaStatusItemMBS::Close() {
  // Also makes a second Close, or one without a created item, do nothing.
  if (!mCreated) return;
  // Cleared before the calls below, so if one raises, a later Close does not repeat them.
  mCreated = false;
  StatusBar& bar = Platform::statusBar();
  bar.SetActionHandler(nullptr);
  bar.CloseItem();
}

void MyCocoaStatusItemMBS::Action() { RequestMenu(); }

void MyCocoaStatusItemMBS::RequestMenu() {
  if (IsTracking || mPopupRequested) return;
  mPopupRequested = true;
  std::weak_ptr<MyCocoaStatusItemMBS> weak = weak_from_this();
  Scheduler::CallLater(kOpenDelayMs, {this, "OpenRequestedMenu"}, [weak] {
    if (MyCocoaStatusItemRef item = weak.lock()) item->OpenRequestedMenu();
  });
}

void MyCocoaStatusItemMBS::OpenRequestedMenu() {
  // Cleared first, so a later press can queue again even if ShowMenu returns early or fails.
  mPopupRequested = false;
  ShowMenu();
}

void MyCocoaStatusItemMBS::ShowMenu() {
  // A queued call can arrive after another item has become eStatusItem; only the current one may
  // open a menu.
  if (IsTracking || StatusMenuItem::eStatusItem.get() != this) return;
  // Removing the item while its menu is open must not free it under us.
  MyCocoaStatusItemRef keep = shared_from_this();
  bool noMenu = false;
  try {
    if (NativeMenuRef menu = StatusMenuItem::CreateCocoaVersion()) {
      IsTracking = true;
      popUpStatusItemMenu(menu);
    } else {
      // The first build failed, so there is no earlier menu to fall back on.
      noMenu = Platform::statusBar().IsAvailable();
    }
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra could not open its menu: ") +
                             FailureMessage(e));
  }
  // Reached after a normal close, a null menu or a caught exception; left set, it would block
  // every later opening.
  IsTracking = false;
  StatusMenuItem::MenuClosed();
  // Shown last, once tracking has ended and MenuClosed has run.
  if (noMenu) ShowMenuAlert(StatusMenuItem::kMenuFailureMessage);
}

void MyCocoaStatusItemMBS::CancelMenuRequests() {
  Scheduler::CancelCallLater({this, "OpenRequestedMenu"});
  mPopupRequested = false;
}
