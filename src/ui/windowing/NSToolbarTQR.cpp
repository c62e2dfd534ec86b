/*
 * Turns toolbar item descriptions into items and shows them as actions of a QToolBar. AddItemTQR
 * fills xItems, CreateWidget then gives each item an action or a spacer, and later changes to an
 * item's look go through Changed to Render. A click runs the other way: the action's signal calls
 * Action, which selects a toggle item and then tells the ButtonInterface. Items and toolbar hold
 * the state themselves, so setters work with no widget present, and CreateWidget brings a new
 * widget up to date through RenderAll.
 */
#include "ui/windowing/NSToolbarTQR.h"

#include <QAction>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "base/TextCompare.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowTQR.h"

namespace {
// Icon edge in points of a regular and of a small toolbar.
constexpr int kRegularIcon = 32;
constexpr int kSmallIcon = 24;
// Width of a fixed space.
constexpr int kSpaceWidth = 16;

// Identifiers are written by the windows themselves; plain equality.
bool SameIdentifier(const QString& a, const QString& b) { return a == b; }

// Each picture's icon in each tint is drawn once for every window: Qt keeps
// an icon's sized pixmaps in its pixmap cache by the icon's own pixmap, so an
// icon drawn afresh for each window would leave a new set there every time.
QIcon IconOf(const NSImageRef& image, const QColor& tint) {
  // An item without a picture gets an empty icon, which clears whatever the action showed before.
  if (!image || !image->Picture || image->Picture->isNull()) return QIcon();
  struct Drawn {
    QImage source;
    bool shape;
    QRgb tint;
    double scale;
    QIcon icon;
  };
  static QList<Drawn> drawn;
  const QImage& source = *image->Picture;
  const double scale = image->Scale > 1 ? image->Scale : 1;
  // Only templates take the tint. Other pictures are stored under 0, so one entry serves them in
  // every text colour.
  const QRgb shade = image->Template ? tint.rgba() : 0;
  for (const Drawn& icon : drawn)
    if (icon.source.cacheKey() == source.cacheKey() && icon.shape == image->Template &&
        icon.tint == shade && icon.scale == scale)
      return icon.icon;
  // A picture only this list still holds is never asked for again.
  drawn.removeIf([](const Drawn& icon) { return icon.source.isDetached(); });

  // A copy of its own, so that the icon does not hold the source.
  QImage picture = source.format() == QImage::Format_ARGB32_Premultiplied
                       ? source.copy()
                       : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image->Template) {
    // Only the shape counts: painted in the appearance's text colour.
    QPainter painter(&picture);
    // SourceIn keeps the picture's alpha and replaces its colour, so a half transparent pixel
    // becomes half transparent tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), tint);
  }
  QPixmap pixmap = QPixmap::fromImage(picture);
  // Tells Qt how many pixels make a point: a 64 pixel picture at scale 2 covers 32 points.
  pixmap.setDevicePixelRatio(scale);
  const QIcon icon(pixmap);
  // The entry shares the source's data, which keeps its cache key valid for the lookup and lets
  // isDetached tell when nobody else holds the picture.
  drawn.append({source, image->Template, shade, scale, icon});
  return icon;
}

NSImageRef ImageFrom(const PictureTQRRef& icon, bool twoX) {
  if (!icon) return nullptr;
  auto image = std::make_shared<NSImageTQR>();
  image->Picture = twoX ? icon->Pic2x : icon->Pic;
  image->Scale = twoX ? 2 : 1;
  return image;
}
}  // namespace

NSToolbarItemTQR::NSToolbarItemTQR(const QString& identifier) : mIdentifier(identifier) {}

NSToolbarItemTQR::~NSToolbarItemTQR() { ButtonInterface = nullptr; }

bool NSToolbarItemTQR::IsSpace() const {
  return mIdentifier == NSToolbarSpaceItemIdentifier ||
         mIdentifier == NSToolbarFlexibleSpaceItemIdentifier;
}

void NSToolbarItemTQR::SetLabel(const QString& label) {
  mLabel = label;
  Changed();
}

void NSToolbarItemTQR::SetPaletteLabel(const QString& label) {
  mPaletteLabel = label;
  Changed();
}

void NSToolbarItemTQR::SetEnabled(bool enabled) {
  mEnabled = enabled;
  Changed();
}

void NSToolbarItemTQR::SetImage(NSImageRef image) {
  mImage = std::move(image);
  Changed();
}

void NSToolbarItemTQR::SetBordered(bool bordered) {
  mBordered = bordered;
  Changed();
}

