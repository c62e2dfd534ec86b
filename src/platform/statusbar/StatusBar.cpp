/*
 * Plays a desktop's status area in memory: calls are logged by name, flags hold whether the item
 * exists, shows or has its menu open, and the refuse and fail fields steer the outcome. CreateItem
 * and then Configure bring the item up and release what WhenShown held back.
 */
#include "platform/statusbar/StatusBar.h"

#include "base/RuntimeException.h"

bool SimulatedStatusBar::CreateItem() {
  calls.append(QStringLiteral("CreateItem"));
  hasItem = !refuseItem;
  return hasItem;
}

void SimulatedStatusBar::Configure(const NativeImageRef& newImage, const QString& newToolTip) {
  calls.append(QStringLiteral("Configure"));
  // The message is emptied as it is thrown, so one setting fails one call.
  if (!failConfigure.isEmpty()) throw PlatformException(std::exchange(failConfigure, {}));
  image = newImage;
  toolTip = newToolTip;
  shown = true;
  // The list is emptied first, so a callback may call WhenShown again without changing the list
  // being walked.
  for (const std::function<void()>& then : std::exchange(mWaiting, {})) then();
}

void SimulatedStatusBar::WhenShown(std::function<void()> then) {
  if (shown || !hasItem)
    then();
  else
    mWaiting.append(std::move(then));
}

void SimulatedStatusBar::PopUpMenu(const NativeMenuRef& menu, ChosenHandler chosen) {
  calls.append(QStringLiteral("PopUpMenu"));
  if (!failPopUp.isEmpty()) throw PlatformException(std::exchange(failPopUp, {}));
  shownMenus.append(menu);
  mChosen = std::move(chosen);
  open = true;
  // Choose reaches the handler only during this call.
  if (whileOpen) whileOpen(menu);
  open = false;
  mChosen = nullptr;
}

void SimulatedStatusBar::CancelTracking() {
  calls.append(QStringLiteral("CancelTracking"));
  if (!failCancel.isEmpty()) throw PlatformException(std::exchange(failCancel, {}));
  open = false;
}

void SimulatedStatusBar::CloseItem() {
  calls.append(QStringLiteral("CloseItem"));
  if (!failClose.isEmpty()) throw PlatformException(std::exchange(failClose, {}));
  hasItem = false;
  shown = false;
}

void SimulatedStatusBar::Click() {
  if (hasItem && mAction) mAction();
}

void SimulatedStatusBar::Choose(const NativeMenuItemRef& item) {
  if (open && mChosen && item) mChosen(item);
}

namespace Platform {
namespace {
std::unique_ptr<StatusBar>& Current() {
  static std::unique_ptr<StatusBar> bar = std::make_unique<SimulatedStatusBar>();
  return bar;
}
}  // namespace

StatusBar& statusBar() { return *Current(); }
// Destroys the previous bar, so references from statusBar() must not be kept across this.
void SetStatusBar(std::unique_ptr<StatusBar> bar) { Current() = std::move(bar); }
}  // namespace Platform
