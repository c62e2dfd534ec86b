#include "ui/windowing/WindowMenu.h"

#include "app/MenuItemAccessors.h"
#include "ui/windowing/WindowTQR.h"

namespace CoreBasicUI {
void WindowMenuEnable() {
  RequiredMenuItem(HelpDebugLog()).Enable();
  bool listed = false;
  for (QWidget* window : Windowing::ApplicationWindows()) {
    auto* ours = qobject_cast<WindowTQR*>(window);
    if (ours && ours->isVisible() && ours->IncludeInWindowMenu) listed = true;
  }
  RequiredMenuItem(EditPreferences()).Enable();
  if (listed) RequiredMenuItem(WindowBringAlltoFront()).Enable();
}
}  // namespace CoreBasicUI
