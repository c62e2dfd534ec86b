/*
 * Builds a window's native toolbar from item descriptions and sends presses back to the window as
 * signals. The first show emits Opening and then RequestToolbarDetails, which a handler can answer
 * with CreateToolbar. From then on two lists run side by side, tied by identifier: xItems holds
 * the descriptions that presses are looked up in, xMacToolbar the native items that most setters
 * change. Closing emits its signal and then drops both.
 */
#include "ui/windowing/CrossToolbarTQR.h"

#include <QCursor>
#include <QMenu>
#include <QShowEvent>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "ui/windowing/WindowTQR.h"

namespace {
bool SameIdentifier(const QString& a, const QString& b) { return a == b; }

// Null also when the top-level widget is no WindowTQR, as for a facade without a parent, which is
// its own window.
WindowTQR* WindowOf(const QWidget* control) {
  return control ? qobject_cast<WindowTQR*>(control->window()) : nullptr;
}
}  // namespace

CrossToolbarTQR::CrossToolbarTQR(QWidget* parent) : QWidget(parent) {
  // A control without a view of its own.
  setFixedSize(0, 0);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

CrossToolbarTQR::~CrossToolbarTQR() {
  // The window may keep showing the toolbar a moment longer.
  if (!xMacToolbar) return;
  // Only links to this facade are cut; left in place, they would point to a destroyed object.
  for (const NSToolbarItemRef& item : xMacToolbar->xItems)
    if (item && item->ButtonInterface == this) item->ButtonInterface = nullptr;
}

// The reference is to one function shared by all toolbars, so assigning to it changes every
// drop-down. The default blocks until the menu closes and returns null when nothing was chosen.
std::function<QAction*(QMenu*)>& CrossToolbarTQR::PopupMenu() {
  static std::function<QAction*(QMenu*)> popup = [](QMenu* menu) {
    return menu->exec(QCursor::pos());
  };
  return popup;
}

void CrossToolbarTQR::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (mHasOpened) return;
  // Set before the signals, so a handler that causes another show does not raise them twice.
  mHasOpened = true;
  emit Opening();
  emit RequestToolbarDetails();
}

void CrossToolbarTQR::HandleClosing() {
  if (mHasClosed) return;
  mHasClosed = true;
  // Emitted while the toolbar still stands, so handlers can read its state for the last time.
  emit Closing();
  TearDownToolbar();
}

void CrossToolbarTQR::CreateToolbar(OmToolbarTQR* frameworkToolbar, const QString& identifier,
                                    bool allowsCustomization, bool autosaves, qint64 displayMode,
                                    qint64 sizeMode, bool visible,
                                    const QList<CrossToolbarItemRef>& items) {
  // Happens before the window is looked up, so the old toolbar is closed even when the call then
  // throws.
  if (frameworkToolbar) frameworkToolbar->Close();
  WindowTQR* window = WindowOf(this);
  if (!window) throw NilObjectException(QStringLiteral("The toolbar is on no window."));
  xMacToolbar = std::make_shared<NSToolbarTQR>(identifier);
  xMacToolbar->AllowsUserCustomization = allowsCustomization;
  xMacToolbar->AutosavesConfiguration = autosaves;
  xMacToolbar->SetDisplayMode(displayMode);
  xMacToolbar->SetSizeMode(sizeMode);
  // The fraction is cut: 1.5 becomes 1. SetButtonIcon takes the 2x picture only at exactly 2.
  Scaling = static_cast<qint64>(window->devicePixelRatioF());
  for (const CrossToolbarItemRef& item : items) {
    xMacToolbar->AddItemTQR(this, item);
    // The description is shared with the caller, not copied, so SetButtonHighlighted writes into
    // the caller's own objects.
    xItems << item;
  }
  window->SetNativeToolbar(xMacToolbar);
  window->ShowsToolbarButton = true;
  window->ToolbarStyle = 2;
  xMacToolbar->SetVisible(visible);
  window->SetHeight(window->height());
}

