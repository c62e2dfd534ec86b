#pragma once
// Passes the opening, closing and highlighting of a rich popup's list on to
// the popup, which repaints its row views. It holds the popup weakly: once the
// popup is gone its events do nothing.

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>

class PopupMenuTQR;

class TQRPopupMenuHook : public QObject {
 public:
  // Binds to the list `menu` that already sits behind the popup.
  TQRPopupMenuHook(QAbstractItemView* menu, PopupMenuTQR* owner);
  ~TQRPopupMenuHook() override;

  // The owning popup, or null.
  PopupMenuTQR* TQROwner() const;
  // Which list the hook is bound to.
  quintptr MenuHandle() const { return mHandle; }

  void WillOpen();
  void DidClose();
  void willHighlightItem(const QModelIndex& item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<PopupMenuTQR> Owner;
  QPointer<QAbstractItemView> mMenu;
  QPointer<QWidget> mContainer;
  quintptr mHandle = 0;
};
