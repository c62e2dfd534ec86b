#pragma once
// The plain description of one toolbar item: a window builds one per button
// or space, in display order, and hands them to its toolbar facade.

#include <QString>
#include <QVariant>
#include <memory>

#include "app/PictureTQR.h"

class CrossToolbarItemTQR;
using CrossToolbarItemRef = std::shared_ptr<CrossToolbarItemTQR>;

// Kinds of item, in the framework's numbering of toolbar button styles.
namespace ToolbarItemStyle {
inline constexpr qint64 kButton = 0;
inline constexpr qint64 kSpace = 1;
inline constexpr qint64 kToggle = 2;
inline constexpr qint64 kDropDown = 3;
inline constexpr qint64 kSeparatorSpace = 5;
inline constexpr qint64 kFlexibleSpace = 6;
}  // namespace ToolbarItemStyle

class CrossToolbarItemTQR {
 public:
  CrossToolbarItemTQR() = default;
  // The icons are not touched.
  CrossToolbarItemTQR(const QString& identifier, const QString& caption, const QVariant& tag,
                      PictureTQRRef icon, qint64 style, bool enabled, bool pressed);
  // A 2x icon taller than 32 pixels is set to declare 32 points (its own
  // dpi raised), in the caller's picture. Raises NilObjectException for an
  // icon without its 2x picture.
  CrossToolbarItemTQR(const QString& identifier, const QString& caption, const QVariant& tag,
                      PictureTQRRef icon, PictureTQRRef selectedIcon, qint64 style, bool enabled,
                      bool pressed);

  QString Identifier;
  QVariant Tag;
  QString Caption;
  bool Enabled = false;
  qint64 Style = ToolbarItemStyle::kButton;
  PictureTQRRef Icon;
  bool Pressed = false;
  PictureTQRRef SelectedIcon;
  bool Highlighted = false;
  bool IconIsTemplate = false;
};
