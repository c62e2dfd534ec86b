#include "app/ExtensionRectControl.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMetaObject>
#include <QStringList>
#include <cmath>

#include "base/RuntimeException.h"
#include "base/TextCompare.h"

namespace ExtensionRectControl {

namespace {
void RequireObject(const void* object) {
  if (!object) throw NilObjectException();
}

QString ShortClassName(const QMetaObject* meta) {
  return QString::fromLatin1(meta->className()).section(QLatin1String("::"), -1);
}
}  // namespace

int GetBestHeightTQR(const QLabel* label) {
  RequireObject(label);
  return BestTextHeight(label->font(), label->text(), double(label->width()));
}

int BestTextHeight(const QFont& font, const QString& text, double width) {
  const QFontMetricsF metrics(font);
  // On one line when it fits, equal width included; wrapped at the width otherwise.
  double height = metrics.height();
  if (metrics.horizontalAdvance(text) > width) {
    const QRectF limit(0, 0, width, 999999.0);
    height = metrics.boundingRect(limit, Qt::TextWordWrap, text).height();
  }
  // Up: a label as high as 16.9 rounded down would cut its text's lowest row.
  return int(std::ceil(height));
}

QString PathToControlTQR(const QWidget* control) {
  RequireObject(control);
  QStringList names;
  const QObject* current = control;
  while (current) {
    const auto* widget = qobject_cast<const QWidget*>(current);
    if (!widget || widget->isWindow()) break;
    names.prepend(widget->objectName());
    const QObject* parent = widget->parent();
    const auto* parentWidget = qobject_cast<const QWidget*>(parent);
    if (parentWidget && parentWidget->isWindow()) {
      names.prepend(ShortClassName(parentWidget->metaObject()));
      break;
    }
    current = parent;
  }
  return names.join('.');
}

bool ControlClassMatchesTQR(const QWidget* control, const QString& className) {
  RequireObject(control);
  for (const QMetaObject* meta = control->metaObject(); meta; meta = meta->superClass())
    if (TextEquals(QString::fromLatin1(meta->className()), className)) return true;
  return false;
}

}  // namespace ExtensionRectControl
