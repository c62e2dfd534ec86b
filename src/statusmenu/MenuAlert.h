#pragma once
// How the status menu's actions tell the user of a failure: the application
// comes to the front, then one application-modal message box.

#include <QString>

#include "app/CoreBasicUI.h"

inline void ShowMenuAlert(const QString& text) {
  CoreBasicUI::ActivateApplication();
  CoreBasicUI::MsgBoxTQR(text, false, true, false, nullptr);
}
