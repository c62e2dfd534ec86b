#include "app/ExtensionRectControl.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QMetaObject>
#include <QStringList>
#include <QTextLayout>
#include <cmath>
#include <functional>
#include <optional>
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

namespace {
// Characters the word-wrapped measure treats apart from their shapes (line
// ends, tabs, length variants), white space whose width a line leaves out at
// its end, and a hyphen drawn only where a line breaks.
bool ShapedAsMeasured(const QString& text) {
  if (text.isEmpty() || text.back().isSpace()) return false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9c || u == QChar::SoftHyphen ||
        u == QChar::LineSeparator || u == QChar::ParagraphSeparator)
      return false;
  }
  return true;
}

// The text wrapped at the width as the word-wrapped measure lays it out, from
// one shaping of it, and whether it is wider than the width on one line; no
// answer where the laid-out lines cannot tell that.
std::optional<std::pair<double, bool>> WrappedOnce(const QFontMetricsF& metrics, const QFont& font,
                                                   const QString& text, double width) {
  if (!ShapedAsMeasured(text)) return std::nullopt;
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WordWrap);
  option.setTextDirection(Qt::LayoutDirectionAuto);
  layout.setTextOption(option);
  const double leading = metrics.leading();
  double height = -leading;
  // The lines' advances without the white space where they break: no more
  // than the whole text's advance.
  double advances = 0;
  int lines = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(0.0, width));
    height = std::ceil(height + leading);
    line.setPosition(QPointF(0, height));
    height += line.ascent() + line.descent();
    advances += line.horizontalAdvance();
    ++lines;
  }
  layout.endLayout();
  // One line holds the whole text, its advance exact; lines that together
  // are no wider than the width may be the text of one line that fits.
  if (lines == 1) return std::pair(height, advances > width);
  if (advances > width) return std::pair(height, true);
  return std::nullopt;
}
}  // namespace

int BestTextHeight(const QFont& font, const QString& text, double width) {
  return int(Kept({Measure::kBestHeight, font, text, width}, [&] {
               const QFontMetricsF metrics(font);
               // On one line when it fits, equal width included; wrapped at the width otherwise.
               // The text is shaped once for both where its lines tell.
               double height = metrics.height();
               if (const auto wrapped = WrappedOnce(metrics, font, text, width)) {
                 if (wrapped->second) height = wrapped->first;
               } else if (metrics.horizontalAdvance(text) > width) {
                 const QRectF limit(0, 0, width, 999999.0);
                 height = metrics.boundingRect(limit, Qt::TextWordWrap, text).height();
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
