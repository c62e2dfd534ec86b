#include "app/ExtensionRectControl.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QMetaObject>
#include <QStringList>
#include <cmath>
#include <functional>
#include <utility>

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

enum class Measure { kBestHeight, kOneLineWidth, kCaptionSize };

struct MeasureKey {
  Measure measure;
  QFont font;
  QString text;
  double width;  // for the best height
  bool operator==(const MeasureKey&) const = default;
};

size_t qHash(const MeasureKey& key, size_t seed = 0) {
  return qHashMulti(seed, int(key.measure), key.font, key.text, key.width);
}

struct KeptMeasures {
  int depth = 0;
  QHash<MeasureKey, QSizeF> measures;
};

// Measured on the thread that owns the controls.
thread_local KeptMeasures tKept;

QSizeF Kept(MeasureKey key, const std::function<QSizeF()>& measure) {
  if (tKept.depth == 0) return measure();
  if (const auto found = tKept.measures.constFind(key); found != tKept.measures.cend())
    return found.value();
  const QSizeF value = measure();
  tKept.measures.insert(std::move(key), value);
  return value;
}
}  // namespace

MeasuresKept::MeasuresKept() { ++tKept.depth; }

MeasuresKept::~MeasuresKept() {
  if (--tKept.depth == 0) tKept.measures.clear();
}

int GetBestHeightTQR(const QLabel* label) {
  RequireObject(label);
  return BestTextHeight(label->font(), label->text(), double(label->width()));
}

int BestTextHeight(const QFont& font, const QString& text, double width) {
  return int(Kept({Measure::kBestHeight, font, text, width}, [&] {
               const QFontMetricsF metrics(font);
               // On one line when it fits, equal width included; wrapped at the width otherwise,
               // and at the line ends it has. A carriage return, alone or before a line feed,
               // ends a line as in the label's text document; Qt's painter would take it for
               // a space.
               QString lines = text;
               lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
               lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
               double height = metrics.height();
               const bool broken = lines.contains(QLatin1Char('\n')) ||
                                   lines.contains(QChar::LineSeparator) ||
                                   lines.contains(QChar::ParagraphSeparator);
               if (broken || metrics.horizontalAdvance(lines) > width) {
                 const QRectF limit(0, 0, width, 999999.0);
                 height = metrics.boundingRect(limit, Qt::TextWordWrap, lines).height();
               }
               // Up: a label as high as 16.9 rounded down would cut its text's lowest row.
               return QSizeF(0, std::ceil(height));
             }).height());
}

double OneLineTextWidth(const QFont& font, const QString& text) {
  return Kept({Measure::kOneLineWidth, font, text, 0},
              [&] {
                return QSizeF(
                    QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), 0, text).width(), 0);
              })
      .width();
}

QSize CaptionSize(const QFont& font, const QString& text) {
  return Kept({Measure::kCaptionSize, font, text, 0},
              [&] { return QSizeF(QFontMetrics(font).size(Qt::TextShowMnemonic, text)); })
      .toSize();
}

QString PathToControlTQR(const QWidget* control) {
  RequireObject(control);
  QStringList names;
  const QObject* current = control;
  while (current) {
    const auto* widget = qobject_cast<const QWidget*>(current);
    if (!widget || widget->isWindow()) break;
    // Qt's own containers inside a control (a tab panel's page stack, a
    // scroll area's viewport) and the unnamed holders that only lay controls
    // out are no part of the window's design.
    const QString name = widget->objectName();
    if (widget == control || (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))))
      names.prepend(name);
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
