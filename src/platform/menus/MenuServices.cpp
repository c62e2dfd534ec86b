#include "platform/menus/MenuServices.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <cmath>

#include "foundation/RuntimeException.h"
#include "platform/ServiceSlot.h"
#include "platform/menus/SimulatedMenuServices.h"

namespace {

QSize PixelsFor(const QSizeF& points, int scale) {
  return QSize(static_cast<int>(std::ceil(points.width() * scale)),
               static_cast<int>(std::ceil(points.height() * scale)));
}

// Menu-bar items show plain icons: a template image is drawn in the label
// colour of the moment, as the system would tint it.
QIcon IconFor(const NativeImage& image) {
  NativeImage drawn = image;
  if (!drawn.tint.isValid() && drawn.isTemplate)
    drawn.tint = QGuiApplication::palette().color(QPalette::WindowText);
  QIcon icon;
  for (int scale : {1, 2}) {
    QImage pixels = drawn.Render(PixelsFor(drawn.size, scale));
    if (pixels.isNull()) continue;
    pixels.setDevicePixelRatio(scale);
    icon.addPixmap(QPixmap::fromImage(pixels));
  }
  return icon;
}

}  // namespace

QImage NativeImage::Render(const QSize& pixels) const {
  if (pixels.isEmpty() || (picture.isNull() && icon.isNull())) return {};
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!picture.isNull())
    painter.drawImage(QRect(QPoint(), pixels), picture);
  else
    icon.paint(&painter, QRect(QPoint(), pixels));
  if (tint.isValid()) {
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
  copy->size = longer > 0 ? image->size * (pointSize / longer) : QSizeF(pointSize, pointSize);
  return copy;
}

NativeImageRef MenuServices::TintedCopy(const NativeImageRef& image, const QColor& colour) {
  if (!image) throw NilObjectException(QStringLiteral("The image is Nil."));
  auto copy = std::make_shared<NativeImage>(*image);
  copy->tint = colour;
  return copy;
}

QImage MenuServices::PictureFrom(const NativeImageRef& image) {
  if (!image) throw NilObjectException(QStringLiteral("The image is Nil."));
  QImage picture = image->Render(PixelsFor(image->size, 1));
  if (picture.isNull()) throw PlatformException(QStringLiteral("The image has nothing to draw."));
  return picture;
}

NativeImageRef MenuServices::ImageFromPicture(const QImage& picture) {
  if (picture.isNull()) throw NilObjectException(QStringLiteral("The picture is Nil."));
  auto image = std::make_shared<NativeImage>();
  image->picture = picture;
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
  if (item.action) item.action->setIcon(image ? IconFor(*image) : QIcon());
}

void MenuServices::SetItemTitle(NativeMenuItem& item, const QString& title) {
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
  if (item.action) item.action->setIconVisibleInMenu(visibility == 1);
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<MenuServices, SimulatedMenuServices>(); }
}  // namespace

MenuServices& menuServices() { return *Current(); }
void SetMenuServices(std::unique_ptr<MenuServices> services) { Current() = std::move(services); }
}  // namespace Platform
