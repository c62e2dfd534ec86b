/*
 * Turns events of a popup's list into calls on the popup that owns it. An event filter on the
 * list's container maps Show to the opening call and Hide to the closing one, while a new current
 * row or a pointer entering an item asks for a repaint.
 */
#include "ui/controls/TQRPopupMenuHook.h"

#include <QEvent>
#include <QItemSelectionModel>

#include "ui/controls/PopupMenuTQR.h"

TQRPopupMenuHook::TQRPopupMenuHook(QAbstractItemView* menu, PopupMenuTQR* owner)
    : Owner(owner), mMenu(menu), mHandle(quintptr(menu)) {
  if (!menu) return;
  // The list opens and closes with the popup frame around it.
  mContainer = menu->parentWidget() ? menu->parentWidget() : menu;
  mContainer->installEventFilter(this);
  // This binds to the selection model the list has now, so the list needs its model before the
  // hook is built.
  if (QItemSelectionModel* selection = menu->selectionModel())
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { willHighlightItem(current); });
  connect(menu, &QAbstractItemView::entered, this,
          [this](const QModelIndex& item) { willHighlightItem(item); });
}

TQRPopupMenuHook::~TQRPopupMenuHook() {
  if (mContainer) mContainer->removeEventFilter(this);
}

PopupMenuTQR* TQRPopupMenuHook::TQROwner() const { return Owner.data(); }

void TQRPopupMenuHook::WillOpen() {
  if (PopupMenuTQR* owner = TQROwner()) owner->TQR_MenuWillOpen();
}

void TQRPopupMenuHook::DidClose() {
  if (PopupMenuTQR* owner = TQROwner()) owner->TQR_MenuDidClose();
}

// The highlight reaches the popup only as a repaint of its rows.
void TQRPopupMenuHook::willHighlightItem(const QModelIndex&) {
  if (PopupMenuTQR* owner = TQROwner()) owner->TQR_RefreshCustomMenuViews();
}

bool TQRPopupMenuHook::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mContainer) {
    if (event->type() == QEvent::Show) WillOpen();
    if (event->type() == QEvent::Hide) DidClose();
  }
  // The base returns false, so the container still handles both events.
  return QObject::eventFilter(watched, event);
}
