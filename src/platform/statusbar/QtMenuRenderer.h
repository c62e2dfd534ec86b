#pragma once
// Shows a menu model with Qt's widgets. Titles are plain text: never markup,
// never mnemonics. A row with a styled title shows its text in the title's
// weight and its badges drawn after it, through a style that keeps the
// platform's own hover, check marks, icons and keyboard navigation.

#include <functional>

#include "platform/menus/MenuServices.h"

class QMenu;
class QWidget;

namespace QtMenuRenderer {

using ChosenHandler = std::function<void(const NativeMenuItemRef& item)>;

// A new menu for the model, owned by the caller. Submenus are filled when
// they are about to show, or all at once with `deep`. `chosen` hears of the
// item the user picks.
QMenu* Render(const NativeMenuRef& menu, ChosenHandler chosen, QWidget* parent = nullptr,
              bool deep = false);

// The text of an action showing this title: "&" is a plain ampersand and a
// tab is a space.
QString ActionText(const QString& title);

}  // namespace QtMenuRenderer