void CrossToolbarTQR::TearDownToolbar() {
  // Off a WindowTQR only the facade's own references are dropped. A second call finds nothing left
  // to do.
  if (WindowTQR* window = WindowOf(this); window && window->NativeToolbar())
    window->SetNativeToolbar(nullptr);
  xMacToolbar.reset();
  xItems.clear();
}

// When several items carry the identifier, Action is emitted once, for the last of them. A
// drop-down item ends the search at once: its menu is shown and no Action follows.
void CrossToolbarTQR::ButtonPressed(const QString& identifier) {
  CrossToolbarItemRef last;
  // A copy: a handler may rebuild the toolbar.
  const QList<CrossToolbarItemRef> items = xItems;
  for (const CrossToolbarItemRef& item : items) {
    if (!item || !SameIdentifier(item->Identifier, identifier)) continue;
    if (item->Style == ToolbarItemStyle::kDropDown) {
      auto* menu = new QMenu(this);
      // The handler gets the address of the pointer, so it can put its own menu there, or null to
      // show none.
      emit CreateMenuForItem(item, &menu);
      if (menu) {
        QAction* chosen = PopupMenu()(menu);
        if (chosen) emit MenuItemSelectedEvent(item, chosen);
        // Deleted from the event loop later, so the chosen entry outlives the handlers that were
        // just given it.
        menu->deleteLater();
      }
      return;
    }
    last = item;
  }
  if (last) emit Action(last);
}

void CrossToolbarTQR::MenuItemSelected(QAction* toolbarItem, QAction* menuItem) {
  if (!xWinToolbar || !toolbarItem) return;
  for (const CrossToolbarItemRef& item : xItems) {
    if (item && SameIdentifier(item->Identifier, toolbarItem->objectName())) {
      emit MenuItemSelectedEvent(item, menuItem);
      return;
    }
  }
}

bool CrossToolbarTQR::IsCustomizable() const {
  return xMacToolbar && xMacToolbar->AllowsUserCustomization;
}

bool CrossToolbarTQR::Visible() const { return xMacToolbar && xMacToolbar->IsVisible(); }

void CrossToolbarTQR::SetVisible(bool visible) {
  if (xMacToolbar) xMacToolbar->SetVisible(visible);
}

void CrossToolbarTQR::ShowCustomizationSheet() {
  if (xMacToolbar) xMacToolbar->runCustomizationPalette();
}

qint64 CrossToolbarTQR::ViewMode() const { return xMacToolbar ? xMacToolbar->DisplayMode() : 0; }

void CrossToolbarTQR::SetViewMode(qint64 mode) {
  if (xMacToolbar) xMacToolbar->SetDisplayMode(mode);
}

qint64 CrossToolbarTQR::ViewSize() const { return xMacToolbar ? xMacToolbar->SizeMode() : 0; }

void CrossToolbarTQR::SetViewSize(qint64 size) {
  if (xMacToolbar) xMacToolbar->SetSizeMode(size);
}

template <class Fn>
void CrossToolbarTQR::ForEachNativeItem(const QString& identifier, Fn&& fn) const {
  if (!xMacToolbar) return;
  // Iterates over a copy, so a callback that changes the toolbar's list does not disturb the loop.
  const QList<NSToolbarItemRef> items = xMacToolbar->xItems;
  for (const NSToolbarItemRef& item : items)
    if (item && SameIdentifier(item->ItemIdentifier(), identifier)) fn(*item);
}

void CrossToolbarTQR::SetButtonEnabled(const QString& identifier, bool enabled) {
  ForEachNativeItem(identifier, [enabled](NSToolbarItemTQR& item) {
    if (item.Enabled() != enabled) item.SetEnabled(enabled);
  });
}

