#pragma once
// The status item as a QSystemTrayIcon in the freedesktop system tray. A
// press on the icon is reported at once; the menu is a QMenu rendered from
// the model, run modally at the icon.

#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/statusbar/StatusBar.h"

class QMenu;
class QSystemTrayIcon;

class QtStatusBar : public QObject, public StatusBar {
  Q_OBJECT

 public:
  QtStatusBar();
  ~QtStatusBar() override;

  bool IsAvailable() const override;
  bool CreateItem() override;
  void Configure(const NativeImageRef& image, const QString& toolTip) override;
  void PopUpMenu(const NativeMenuRef& menu, ChosenHandler chosen) override;
  void CancelTracking() override;
  void CloseItem() override;
  bool HasItem() const override { return mItem != nullptr; }

 private:
  std::unique_ptr<QSystemTrayIcon> mItem;
  QPointer<QMenu> mOpenMenu;
};
