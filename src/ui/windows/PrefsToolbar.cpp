/*
 * Fills a toolbar from a list of items and leaves the selection to an action group instead of
 * storing it separately. Each identifier becomes its action's object name, and finding, selecting
 * and listing buttons all go through that name. CreateToolbar has to run before a button can be
 * found, and clicks leave through onAction.
 */
#include "ui/windows/PrefsToolbar.h"

#include <QActionGroup>
#include <QIcon>
#include <QPixmap>
#include <QSizePolicy>

namespace {
constexpr int kRegularIcon = 32;
constexpr int kSmallIcon = 24;

QIcon IconOf(const PictureTQRRef& picture) {
  QIcon icon;
  if (!picture) return icon;
  if (picture->Pic) icon.addPixmap(QPixmap::fromImage(*picture->Pic));
  if (picture->Pic2x) {
    QPixmap dense = QPixmap::fromImage(*picture->Pic2x);
    // With a ratio of 2, Qt counts a 64-pixel image as 32 points, so the icon treats it as the
    // high-density picture and not as a larger one.
    dense.setDevicePixelRatio(2);
    icon.addPixmap(dense);
  }
  return icon;
}
}  // namespace

PrefsToolbar::PrefsToolbar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  // The window's own menu would offer to hide it; the View menu does that.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void PrefsToolbar::CreateToolbar(const QList<Item>& items, int viewMode, int viewSize,
                                 bool visible) {
  clear();
  delete mGroup;
  mGroup = new QActionGroup(this);
  // Checking one button unchecks the others, and the checked one can be unchecked too. A click on
  // the selected button clears it and still raises triggered, whereas setChecked in
  // SetButtonPushed raises no triggered and so does not call onAction.
  mGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const Item& item : items) {
    if (item.style == kFlexibleSpace) {
      auto* space = new QWidget(this);
      space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      addWidget(space);
      continue;
    }
    QAction* action = addAction(IconOf(item.icon), item.caption);
    action->setObjectName(item.identifier);
    action->setCheckable(item.style == kSelectableButton);
    if (action->isCheckable()) mGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, id = item.identifier] {
      if (onAction) onAction(id);
    });
  }
  SetViewMode(viewMode);
  SetViewSize(viewSize);
  setVisible(visible);
}

QAction* PrefsToolbar::Find(const QString& identifier) const {
  for (QAction* action : actions())
    if (action->objectName() == identifier) return action;
  return nullptr;
}

void PrefsToolbar::SetButtonPushed(const QString& identifier, bool pushed) {
  QAction* action = Find(identifier);
  if (!action || !action->isCheckable()) return;
  if (pushed || action->isChecked()) action->setChecked(pushed);
}

QString PrefsToolbar::SelectedIdentifier() const {
  QAction* checked = mGroup ? mGroup->checkedAction() : nullptr;
  return checked ? checked->objectName() : QString();
}

QStringList PrefsToolbar::Identifiers() const {
  QStringList ids;
  for (QAction* action : actions())
    if (!action->objectName().isEmpty()) ids << action->objectName();
  return ids;
}

void PrefsToolbar::SetViewMode(int mode) {
  // Values outside 1 to 3 become 1, which keeps the table index below within 0 to 2: mode 3 picks
  // text only, mode 7 picks text under icon.
  mViewMode = mode >= 1 && mode <= 3 ? mode : 1;
  static const Qt::ToolButtonStyle kStyles[] = {Qt::ToolButtonTextUnderIcon, Qt::ToolButtonIconOnly,
                                                Qt::ToolButtonTextOnly};
  setToolButtonStyle(kStyles[mViewMode - 1]);
}

void PrefsToolbar::SetViewSize(int size) {
  mViewSize = size == 2 ? 2 : 1;
  const int side = mViewSize == 2 ? kSmallIcon : kRegularIcon;
  setIconSize(QSize(side, side));
}
