#pragma once
// Stand-in for the Window-menu upkeep: the part of every menu-bar preparation
// that switches on the Debug Log and Settings items, and Bring All to Front
// while a window is listed. The Window menu's own entries arrive with it.

namespace CoreBasicUI {
void WindowMenuEnable();
}  // namespace CoreBasicUI
