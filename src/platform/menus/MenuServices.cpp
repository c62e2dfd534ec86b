/*
 * Turns images into icons and pictures, and carries menu item changes over to their QAction. An
 * icon made by DeferredIcon holds a copy of the image and calls Render only when a look is first
 * needed; KeptPictures then serves the repeats. The copying methods of MenuServices leave the
 * shared original alone and return a changed image. The item setters store the value in the
 * NativeMenuItem first and pass it on when there is an action, except for the attributed title,
 * which is only stored.
 */
#include "platform/menus/MenuServices.h"

#include <QAction>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <cmath>

#include "base/RuntimeException.h"
#include "platform/ServiceSlot.h"
#include "platform/menus/KeptPictures.h"
#include "platform/menus/SimulatedMenuServices.h"

namespace {

// Rounds up so that a fractional size loses no edge: 16.5 by 10 points gives 17 by 10 pixels at
// scale 1 and 33 by 20 at scale 2.
QSize PixelsFor(const QSizeF& points, int scale) {
  return QSize(static_cast<int>(std::ceil(points.width() * scale)),
               static_cast<int>(std::ceil(points.height() * scale)));
}

// Draws the image only when the icon is shown, at the size asked for, and
// keeps what it drew: most icons of menus are never shown in a session, and
// pictures drawn ahead for every size and look would stay in memory for
// nothing. A template image without a tint is drawn in the normal colour, or
// in the active one for the highlighted look.
class DeferredImageEngine : public QIconEngine {
 public:
  DeferredImageEngine(NativeImage image, QColor normal, QColor active)
      : mImage(std::move(image)), mNormal(std::move(normal)), mActive(std::move(active)) {}

  // The clone gets the image and colours but starts with no kept pictures, and draws its own when
  // asked.
  QIconEngine* clone() const override { return new DeferredImageEngine(mImage, mNormal, mActive); }
  QString key() const override { return QStringLiteral("DeferredImageEngine"); }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    // An empty size has no proportions to scale by. Otherwise the image is fitted inside the
    // request: 20 by 10 asked for at 16 by 16 gives 16 by 8.
    if (mImage.size.isEmpty()) return {};
    return mImage.size.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {PixelsFor(mImage.size, 1), PixelsFor(mImage.size, 2)};
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // The size is fitted before the lookup, so requests that lead to the same fitted size share
    // one kept picture.
    return mKept.Get(actualSize(size, mode, state), mode, state,
                     [this](const QSize& pixels, QIcon::Mode look) -> QPixmap {
                       const bool active = look == QIcon::Active;
                       // The disabled and selected looks are the style's.
                       if (look != QIcon::Normal && !active) return {};
                       // The tint is set on a copy, because mImage must stay untinted for the
                       // other look to choose its own colour.
                       NativeImage tinted = mImage;
                       if (tinted.isTemplate && !tinted.tint.isValid())
                         tinted.tint = active ? mActive : mNormal;
                       // Copied, so that the painter the drawing made is not kept with it.
                       const QImage drawn = tinted.Render(pixels).copy();
                       return drawn.isNull() ? QPixmap() : QPixmap::fromImage(drawn);
                     });
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // The rectangle is in logical units and the picture in device pixels. At ratio 2, a 20 by 10
    // image in a 16 by 16 rectangle is drawn at 32 by 16 pixels, shown as 16 by 8, and moved down
    // by 4 to be centred.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap pixels = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
    if (pixels.isNull()) return;
    // This changes only the local pixmap, which detaches from the kept one, so the kept picture
    // can serve a screen of another ratio.
    pixels.setDevicePixelRatio(ratio);
    const QSizeF shown = QSizeF(pixels.size()) / ratio;
    painter->drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2.0,
                                rect.y() + (rect.height() - shown.height()) / 2.0),
                        pixels);
  }

 private:
  NativeImage mImage;
  QColor mNormal, mActive;
  KeptPictures mKept;
};

}  // namespace

QIcon NativeImage::DeferredIcon(const QColor& normal, const QColor& active) const {
  // A null icon, rather than one whose engine draws nothing, lets isNull tell that there is no
  // image.
  if (size.isEmpty() || (picture.isNull() && icon.isNull())) return QIcon();
  // The QIcon owns the engine, and the engine its copy of the image, so the icon may outlive this
  // object.
  return QIcon(new DeferredImageEngine(*this, normal, active));
}

// Fills exactly the given pixels without keeping proportions; callers pass a size that already has
// them. A picture takes precedence over an icon when both are set.
QImage NativeImage::Render(const QSize& pixels) const {
  if (pixels.isEmpty() || (picture.isNull() && icon.isNull())) return {};
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised memory, which would show through wherever the image is
  // transparent.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!picture.isNull())
    painter.drawImage(QRect(QPoint(), pixels), picture);
  else
    icon.paint(&painter, QRect(QPoint(), pixels));
  if (tint.isValid()) {
    // SourceIn keeps the alpha already drawn and replaces the colour, so a half-transparent edge
    // becomes the tint at half strength. It applies to every image with a valid tint, template or
    // not.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), tint);
  }
  return out;
}

