#pragma once
// The program's one status item. It has no menu attached: a press on it asks
// for the menu, which is built afresh 1 ms later from the event loop and
// popped up under the item until it closes. Main thread only.

#include <memory>

#include "platform/menus/MenuServices.h"

class MyCocoaStatusItemMBS : public std::enable_shared_from_this<MyCocoaStatusItemMBS> {
 public:
  MyCocoaStatusItemMBS() = default;
  virtual ~MyCocoaStatusItemMBS();
  MyCocoaStatusItemMBS(const MyCocoaStatusItemMBS&) = delete;
  MyCocoaStatusItemMBS& operator=(const MyCocoaStatusItemMBS&) = delete;

  // The menu is open: from just before the pop-up until it has returned.
  bool IsTracking = false;
  // An opening of the menu is queued and has not started yet.
  bool mPopupRequested = false;

  // The item in the desktop's status area (through Platform::statusBar()).
  // False when the desktop refuses it.
  bool CreateMenu();
  // Image and tool tip; the item shows from here on. A press on the item
  // raises Action.
  void Configure(const NativeImageRef& image, const QString& toolTip);
  // Shows the menu under the item; returns once it has closed.
  void popUpStatusItemMenu(const NativeMenuRef& menu);
  // Takes the item out of the status area. May raise.
  void Close();

  // A press on the item.
  virtual void Action();
  // Opens the menu 1 ms from now unless it is open or already asked for.
  void RequestMenu();
  void OpenRequestedMenu();
  // Builds the menu and shows it; returns once it has closed.
  void ShowMenu();
  // Drops a queued opening.
  void CancelMenuRequests();

 private:
  bool mCreated = false;
};
using MyCocoaStatusItemRef = std::shared_ptr<MyCocoaStatusItemMBS>;
