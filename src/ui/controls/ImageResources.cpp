/*
 * Maps a picture name to a file in the current folder, decodes it and keeps the result under the
 * bare name.
 */
#include "ui/controls/ImageResources.h"

#include <QDir>
#include <QHash>
#include <QImageReader>

#include "app/ExtensionGraphics.h"

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void RegisterControlResources() { Q_INIT_RESOURCE(controls); }

namespace ImageResources {
namespace {

const QString kBuiltIn = QStringLiteral(":/images");

struct Store {
  QString folder = kBuiltIn;
  QHash<QString, PictureRef> kept;
};

Store& TheStore() {
  static Store store;
  return store;
}

QString FileName(const QString& name) {
  if (name.endsWith(QLatin1String("2x"))) return name.chopped(2) + QStringLiteral("@2x.png");
  return name + QStringLiteral(".png");
}

}  // namespace

PictureRef Image(const QString& name) {
  // The static's initialiser runs once, before the first read, so that paths under kBuiltIn can be
  // found.
  static const bool registered = (RegisterControlResources(), true);
  Q_UNUSED(registered);
  Store& store = TheStore();
  if (const PictureRef kept = store.kept.value(name)) return kept;
  QImageReader reader(QDir(store.folder).filePath(FileName(name)));
  const PictureRef image = ExtensionGraphics::PictureFrom(reader.read());
  if (image) store.kept.insert(name, image);
  return image;
}

void SetFolder(const QString& folder) {
  // Kept pictures are keyed without their folder, so old ones would otherwise hide the new
  // folder's.
  TheStore().folder = folder;
  TheStore().kept.clear();
}

void ResetFolder() { SetFolder(kBuiltIn); }
}  // namespace ImageResources
