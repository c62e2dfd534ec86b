#pragma once
// The desktop's status area (the system tray) and the program's one item in
// it. The item has no menu of its own: a press on it is reported, and the
// program pops up the menu it has just built, which this service shows under
// the item until the user closes it.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/menus/MenuServices.h"

class StatusBar {
 public:
  // Called with the item the user chose in a menu shown by PopUpMenu.
  using ChosenHandler = std::function<void(const NativeMenuItemRef& item)>;

  virtual ~StatusBar() = default;
  // Whether the desktop offers a status area at all.
  virtual bool IsAvailable() const = 0;
  // Makes the item; false when the desktop refuses it. Nothing shows until
  // it is configured.
  virtual bool CreateItem() = 0;
  // Gives the item its image and tool tip and shows it.
  virtual void Configure(const NativeImageRef& image, const QString& toolTip) = 0;
  // Called on every press of the primary button on the item.
  void SetActionHandler(std::function<void()> handler) { mAction = std::move(handler); }
  // Runs `then` once the item shows in the status area (at once when it
  // does already, or when there is no item to wait for), so that work nobody
  // sees yet waits for the icon. A status area that never shows the item
  // runs it all the same, later.
  virtual void WhenShown(std::function<void()> then) = 0;
  // Shows the menu under the item and returns once it has closed; `chosen`
  // hears of the item picked, if any, before this returns.
  virtual void PopUpMenu(const NativeMenuRef& menu, ChosenHandler chosen) = 0;
  // Closes a menu shown by PopUpMenu at once.
  virtual void CancelTracking() = 0;
  // Takes the item out of the status area. Raises PlatformException when the
  // desktop fails to.
  virtual void CloseItem() = 0;
  virtual bool HasItem() const = 0;

 protected:
  std::function<void()> mAction;
};

// Scripted by tests: a status area that may be missing or refuse the item, a
// record of what it was asked, and menus "shown" by a function of the test
// that runs while the menu is open.
class SimulatedStatusBar : public StatusBar {
 public:
  bool IsAvailable() const override { return available; }
  bool CreateItem() override;
  void Configure(const NativeImageRef& image, const QString& toolTip) override;
  void PopUpMenu(const NativeMenuRef& menu, ChosenHandler chosen) override;
  void CancelTracking() override;
  void CloseItem() override;
  bool HasItem() const override { return hasItem; }
  // At once when configured or without an item; else when configured.
  void WhenShown(std::function<void()> then) override;

  // A press on the item, as the desktop reports it.
  void Click();
  // Picks an item of the open menu, as the user would.
  void Choose(const NativeMenuItemRef& item);

  bool available = true;
  bool refuseItem = false;
  // Makes the next configure, close, pop-up or cancel raise with this message.
  QString failConfigure;
  QString failClose;
  QString failPopUp;
  QString failCancel;
  // Runs inside PopUpMenu, while the menu is open.
  std::function<void(const NativeMenuRef& menu)> whileOpen;

  bool hasItem = false;
  bool shown = false;
  bool open = false;
  NativeImageRef image;
  QString toolTip;
  QList<NativeMenuRef> shownMenus;
  QStringList calls;

 private:
  ChosenHandler mChosen;
  QList<std::function<void()>> mWaiting;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
StatusBar& statusBar();
void SetStatusBar(std::unique_ptr<StatusBar> bar);
}  // namespace Platform
