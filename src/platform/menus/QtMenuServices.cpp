#include "platform/menus/QtMenuServices.h"

#include <QApplication>
#include <QIconEngine>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include "base/RuntimeException.h"
#include "platform/menus/SymbolTable.h"

// The drawings live in a static library, whose resources register only when
// asked to; outside any namespace, as the macro requires.
static void RegisterSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace {
// Draws a shipped drawing read once: every image of the symbol, at any size,
// shares the one reading. Sizes and looks are those of an icon read from the
// drawing's file.
class DrawingEngine : public QIconEngine {
 public:
  explicit DrawingEngine(std::shared_ptr<QSvgRenderer> drawing) : mDrawing(std::move(drawing)) {}

  QIconEngine* clone() const override { return new DrawingEngine(mDrawing); }
  QString key() const override { return QStringLiteral("DrawingEngine"); }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize fitted = mDrawing->defaultSize();
    if (!fitted.isNull()) fitted.scale(size, Qt::KeepAspectRatio);
    return fitted.isEmpty() ? QSize() : fitted;
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QSize pixels = actualSize(size, mode, state);
    if (pixels.isEmpty()) return {};
    QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(0);
    QPainter painter(&drawn);
    mDrawing->render(&painter);
    painter.end();
    QPixmap picture = QPixmap::fromImage(drawn);
    // The other looks are the style's, made from the normal one.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QStyleOption option(0);
      option.palette = QGuiApplication::palette();
      const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, picture, &option);
      if (!generated.isNull()) picture = generated;
    }
    return picture;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    QSize pixels = rect.size();
    if (painter->device()) pixels *= painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(pixels, mode, state));
  }

 private:
  std::shared_ptr<QSvgRenderer> mDrawing;
};
}  // namespace

QtMenuServices::QtMenuServices() { RegisterSymbolResources(); }

QtMenuServices::~QtMenuServices() = default;

std::shared_ptr<QSvgRenderer> QtMenuServices::Drawing(const QString& path) {
  // Read on first use and kept for the run, as the program's pictures are.
  std::shared_ptr<QSvgRenderer>& drawing = mDrawings[path];
  if (!drawing) drawing = std::make_shared<QSvgRenderer>(path);
  return drawing;
}

NativeImageRef QtMenuServices::SymbolImage(const QString& name, const QString& description) {
  const SymbolTable::Source* source = SymbolTable::Find(name);
  if (!source) return nullptr;
  auto image = std::make_shared<NativeImage>();
  image->symbolName = name;
  image->accessibilityDescription = description;
  if (!source->resourcePath.isEmpty()) {
    const std::shared_ptr<QSvgRenderer> drawing = Drawing(source->resourcePath);
    if (!drawing->isValid() || drawing->defaultSize().isEmpty())
      throw PlatformException("The drawing " + source->resourcePath + " cannot be read.");
    image->icon = QIcon(new DrawingEngine(drawing));
    image->size = drawing->defaultSize();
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
