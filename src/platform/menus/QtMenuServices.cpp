#include "platform/menus/QtMenuServices.h"

#include <QApplication>
#include <QIconEngine>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <memory>

#include "base/RuntimeException.h"
#include "platform/menus/KeptPictures.h"
#include "platform/menus/SymbolTable.h"

// The drawings live in a static library, whose resources register only when
// asked to; outside any namespace, as the macro requires.
static void RegisterSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace {

// A shipped drawing drawn by the renderer that read it. Qt's own SVG icons
// come from a plugin, loaded at the first of them (the tray icon, at start)
// to read the file once more. What is drawn is kept, size by size and look by
// look, for every copy of the icon; the looks other than the normal one are
// the style's, as for any plain icon.
class DrawingEngine : public QIconEngine {
 public:
  explicit DrawingEngine(std::shared_ptr<QSvgRenderer> renderer)
      : mRenderer(std::move(renderer)), mKept(std::make_shared<KeptPictures>()) {}

  QIconEngine* clone() const override { return new DrawingEngine(*this); }
  QString key() const override { return QStringLiteral("DrawingEngine"); }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return mRenderer->defaultSize().scaled(size, Qt::KeepAspectRatio);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QSize pixels = actualSize(size, mode, state);
    if (pixels.isEmpty()) return {};
    return mKept->Get(pixels, mode, state, [this](const QSize& pixels, QIcon::Mode look) {
      if (look != QIcon::Normal) return QPixmap();
      QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      mRenderer->render(&painter, QRectF(QPointF(), QSizeF(pixels)));
      painter.end();
      return QPixmap::fromImage(image);
    });
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
    if (!picture.isNull()) painter->drawPixmap(rect, picture);
  }

 private:
  std::shared_ptr<QSvgRenderer> mRenderer;
  // One for every copy of the icon.
  std::shared_ptr<KeptPictures> mKept;
};

}  // namespace

QtMenuServices::QtMenuServices() { RegisterSymbolResources(); }

QtMenuServices::Drawing QtMenuServices::ShippedDrawing(const QString& path) {
  if (const auto kept = mDrawings.constFind(path); kept != mDrawings.cend()) return *kept;
  auto reading = std::make_shared<QSvgRenderer>(path);
  if (!reading->isValid() || reading->defaultSize().isEmpty())
    throw PlatformException("The drawing " + path + " cannot be read.");
  const QSizeF size(reading->defaultSize());
  return *mDrawings.insert(path, {QIcon(new DrawingEngine(std::move(reading))), size});
}

NativeImageRef QtMenuServices::SymbolImage(const QString& name, const QString& description) {
  const SymbolTable::Source* source = SymbolTable::Find(name);
  if (!source) return nullptr;
  auto image = std::make_shared<NativeImage>();
  image->symbolName = name;
  image->accessibilityDescription = description;
  if (!source->resourcePath.isEmpty()) {
    const Drawing drawing = ShippedDrawing(source->resourcePath);
    image->icon = drawing.icon;
    image->size = drawing.size;
    return image;
  }
  if (!QIcon::hasThemeIcon(source->themeName)) return nullptr;
  image->icon = QIcon::fromTheme(source->themeName);
  const QSize natural = image->icon.actualSize(QSize(16, 16));
  image->size = natural.isEmpty() ? QSizeF(16, 16) : QSizeF(natural);
  return image;
}

QColor QtMenuServices::LabelColour() {
  return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

std::optional<QFont> QtMenuServices::MenuFont(double size) {
  QFont font = QApplication::font("QMenu");
  if (size > 0) font.setPointSizeF(size);
  return font;
}

int QtMenuServices::SystemMajorVersion() {
  return QOperatingSystemVersion::current().majorVersion();
}