void NSToolbarItemTQR::Action() {
  if (IsSpace()) return;
  // A selectable item becomes the toolbar's selected one when clicked.
  if (IsToggleButton && mOwner) mOwner->SetSelectedItemIdentifier(mIdentifier);
  if (ButtonInterface) ButtonInterface->ButtonPressed(mIdentifier);
}

void NSToolbarItemTQR::Changed() {
  if (mOwner) mOwner->Render(*this);
}

NSToolbarTQR::NSToolbarTQR(const QString& identifier) : mIdentifier(identifier) {}

// Items are shared and may outlive the toolbar, so their plain owner pointer is cleared here; a
// later setter then finds no owner and draws nothing.
NSToolbarTQR::~NSToolbarTQR() {
  for (const NSToolbarItemRef& item : xItems)
    if (item) item->SetOwner(nullptr);
  ReleaseWidget();
}

// A null description still makes an item: a button with the fields of a default
// CrossToolbarItemTQR. Both kinds of fixed space share one identifier.
void NSToolbarTQR::AddItemTQR(CrossToolbarTQR* facade, const CrossToolbarItemRef& item) {
  NSToolbarItemRef made;
  const qint64 style = item ? item->Style : ToolbarItemStyle::kButton;
  if (style == ToolbarItemStyle::kFlexibleSpace) {
    made = std::make_shared<NSToolbarItemTQR>(NSToolbarFlexibleSpaceItemIdentifier);
  } else if (style == ToolbarItemStyle::kSpace || style == ToolbarItemStyle::kSeparatorSpace) {
    made = std::make_shared<NSToolbarItemTQR>(NSToolbarSpaceItemIdentifier);
  } else {
    const CrossToolbarItemTQR empty;
    const CrossToolbarItemTQR& description = item ? *item : empty;
    made = std::make_shared<NSToolbarItemTQR>(description.Identifier);
    made->SetAutovalidates(false);
    made->SetEnabled(description.Enabled);
    NSImageRef image;
    if (description.Icon) {
      const PictureTQRRef& source = description.Highlighted && description.SelectedIcon
                                        ? description.SelectedIcon
                                        : description.Icon;
      // The source can't be null here, since it is either a SelectedIcon that was just tested or
      // the Icon itself, so the image can be written to without a check.
      image = ImageFrom(source, facade && facade->Scaling > 1);
      image->Template = description.IconIsTemplate;
      made->IconIsTemplate = description.IconIsTemplate;
    }
    made->SetImage(image);
    made->SetLabel(description.Caption);
    made->SetPaletteLabel(description.Caption);
    made->ButtonInterface = facade;
    made->IsToggleButton = description.Style == ToolbarItemStyle::kToggle;
  }
  // Set last: until now Changed found no owner, so the setters above rendered nothing.
  made->SetOwner(this);
  xItems << made;
}

// The first match wins. Spaces of one kind share an identifier, so only the first of them can be
// found this way.
NSToolbarItemRef NSToolbarTQR::itemForItemIdentifier(const QString& identifier, bool) const {
  for (const NSToolbarItemRef& item : xItems)
    if (item && SameIdentifier(item->ItemIdentifier(), identifier)) return item;
  return nullptr;
}

QStringList NSToolbarTQR::toolbarAllowedItemIdentifiers() const {
  QStringList identifiers;
  for (const NSToolbarItemRef& item : xItems)
    if (item) identifiers << item->ItemIdentifier();
  return identifiers;
}

QStringList NSToolbarTQR::toolbarDefaultItemIdentifiers() const {
  return toolbarAllowedItemIdentifiers();
}

QStringList NSToolbarTQR::toolbarSelectableItemIdentifiers() const {
  QStringList identifiers;
  for (const NSToolbarItemRef& item : xItems)
    if (item && item->IsToggleButton) identifiers << item->ItemIdentifier();
  return identifiers;
}

// Any scale above 1 takes the double picture: 1.25 gives Pic2x with Scale 2, while 1.0 gives Pic
// with Scale 1. With neither icon to use the result is null.
NSImageRef NSToolbarTQR::CreateImageTQR(double scale, const CrossToolbarItemTQR& item) {
  const bool twoX = scale > 1.0;
  if (item.Highlighted && item.SelectedIcon) return ImageFrom(item.SelectedIcon, twoX);
  if (!item.Icon) return nullptr;
  return ImageFrom(item.Icon, twoX);
}

void NSToolbarTQR::SetDisplayMode(qint64 mode) {
  mDisplayMode = mode;
  RenderAll();
}

void NSToolbarTQR::SetSizeMode(qint64 mode) {
  mSizeMode = mode;
  RenderAll();
}

void NSToolbarTQR::SetVisible(bool visible) {
  mVisible = visible;
  if (mBar) mBar->setVisible(visible);
}

