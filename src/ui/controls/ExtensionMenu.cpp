/*
 * Builds menu actions and their icons, throwing NilObjectException where a needed object is null.
 * An action's extra settings are kept as dynamic properties, and the menu it is added to owns it.
 */
#include "ui/controls/ExtensionMenu.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <memory>

#include "app/ExtensionGraphics.h"
#include "base/RuntimeException.h"

namespace ExtensionMenu {

namespace {
void Require(const void* object) {
  if (!object) throw NilObjectException();
}

// Callers check picture for null first, as it is dereferenced here. A 32 by 32 pixel Pic2x becomes
// a 16 by 16 point icon.
QIcon SharpIcon(const PictureTQRRef& picture) {
  Require(picture->Pic2x.get());
  PictureRef copy = ExtensionGraphics::CloneTQR(picture->Pic2x);
  ExtensionGraphics::SetResolutionTQR(*copy, 144);
  QPixmap pixmap = QPixmap::fromImage(*copy);
  // Twice the pixels at the point size of the 1x picture.
  pixmap.setDevicePixelRatio(2.0);
  return QIcon(pixmap);
}
}  // namespace

void AddSeparatorTQR(QMenu* parent) {
  Require(parent);
  auto* item = new QAction(parent);
  item->setText(QStringLiteral("-"));
  item->setSeparator(true);
  item->setProperty(kAutoEnabledProperty, false);
  item->setEnabled(false);
  parent->addAction(item);
}

void AppendTQR(QMenu* parent, const QString& text, const QVariant& tag, bool enabled,
               const PictureTQRRef& icon, bool checked, const QString& name, bool autoEnabled,
               qint64 index) {
  // Held here until the menu is known to exist, so an exception from the icon or the menu check
  // deletes the action.
  auto item = std::make_unique<QAction>();
  if (icon) item->setIcon(SharpIcon(icon));
  item->setText(text);
  item->setData(tag);
  item->setEnabled(enabled);
  // Must precede setChecked, which has no effect on an action that is not checkable.
  item->setCheckable(checked);
  item->setChecked(checked);
  item->setObjectName(name);
  item->setProperty(kAutoEnabledProperty, autoEnabled);
  if (index != -1) item->setProperty(kIndexProperty, index);
  Require(parent);
  item->setParent(parent);
  parent->addAction(item.release());
}

void IconTQR(QAction* item, const PictureTQRRef& picture) {
  Require(item);
  item->setIcon(picture ? SharpIcon(picture) : QIcon());
}

}  // namespace ExtensionMenu