// The toolbar holds one selected identifier, so pushing an item releases the one pushed before.
// Releasing works only on the selected item: with "a" selected, releasing "b" leaves "a" pushed.
void CrossToolbarTQR::SetButtonPushed(const QString& identifier, bool pushed) {
  if (!xMacToolbar) return;
  if (pushed)
    xMacToolbar->SetSelectedItemIdentifier(identifier);
  else if (SameIdentifier(xMacToolbar->SelectedItemIdentifier(), identifier))
    xMacToolbar->SetSelectedItemIdentifier(QString());
}

bool CrossToolbarTQR::GetButtonPushed(const QString& identifier) const {
  return xMacToolbar && SameIdentifier(xMacToolbar->SelectedItemIdentifier(), identifier);
}

void CrossToolbarTQR::SetButtonCaption(const QString& identifier, const QString& caption) {
  ForEachNativeItem(identifier, [&caption](NSToolbarItemTQR& item) {
    // Only the label is compared; when it already matches, the palette label is not touched
    // either.
    if (item.Label() == caption) return;
    item.SetLabel(caption);
    item.SetPaletteLabel(caption);
  });
}

QString CrossToolbarTQR::GetButtonCaption(const QString& identifier) const {
  const NSToolbarItemRef item = GetToolbarItemMac(identifier);
  return item ? item->Label() : QString();
}

void CrossToolbarTQR::SetButtonHighlighted(const QString& identifier, bool) {
  for (const CrossToolbarItemRef& item : xItems)
    if (item) item->Highlighted = SameIdentifier(item->Identifier, identifier);
  if (!xMacToolbar) return;
  bool redrawn = false;
  // Every described item gets a new image, not just the named one, because the item highlighted
  // before has to lose its look too. Native items without a description keep theirs.
  const QList<NSToolbarItemRef> natives = xMacToolbar->xItems;
  for (const NSToolbarItemRef& native : natives) {
    if (!native) continue;
    const CrossToolbarItemRef description = GetToolbarItemCross(native->ItemIdentifier());
    if (!description) continue;
    native->SetImage(NSToolbarTQR::CreateImageTQR(static_cast<double>(Scaling), *description));
    redrawn = true;
  }
  if (!redrawn)
    CoreBasicUI::DebugLogTQR(QStringLiteral("Failed to SetButtonPushed with name: ") + identifier);
}

// Changes the native items alone; the description in xItems keeps its icon.
void CrossToolbarTQR::SetButtonIcon(const QString& identifier, const PictureTQRRef& picture) {
  const qint64 scaling = Scaling;
  ForEachNativeItem(identifier, [&picture, scaling](NSToolbarItemTQR& item) {
    if (!picture) {
      item.SetImage(nullptr);
      return;
    }
    auto image = std::make_shared<NSImageTQR>();
    // Any scale other than 2, 3 included, takes the plain picture at scale 1.
    image->Picture = scaling == 2 ? picture->Pic2x : picture->Pic;
    image->Scale = scaling == 2 ? 2 : 1;
    // The flag is the item's own, which is why each match gets a separate image.
    image->Template = item.IconIsTemplate;
    item.SetImage(image);
  });
}

void CrossToolbarTQR::SetButtonBordred(const QString& identifier, bool bordered) {
  ForEachNativeItem(identifier, [bordered](NSToolbarItemTQR& item) { item.SetBordered(bordered); });
}

NSToolbarItemRef CrossToolbarTQR::GetToolbarItemMac(const QString& identifier) const {
  return xMacToolbar ? xMacToolbar->itemForItemIdentifier(identifier, false) : nullptr;
}

// The first match in display order, or null. SetButtonHighlighted uses it to get from a native
// item to its description.
CrossToolbarItemRef CrossToolbarTQR::GetToolbarItemCross(const QString& identifier) const {
  for (const CrossToolbarItemRef& item : xItems)
    if (item && SameIdentifier(item->Identifier, identifier)) return item;
  return nullptr;
}
