#pragma once
// The menu services of the desktop: symbols drawn from the program's own SVGs
// or the user's icon theme (SymbolTable), the label colour of the current
// palette and the menu font of the widget style.

#include <QHash>

#include "platform/menus/MenuServices.h"

class QtMenuServices : public MenuServices {
 public:
  QtMenuServices();

  // Raises PlatformException when a shipped drawing cannot be read.
  NativeImageRef SymbolImage(const QString& name, const QString& description) override;
  QColor LabelColour() override;
  std::optional<QFont> MenuFont(double size) override;
  int SystemMajorVersion() override;

 private:
  // A shipped drawing: one icon for all its images, whose copies share the
  // drawing read once, and the drawing's own size.
  struct Drawing {
    QIcon icon;
    QSizeF size;
  };
  // Read on first use and kept for the run, as the program's pictures are;
  // handed out as a copy, which shares the icon.
  Drawing ShippedDrawing(const QString& path);

  QHash<QString, Drawing> mDrawings;
};
