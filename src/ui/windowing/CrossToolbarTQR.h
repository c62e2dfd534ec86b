#pragma once
// The one object through which a window owns and drives its toolbar. It sits
// among the window's controls and draws nothing; CreateToolbar builds the
// native toolbar from the window's item descriptions and attaches it, and a
// press on an item comes back as the Action signal with its description.
// Items are addressed by identifier: setters act on every item that carries
// it, getters on the first; an identifier no item has is ignored.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/windowing/CrossToolbarItemTQR.h"
#include "ui/windowing/NSToolbarTQR.h"
#include "ui/windowing/OmToolbarTQR.h"

class QMenu;

class CrossToolbarTQR : public QWidget, public ButtonInterfaceTQR {
  Q_OBJECT

 public:
  explicit CrossToolbarTQR(QWidget* parent = nullptr);
  ~CrossToolbarTQR() override;

  // The native toolbar of the last CreateToolbar; none before and after
  // TearDownToolbar.
  NSToolbarRef xMacToolbar;
  // The descriptions handed to CreateToolbar, in order.
  QList<CrossToolbarItemRef> xItems;
  // The window's scale factor as a whole number, taken by CreateToolbar.
  qint64 Scaling = 0;
  // A framework toolbar reference; nothing assigns it.
  QPointer<OmToolbarTQR> xWinToolbar;

  // Closes the framework toolbar given, builds the native toolbar with these
  // settings and items and attaches it to the window. The facade must sit on
  // a WindowTQR (NilObjectException otherwise). A second call without
  // TearDownToolbar replaces the toolbar and appends the new descriptions.
  void CreateToolbar(OmToolbarTQR* frameworkToolbar, const QString& identifier,
                     bool allowsCustomization, bool autosaves, qint64 displayMode, qint64 sizeMode,
                     bool visible, const QList<CrossToolbarItemRef>& items);
  void TearDownToolbar();

  void ButtonPressed(const QString& identifier) override;
  void MenuItemSelected(QAction* toolbarItem, QAction* menuItem) override;

  // Read 0 or false, and ignore assignments, without a native toolbar.
  bool IsCustomizable() const;
  bool Visible() const;
  void SetVisible(bool visible);
  void ShowCustomizationSheet();
  qint64 ViewMode() const;
  void SetViewMode(qint64 mode);
  qint64 ViewSize() const;
  void SetViewSize(qint64 size);

  // Item state, by identifier.
  void SetButtonEnabled(const QString& identifier, bool enabled);
  // True makes it the toolbar's selected item, even when no item has it.
  void SetButtonPushed(const QString& identifier, bool pushed);
  bool GetButtonPushed(const QString& identifier) const;
  void SetButtonCaption(const QString& identifier, const QString& caption);
  QString GetButtonCaption(const QString& identifier) const;
  // Highlights the descriptions of that identifier, clears every other, and
  // redraws the native items' images from their descriptions. The value is
  // not read: nothing asks for un-highlighting.
  void SetButtonHighlighted(const QString& identifier, bool highlighted = true);
  // No picture removes the image.
  void SetButtonIcon(const QString& identifier, const PictureTQRRef& picture);
  void SetButtonBordred(const QString& identifier, bool bordered);
  NSToolbarItemRef GetToolbarItemMac(const QString& identifier) const;
  CrossToolbarItemRef GetToolbarItemCross(const QString& identifier) const;

  // How a drop-down item's menu is shown; returns the chosen entry or null.
  // Tests replace it; by default the menu opens at the mouse and waits.
  static std::function<QAction*(QMenu*)>& PopupMenu();

  // The window closes the control with itself.
  void HandleClosing();

 signals:
  void Action(const CrossToolbarItemRef& item);
  void MenuItemSelectedEvent(const CrossToolbarItemRef& item, QAction* menuItem);
  void RequestToolbarDetails();
  void Opening();
  // The handler may fill the menu or replace it (delete the old one first).
  void CreateMenuForItem(const CrossToolbarItemRef& item, QMenu** menu);
  void Closing();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  template <class Fn>
  void ForEachNativeItem(const QString& identifier, Fn&& fn) const;
  bool mHasOpened = false;
  bool mHasClosed = false;
};
