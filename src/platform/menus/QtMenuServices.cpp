#include "platform/menus/QtMenuServices.h"

#include <QApplication>
#include <QOperatingSystemVersion>
#include <QPalette>
#include <QSvgRenderer>

#include "base/RuntimeException.h"
#include "platform/menus/SymbolTable.h"

// The drawings live in a static library, whose resources register only when
// asked to; outside any namespace, as the macro requires.
static void RegisterSymbolResources() { Q_INIT_RESOURCE(symbols); }

QtMenuServices::QtMenuServices() { RegisterSymbolResources(); }

QtMenuServices::Drawing QtMenuServices::ShippedDrawing(const QString& path) {
  if (const auto kept = mDrawings.constFind(path); kept != mDrawings.cend()) return *kept;
  // The icon tells no size of its own: the drawing's is read here, once.
  const QSvgRenderer reading(path);
  if (!reading.isValid() || reading.defaultSize().isEmpty())
    throw PlatformException("The drawing " + path + " cannot be read.");
  return *mDrawings.insert(path, {QIcon(path), QSizeF(reading.defaultSize())});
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