QString StyledText::PlainText() const {
  QString text;
  for (const Run& run : runs) text += run.text;
  return text;
}

NativeImageRef MenuServices::ConfiguredCopy(const NativeImageRef& image, double pointSize,
                                            double /*weight*/) {
  if (!image) throw NilObjectException(QStringLiteral("The image is Nil."));
  auto copy = std::make_shared<NativeImage>(*image);
  const double longer = std::max(image->size.width(), image->size.height());
  // The longer side becomes pointSize: 20 by 10 at 16 gives 16 by 8. An image without a size
  // becomes a square, which also avoids a division by zero.
  copy->size = longer > 0 ? image->size * (pointSize / longer) : QSizeF(pointSize, pointSize);
  return copy;
}

NativeImageRef MenuServices::TintedCopy(const NativeImageRef& image, const QColor& colour) {
  if (!image) throw NilObjectException(QStringLiteral("The image is Nil."));
  // References are shared, so tinting the original would recolour it for every other holder.
  auto copy = std::make_shared<NativeImage>(*image);
  copy->tint = colour;
  return copy;
}

QImage MenuServices::PictureFrom(const NativeImageRef& image) {
  if (!image) throw NilObjectException(QStringLiteral("The image is Nil."));
  // Scale 1 means one pixel per point, rounded up.
  QImage picture = image->Render(PixelsFor(image->size, 1));
  if (picture.isNull()) throw PlatformException(QStringLiteral("The image has nothing to draw."));
  return picture;
}

NativeImageRef MenuServices::ImageFromPicture(const QImage& picture) {
  if (picture.isNull()) throw NilObjectException(QStringLiteral("The picture is Nil."));
  auto image = std::make_shared<NativeImage>();
  image->picture = picture;
  // One point per pixel, so PictureFrom gives back the same dimensions.
  image->size = picture.size();
  return image;
}

QFont MenuServices::BoldFont(const QFont& font) {
  QFont bold = font;
  bold.setBold(true);
  return bold;
}

StyledTextRef MenuServices::NewStyledText(const QString& text, const TextAttributes& attributes) {
  auto styled = std::make_shared<StyledText>();
  styled->runs.append({text, attributes});
  return styled;
}

// Takes a snapshot of the action. Later changes made directly to the action do not reach the item,
// so changes should go through the setters below.
NativeMenuItemRef MenuServices::ItemForAction(QAction* action) {
  if (!action) throw NilObjectException(QStringLiteral("The menu item is Nil."));
  auto item = std::make_shared<NativeMenuItem>();
  item->action = action;
  item->title = action->text();
  item->toolTip = action->toolTip();
  item->enabled = action->isEnabled();
  return item;
}

void MenuServices::SetItemImage(NativeMenuItem& item, const NativeImageRef& image) {
  item.image = image;
  // Menu-bar items show plain icons: a template image is drawn in the label
  // colour of the moment, as the system would tint it.
  const QColor label = QGuiApplication::palette().color(QPalette::WindowText);
  // The colour is read now and fixed in the icon; after a palette change the image must be set
  // again to follow it. A null image clears the icon.
  if (item.action) item.action->setIcon(image ? image->DeferredIcon(label, label) : QIcon());
}

void MenuServices::SetItemTitle(NativeMenuItem& item, const QString& title) {
  // The item keeps the title as given while the action gets the doubled form: "Save & Quit"
  // becomes "Save && Quit". The replacement works on a copy because replace changes its string in
  // place.
  item.title = title;
  // A native title has no mnemonics: an ampersand is shown as it is.
  if (item.action) item.action->setText(QString(title).replace(u'&', QStringLiteral("&&")));
}

void MenuServices::SetItemAttributedTitle(NativeMenuItem& item, const StyledTextRef& title) {
  item.attributedTitle = title;
}

void MenuServices::SetItemToolTip(NativeMenuItem& item, const QString& toolTip) {
  item.toolTip = toolTip;
  if (item.action) item.action->setToolTip(toolTip);
}

void MenuServices::SetItemPreferredImageVisibility(NativeMenuItem& item, qint64 visibility) {
  item.preferredImageVisibility = visibility;
  // Only the value 1 shows the icon; any other hides it.
  if (item.action) item.action->setIconVisibleInMenu(visibility == 1);
}

namespace Platform {
namespace {
// The single place that names the slot's types, so getter and setter cannot drift apart.
auto& Current() { return ServiceSlot<MenuServices, SimulatedMenuServices>(); }
}  // namespace

MenuServices& menuServices() { return *Current(); }
void SetMenuServices(std::unique_ptr<MenuServices> services) { Current() = std::move(services); }
}  // namespace Platform
