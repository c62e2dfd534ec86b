#include "ui/windowing/WindowMenu.h"

#include <algorithm>

#include "app/MenuItemAccessors.h"
#include "ui/windowing/WindowTQR.h"

namespace CoreBasicUI {
void WindowMenuEnable() {
  RequiredMenuItem(HelpDebugLog()).Enable();
  const QList<QWidget*> windows = Windowing::ApplicationWindows();
  const bool listed = std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
    auto* ours = qobject_cast<WindowTQR*>(window);
    return ours && ours->isVisible() && ours->IncludeInWindowMenu;
  });
  RequiredMenuItem(EditPreferences()).Enable();
  if (listed) RequiredMenuItem(WindowBringAlltoFront()).Enable();
}
}  // namespace CoreBasicUI
