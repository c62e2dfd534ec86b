#pragma once
// Helpers on the framework's menus: append a separator, append a fully set-up
// item in one call, and give an item a sharp icon from the 2x picture of a
// two-resolution picture. Items made here are plain actions: they do not
// switch themselves off before a menu bar shows.

#include <QString>
#include <QVariant>

#include "app/PictureTQR.h"

class QAction;
class QMenu;

namespace ExtensionMenu {
// An item's auto-enable setting and index, kept as properties of the action.
inline constexpr const char* kAutoEnabledProperty = "autoEnabled";
inline constexpr const char* kIndexProperty = "index";

// Appends a disabled, not auto-enabled separator. NilObjectException: no menu.
void AddSeparatorTQR(QMenu* parent);
// Appends an item set up as given; index -1 leaves the index unset.
// NilObjectException: no menu, or a picture without its 2x representation
// (then nothing is appended).
void AppendTQR(QMenu* parent, const QString& text, const QVariant& tag, bool enabled,
               const PictureTQRRef& icon, bool checked, const QString& name, bool autoEnabled,
               qint64 index);
// The item's icon: a copy of the picture's 2x representation at 144 dpi, or
// none for no picture. NilObjectException: no item, or no 2x representation.
void IconTQR(QAction* item, const PictureTQRRef& picture);
}  // namespace ExtensionMenu
