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

NativeImageRef QtMenuServices::SymbolImage(const QString& name, const QString& description) {
  const SymbolTable::Source* source = SymbolTable::Find(name);
  if (!source) return nullptr;
  auto image = std::make_shared<NativeImage>();
  image->symbolName = name;
  image->accessibilityDescription = description;
  if (!source->resourcePath.isEmpty()) {
    QSvgRenderer drawing(source->resourcePath);
    if (!drawing.isValid() || drawing.defaultSize().isEmpty())
      throw PlatformException("The drawing " + source->resourcePath + " cannot be read.");
    image->icon = QIcon(source->resourcePath);
    image->size = drawing.defaultSize();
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
