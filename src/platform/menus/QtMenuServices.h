#pragma once
// The menu services of the desktop: symbols drawn from the program's own SVGs
// or the user's icon theme (SymbolTable), the label colour of the current
// palette and the menu font of the widget style.

#include <QHash>
#include <memory>

#include "platform/menus/MenuServices.h"

class QSvgRenderer;

class QtMenuServices : public MenuServices {
 public:
  QtMenuServices();
  ~QtMenuServices() override;

  // Raises PlatformException when a shipped drawing cannot be read.
  NativeImageRef SymbolImage(const QString& name, const QString& description) override;
  QColor LabelColour() override;
  std::optional<QFont> MenuFont(double size) override;
  int SystemMajorVersion() override;

 private:
  // The shipped drawing at the path, read on its first use.
  std::shared_ptr<QSvgRenderer> Drawing(const QString& path);

  QHash<QString, std::shared_ptr<QSvgRenderer>> mDrawings;
};
