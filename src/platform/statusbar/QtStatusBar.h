#pragma once
// The status item as a QSystemTrayIcon in the freedesktop system tray. A
// press on the icon, left or right, is reported at once; the menu is a QMenu
// rendered from the model, run modally at the icon. A template image is
// tinted to stand out on the tray and follows the tray's changes.

#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/statusbar/StatusBar.h"
#include "platform/statusbar/TrayAppearance.h"

class QMenu;
class QSystemTrayIcon;

class QtStatusBar : public QObject, public StatusBar {
  Q_OBJECT

 public:
  // Without an appearance, the tray is taken to look like the panel's
  // palette.
  explicit QtStatusBar(std::unique_ptr<TrayAppearance> appearance = nullptr);
  ~QtStatusBar() override;

  bool IsAvailable() const override;
  bool CreateItem() override;
  void Configure(const NativeImageRef& image, const QString& toolTip) override;
  void PopUpMenu(const NativeMenuRef& menu, ChosenHandler chosen) override;
  void CancelTracking() override;
  void CloseItem() override;
  bool HasItem() const override { return mItem != nullptr; }
  // Once the tray shows the icon (an embedding tray has taken it), or after
  // kShownLimitMs without a tray that does.
  void WhenShown(std::function<void()> then) override;

  // The tray icon object, for its picture and signals; null without an item.
  QSystemTrayIcon* Item() const { return mItem.get(); }

  // Where the menu, placed by Qt under the icon at `menu`, goes: there when
  // it fits above the available bottom, else just above the icon, never
  // above the available top.
  static QPoint MenuPlacement(const QRect& icon, const QRect& menu, const QRect& available);

  // Where the tray shows the icon: in Qt's points, and the screen it is on
  // (its geometry in points, and pixels a point). The icon is invalid while
  // the tray has not taken it.
  struct IconPlace {
    QRect icon;
    QRect screen;
    qreal ratio = 1;
  };
  // The icon's place in the window system's pixels: Qt scales each screen
  // from its top left corner, which stays where it is.
  static QRect InPixels(const IconPlace& place);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Where the tray shows the icon now, as Qt tells; tests place it.
  virtual IconPlace Place() const;

 private:
  void ShowIcon();
  void RetintOnceEmbedded(int attempts = 50);
  void WaitUntilShown(int attempts);

  std::unique_ptr<TrayAppearance> mAppearance;
  std::unique_ptr<QSystemTrayIcon> mItem;
  NativeImageRef mImage;
  QColor mTint;
  QPointer<QMenu> mOpenMenu;
  QList<std::function<void()>> mWaiting;
  bool mWaitingTimer = false;
};
