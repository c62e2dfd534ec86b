#pragma once
// The toolbar made of the framework's own toolbar control: buttons made from
// the item descriptions, presses and menu choices forwarded to the facade.
// The facade closes one handed to it and builds the native toolbar instead.

#include <QAction>
#include <QToolBar>
#include <QVariant>

#include "ui/windowing/CrossToolbarItemTQR.h"

class ButtonInterfaceTQR;
class CrossToolbarTQR;

// One button of the framework toolbar; its object name is the item's name.
class OmToolbarButton : public QAction {
  Q_OBJECT

 public:
  explicit OmToolbarButton(QObject* parent = nullptr) : QAction(parent) {}
  QString Name() const { return objectName(); }
  QString Caption;
  QVariant Tag;
  PictureRef Icon;
  qint64 ButtonStyle = 0;
  bool Pressed = false;
  bool Enabled = true;
};

class OmToolbarTQR : public QToolBar {
  Q_OBJECT

 public:
  explicit OmToolbarTQR(QWidget* parent = nullptr);
  ~OmToolbarTQR() override;

  // Receives the presses; released with the toolbar.
  ButtonInterfaceTQR* ButtonInterface = nullptr;

  QList<OmToolbarButton*> Buttons() const { return mButtons; }
  // The framework's close: the control leaves its window; a closed toolbar
  // raises nothing.
  void Close();
  bool IsClosed() const { return mClosed; }

  // The facade is not used.
  void AddItemTQR(CrossToolbarTQR* facade, const CrossToolbarItemRef& item);
  // The selected icon while highlighted, else the icon; 2x above scale 1.0.
  static PictureRef CreateImageTQR(double scale, const CrossToolbarItemTQR& item);

  // The framework's events.
  void Pressed(OmToolbarButton* button);
  void MenuItemSelected(OmToolbarButton* button, QAction* menuItem);

 private:
  QList<OmToolbarButton*> mButtons;
  bool mClosed = false;
};
