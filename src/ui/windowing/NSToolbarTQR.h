#pragma once
// The window toolbar on a QToolBar, with the shape of the platform toolbar it
// stands for: a list of items that the toolbar answers its questions from
// (which items exist, which show by default, which can be selected), display
// and size modes, one selected item, and items that report a click to their
// facade. What has no form here (the customisation palette, autosaving) is
// kept as state and does nothing.

#include <QAction>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <memory>

#include "app/PictureTQR.h"
#include "ui/windowing/CrossToolbarItemTQR.h"

class QWidget;
class CrossToolbarTQR;
class NSToolbarTQR;

// What receives the presses of toolbar items: the toolbar facade.
class ButtonInterfaceTQR {
 public:
  virtual ~ButtonInterfaceTQR() = default;
  virtual void ButtonPressed(const QString& identifier) = 0;
  // An entry of a framework toolbar item's menu was chosen; the toolbar item
  // is the button, named after its description.
  virtual void MenuItemSelected(QAction* toolbarItem, QAction* menuItem) = 0;
};

// An item image: one picture, the scale it was made for, and whether it is a
// template, drawn as a mask in the colour of the current appearance.
struct NSImageTQR {
  PictureRef Picture;
  int Scale = 1;
  bool Template = false;
};
using NSImageRef = std::shared_ptr<NSImageTQR>;

// The identifiers of the toolbar's own space items.
inline const QString NSToolbarSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
inline const QString NSToolbarFlexibleSpaceItemIdentifier =
    QStringLiteral("NSToolbarFlexibleSpaceItem");

class NSToolbarItemTQR {
 public:
  explicit NSToolbarItemTQR(const QString& identifier = QString());
  ~NSToolbarItemTQR();
  NSToolbarItemTQR(const NSToolbarItemTQR&) = delete;
  NSToolbarItemTQR& operator=(const NSToolbarItemTQR&) = delete;

  QString ItemIdentifier() const { return mIdentifier; }
  bool IsSpace() const;

  QString Label() const { return mLabel; }
  void SetLabel(const QString& label);
  QString PaletteLabel() const { return mPaletteLabel; }
  void SetPaletteLabel(const QString& label);
  bool Enabled() const { return mEnabled; }
  void SetEnabled(bool enabled);
  bool Autovalidates() const { return mAutovalidates; }
  void SetAutovalidates(bool on) { mAutovalidates = on; }
  NSImageRef Image() const { return mImage; }
  void SetImage(NSImageRef image);
  bool Bordered() const { return mBordered; }
  void SetBordered(bool bordered);

  // Strong in the platform: the facade owns the toolbar, so a plain pointer.
  ButtonInterfaceTQR* ButtonInterface = nullptr;
  bool IsToggleButton = false;
  bool IconIsTemplate = false;

  // The user clicked the item.
  void Action();

  // The toolbar whose widget shows the item.
  void SetOwner(NSToolbarTQR* toolbar) { mOwner = toolbar; }
  // The widget showing the item, once the toolbar was attached.
  QAction* ShownAction() const { return mAction.data(); }

 private:
  friend class NSToolbarTQR;
  void Changed();

  QString mIdentifier;
  QString mLabel;
  QString mPaletteLabel;
  bool mEnabled = true;
  bool mAutovalidates = true;
  NSImageRef mImage;
  bool mBordered = true;
  NSToolbarTQR* mOwner = nullptr;
  QPointer<QAction> mAction;
  // The image and text colour the action's icon was last drawn from.
  NSImageRef mDrawnImage;
  QRgb mDrawnTint = 0;
  bool mIconDrawn = false;
};
using NSToolbarItemRef = std::shared_ptr<NSToolbarItemTQR>;
// The name the application object's border switch knows the items by.
using NativeToolbarItem = NSToolbarItemTQR;
using NativeToolbarItemRef = NSToolbarItemRef;

namespace ToolbarDisplayMode {
inline constexpr qint64 kDefault = 0;
inline constexpr qint64 kIconAndLabel = 1;
inline constexpr qint64 kIconOnly = 2;
inline constexpr qint64 kLabelOnly = 3;
}  // namespace ToolbarDisplayMode
namespace ToolbarSizeMode {
inline constexpr qint64 kDefault = 0;
inline constexpr qint64 kRegular = 1;
inline constexpr qint64 kSmall = 2;
}  // namespace ToolbarSizeMode

class NSToolbarTQR {
 public:
  explicit NSToolbarTQR(const QString& identifier = QString());
  ~NSToolbarTQR();
  NSToolbarTQR(const NSToolbarTQR&) = delete;
  NSToolbarTQR& operator=(const NSToolbarTQR&) = delete;

  QString Identifier() const { return mIdentifier; }
  // Every item made by AddItemTQR, spaces included, in order. An entry may be
  // null (the application object's border switch passes over it).
  QList<NSToolbarItemRef> xItems;

  // Makes the native item of one description and appends it; the facade
  // adds every item before the toolbar is attached.
  void AddItemTQR(CrossToolbarTQR* facade, const CrossToolbarItemRef& item);

  // The toolbar's questions to itself, answered from xItems.
  NSToolbarItemRef itemForItemIdentifier(const QString& identifier, bool willBeInserted) const;
  QStringList toolbarAllowedItemIdentifiers() const;
  QStringList toolbarDefaultItemIdentifiers() const;
  QStringList toolbarSelectableItemIdentifiers() const;

  // The item image for the highlight redraw: the selected icon while
  // highlighted, else the icon; 2x above scale 1.0. No template flag.
  static NSImageRef CreateImageTQR(double scale, const CrossToolbarItemTQR& item);

  bool AllowsUserCustomization = false;
  bool AutosavesConfiguration = false;
  qint64 DisplayMode() const { return mDisplayMode; }
  void SetDisplayMode(qint64 mode);
  qint64 SizeMode() const { return mSizeMode; }
  void SetSizeMode(qint64 mode);
  // The stored flag: a toolbar of a window not yet shown is still visible.
  bool IsVisible() const { return mVisible; }
  void SetVisible(bool visible);
  QString SelectedItemIdentifier() const { return mSelected; }
  void SetSelectedItemIdentifier(const QString& identifier);
  // No palette here; counted so the command can be seen to arrive.
  void runCustomizationPalette() { ++mCustomizationRuns; }
  int CustomizationRuns() const { return mCustomizationRuns; }

  // The widget, made when the toolbar is first attached to a window; null
  // before and once the window has gone.
  QToolBar* Widget() const { return mBar.data(); }
  QToolBar* CreateWidget(QWidget* window);
  // Off the window, for good.
  void ReleaseWidget();

 private:
  friend class NSToolbarItemTQR;
  void Render(NSToolbarItemTQR& item);
  void RenderAll();

  QString mIdentifier;
  qint64 mDisplayMode = ToolbarDisplayMode::kDefault;
  qint64 mSizeMode = ToolbarSizeMode::kDefault;
  bool mVisible = true;
  QString mSelected;
  int mCustomizationRuns = 0;
  QPointer<QToolBar> mBar;
};
using NSToolbarRef = std::shared_ptr<NSToolbarTQR>;
