/*
 * Opens the status menu when the hot key is released, provided start-up has been handled and a
 * status item exists.
 */
#include "statusmenu/TesmerHotKeyTQR.h"

#include "app/CoreBasicUI.h"
#include "app/Startup.h"
#include "statusmenu/StatusMenuItem.h"

void TesmerHotKeyTQR::KeyDown() {}

void TesmerHotKeyTQR::KeyUp() { OpenStatusMenu(); }

void TesmerHotKeyTQR::OpenStatusMenu() {
  if (!Startup::ApplicationStartupHandled || !StatusMenuItem::eStatusItem) return;
  CoreBasicUI::ActivateApplication();
  StatusMenuItem::eStatusItem->RequestMenu();
}