// Renders every item, because the one selected before must lose its check as well.
void NSToolbarTQR::SetSelectedItemIdentifier(const QString& identifier) {
  mSelected = identifier;
  RenderAll();
}

// Once a widget exists it is returned as it is, whatever window is passed. Actions are made only
// here, so the items must be in xItems before the call.
QToolBar* NSToolbarTQR::CreateWidget(QWidget* window) {
  if (mBar) return mBar.data();
  auto* bar = new QToolBar(window);
  bar->setObjectName(mIdentifier);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  mBar = bar;
  for (const NSToolbarItemRef& item : xItems) {
    if (!item) continue;
    if (item->IsSpace()) {
      auto* space = new QWidget(bar);
      if (item->ItemIdentifier() == NSToolbarFlexibleSpaceItemIdentifier)
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      else
        space->setFixedWidth(kSpaceWidth);
      item->mAction = bar->addWidget(space);
      continue;
    }
    QAction* action = bar->addAction(QString());
    item->mAction = action;
    // The new action has no icon yet. Without this reset, an item drawn on an earlier widget would
    // pass for up to date in Render and stay blank.
    item->mIconDrawn = false;
    // The action holds the item only weakly, so it doesn't prolong the item's life; locking it in
    // the handler keeps the item alive until its click is done.
    const std::weak_ptr<NSToolbarItemTQR> weak = item;
    QObject::connect(action, &QAction::triggered, action, [weak] {
      if (const NSToolbarItemRef clicked = weak.lock())
        Windowing::Guarded("Action", [&clicked] { clicked->Action(); });
    });
  }
  RenderAll();
  bar->setVisible(mVisible);
  return bar;
}

void NSToolbarTQR::ReleaseWidget() {
  if (!mBar) return;
  // The actions live on until the deferred deletion, so the items let go of them now and Render
  // skips them.
  for (const NSToolbarItemRef& item : xItems)
    if (item) item->mAction = nullptr;
  mBar->hide();
  mBar->setParent(nullptr);
  // A click may be what took the toolbar down: its action is still running.
  mBar->deleteLater();
  mBar = nullptr;
}

void NSToolbarTQR::RenderAll() {
  if (!mBar) return;
  // The default mode and any unknown value show the label under the icon; likewise any size mode
  // but small gets the regular icon edge.
  mBar->setToolButtonStyle(mDisplayMode == ToolbarDisplayMode::kIconOnly ? Qt::ToolButtonIconOnly
                           : mDisplayMode == ToolbarDisplayMode::kLabelOnly
                               ? Qt::ToolButtonTextOnly
                               : Qt::ToolButtonTextUnderIcon);
  const int edge = mSizeMode == ToolbarSizeMode::kSmall ? kSmallIcon : kRegularIcon;
  mBar->setIconSize(QSize(edge, edge));
  for (const NSToolbarItemRef& item : xItems)
    if (item) Render(*item);
}

void NSToolbarTQR::Render(NSToolbarItemTQR& item) {
  QAction* action = item.mAction.data();
  if (!mBar || !action || item.IsSpace()) return;
  QString label = item.Label();
  // Qt reads a single ampersand as a mnemonic mark, so "Save & Close" is passed as "Save &&
  // Close".
  action->setText(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
  // Tool buttons show the icon text, which Qt would otherwise derive from the text with the
  // ampersands stripped.
  action->setIconText(action->text());
  action->setToolTip(item.PaletteLabel());
  action->setEnabled(item.Enabled());
  action->setCheckable(item.IsToggleButton);
  // Qt flips a checkable action before it reports the click. Clicking the selected item again
  // unchecks it, and this line, reached through SetSelectedItemIdentifier, checks it again.
  action->setChecked(item.IsToggleButton && SameIdentifier(mSelected, item.ItemIdentifier()));
  // The icon is drawn again only from another image or in another colour: a
  // change of the selected item renders every item.
  const QColor tint = mBar->palette().color(QPalette::ButtonText);
  // Images are compared by pointer, so a picture or flag changed inside the same NSImageTQR isn't
  // noticed; set a new image instead. Holding mDrawnImage keeps its address from being reused by
  // another image.
  if (!item.mIconDrawn || item.mDrawnImage != item.Image() || item.mDrawnTint != tint.rgba()) {
    action->setIcon(IconOf(item.Image(), tint));
    item.mDrawnImage = item.Image();
    item.mDrawnTint = tint.rgba();
    item.mIconDrawn = true;
  }
  // A button that raises itself only under the mouse shows no frame at rest, which is how an item
  // without a border looks.
  if (auto* button = qobject_cast<QToolButton*>(mBar->widgetForAction(action)))
    button->setAutoRaise(!item.Bordered());
}
