/*
 * Turns item descriptions into QAction buttons on a QToolBar and passes what the user does with
 * them to ButtonInterface. AddItemTQR copies an item's state into a new button once, so later
 * changes to the item do not reach it. Presses and menu choices are dropped once Close has set
 * mClosed or while ButtonInterface is null.
 */
#include "ui/windowing/OmToolbarTQR.h"

#include <QPixmap>

#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowTQR.h"

OmToolbarTQR::OmToolbarTQR(QWidget* parent) : QToolBar(parent) {}

OmToolbarTQR::~OmToolbarTQR() { ButtonInterface = nullptr; }

void OmToolbarTQR::Close() {
  if (mClosed) return;
  mClosed = true;
  hide();
  // Deletion waits for the event loop, so a button's handler can close the toolbar it is running
  // in.
  deleteLater();
}

void OmToolbarTQR::AddItemTQR(CrossToolbarTQR*, const CrossToolbarItemRef& item) {
  if (!item) return;
  auto* button = new OmToolbarButton(this);
  button->setObjectName(item->Identifier);
  QString caption = item->Caption;
  // Qt reads a single ampersand as a mnemonic mark: "Cut & Paste" is stored and shown as "Cut &&
  // Paste", while the item keeps its own text.
  button->Caption = caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  button->setText(button->Caption);
  button->Tag = item->Tag;
  if (item->Icon) {
    const QWidget* holder = window();
    // Only a ratio of exactly 2.0 takes Pic2x here, whereas CreateImageTQR takes it for 1.5 too.
    const bool twoX = holder && holder->devicePixelRatioF() == 2.0;
    button->Icon = twoX ? item->Icon->Pic2x : item->Icon->Pic;
    if (button->Icon) button->setIcon(QIcon(QPixmap::fromImage(*button->Icon)));
  }
  button->ButtonStyle =
      item->Style == ToolbarItemStyle::kSpace ? ToolbarItemStyle::kSeparatorSpace : item->Style;
  if (button->ButtonStyle == ToolbarItemStyle::kToggle) {
    button->Pressed = item->Pressed;
    button->setCheckable(true);
    button->setChecked(item->Pressed);
  }
  button->Enabled = item->Enabled;
  button->setEnabled(item->Enabled);
  connect(button, &QAction::triggered, this,
          [this, button] { Windowing::Guarded("Pressed", [&] { Pressed(button); }); });
  addAction(button);
  mButtons << button;
}

PictureRef OmToolbarTQR::CreateImageTQR(double scale, const CrossToolbarItemTQR& item) {
  const bool twoX = scale > 1.0;
  if (item.Highlighted && item.SelectedIcon)
    return twoX ? item.SelectedIcon->Pic2x : item.SelectedIcon->Pic;
  if (!item.Icon) return nullptr;
  return twoX ? item.Icon->Pic2x : item.Icon->Pic;
}

void OmToolbarTQR::Pressed(OmToolbarButton* button) {
  if (mClosed || !button || !ButtonInterface) return;
  ButtonInterface->ButtonPressed(button->Name());
}

void OmToolbarTQR::MenuItemSelected(OmToolbarButton* button, QAction* menuItem) {
  if (mClosed || !ButtonInterface) return;
  ButtonInterface->MenuItemSelected(button, menuItem);
}
