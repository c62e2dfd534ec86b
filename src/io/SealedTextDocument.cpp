#include "io/SealedTextDocument.h"

#include <QImage>
#include <QPixmap>

SealedTextDocument::SealedTextDocument(QObject* parent, Loader loader)
    : QTextDocument(parent), mLoader(std::move(loader)) {
  // What the loader has not got is not looked for elsewhere either.
  setResourceProvider([](const QUrl&) { return QVariant(); });
}

QVariant SealedTextDocument::loadResource(int type, const QUrl& name) {
  const QVariant loaded = mLoader ? mLoader(type, name) : QVariant();
  if (type != QTextDocument::ImageResource) return loaded;
  // Anything but a picture (bytes that decode to none among them) would
  // have Qt read the picture's name as a file.
  if ((loaded.userType() == QMetaType::QImage && !loaded.value<QImage>().isNull()) ||
      (loaded.userType() == QMetaType::QPixmap && !loaded.value<QPixmap>().isNull()))
    return loaded;
  static const QImage kBlank = [] {
    QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
  }();
  return kBlank;
}
