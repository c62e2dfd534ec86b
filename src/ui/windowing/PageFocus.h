#pragma once
// Where the keyboard goes when a page panel (a stack of panes, the tabs of a
// tab panel) brings another page to the front.

class QWidget;

namespace Windowing {

// The page takes the keyboard at its first control that Tab reaches, unless
// the keyboard already is on the page or on the tabs that show it. Qt itself
// moves the keyboard along only from a control of the page left behind, not
// when the last page's controls were all off and left it nowhere.
void FocusFirstControl(QWidget* page);
// Every page panel inside the window does so for each page it brings to the
// front from now on.
void FocusPagesAsShown(QWidget* window);

}  // namespace Windowing
