#include "app/BusinessNSStatusMenuItemTQR.h"

#include "base/DebugLog.h"
#include "base/RuntimeException.h"

bool BusinessNSStatusMenuItemTQR::MenuItemSelected() {
  try {
    Platform::installedApplications().Launch(Tag);
  } catch (const RuntimeException& e) {
    // Another program that will not start must not end this one.
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: could not open ") + Tag.name +
                             QStringLiteral(": ") + e.Message());
  }
  return false;
}
