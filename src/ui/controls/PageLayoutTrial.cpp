#include "ui/controls/PageLayoutTrial.h"

#include <time.h>

#include <QAbstractTextDocumentLayout>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

#include "foundation/ResetRegistry.h"
#include "io/SealedTextDocument.h"
#include "ui/controls/HTMLViewerTQR.h"

namespace PageLayoutTrial {

namespace {

// The trial's document reads what the viewer's would, but pictures: those
// are blank pixels, as decoding them is the main thread's and costs the
// same whatever the text.
QVariant TrialResource(int type, const QUrl& name) {
  if (type == QTextDocument::ImageResource || type == QTextDocument::HtmlResource ||
      type == QTextDocument::MarkdownResource)
    return {};
  if (name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0) {
    QFile file(QLatin1Char(':') + name.path());
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
    return {};
  }
  if (std::optional<QByteArray> data = HTMLViewerTQR::EmbeddedData(name)) return *data;
  return {};
}

}  // namespace

Cost ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Cost Measure(const QString& part, const Setting& setting, Cost budget,
             const std::atomic<bool>& cancelled, const CanvasWatch& painted) {
  const auto over = [&](Cost cost) { return cost > budget || cancelled.load(); };
  // The layout's fonts are those of a device of the screen's resolution,
  // as the viewer's are.
  QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  device.setDotsPerMeterX(qRound(setting.dpiX / 0.0254));
  device.setDotsPerMeterY(qRound(setting.dpiY / 0.0254));
  QFont font;
  font.fromString(setting.font);

  Cost start = ThreadTime();
  SealedTextDocument document(nullptr, &TrialResource);
  document.documentLayout()->setPaintDevice(&device);
  document.setDefaultFont(font);
  document.setDefaultTextOption(setting.option);
  document.setDocumentMargin(setting.margin);
  document.setDefaultStyleSheet(setting.styleSheet);
  // Laid out once its breaks are in, as the viewer lays it out; the
  // cluster a cut may leave out with it counts for nothing.
  document.setPageSize(QSizeF());
  document.setHtml(part);
  HTMLViewerTQR::PrepareShown(&document);
  document.setTextWidth(setting.narrowest);
  document.size();
  Cost layout = ThreadTime() - start;
  if (over(layout)) return layout;
  start = ThreadTime();
  document.setTextWidth(setting.largest.width());
  const QSizeF size = document.size();
  layout = std::max(layout, ThreadTime() - start);
  if (over(layout)) return layout;

  // The page viewport by viewport, each one paint, as after a scroll; a
  // paint in strips of the viewport, as the canvas is one strip.
  const QSize pixels = setting.largest * setting.pixelRatio;
  const int rows = int(std::clamp<qint64>(kTilePixels / std::max(1, pixels.width()), 1,
                                          std::max(1, pixels.height())));
  QImage canvas(pixels.width(), rows, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(setting.pixelRatio);
  canvas.fill(Qt::transparent);
  if (painted) painted(canvas);
  const QSizeF viewport(setting.largest);
  const qreal strip = rows / setting.pixelRatio;
  Cost paint{};
  for (qreal top = 0; top < size.height() && !over(layout + paint); top += viewport.height()) {
    Cost viewportPaint{};
    for (qreal at = top; at < top + viewport.height() && !over(layout + viewportPaint);
         at += strip) {
      start = ThreadTime();
      QPainter painter(&canvas);
      painter.translate(0, -at);
      document.drawContents(
          &painter, QRectF(QPointF(0, at), QSizeF(viewport.width(),
                                                  std::min(strip, top + viewport.height() - at))));
      painter.end();
      viewportPaint += ThreadTime() - start;
    }
    paint = std::max(paint, viewportPaint);
  }
  return layout + paint;
}

namespace {

// Whether `part` fits: measured until a measure is within kSureShare of the
// budget (it fits), two pass the budget or kMeasures were taken (it does
// not). A part in between is refused: the shorter part before it shows.
bool Fits(const QString& part, Cost budget, const std::atomic<bool>& cancelled,
          const Measurer& measure) {
  const Cost sure = std::chrono::duration_cast<Cost>(budget * kSureShare);
  int over = 0;
  for (int measures = 0; measures < kMeasures && !cancelled; ++measures) {
    const Cost cost = measure(part);
    if (cost <= sure) return true;
    if (cost > budget && ++over == 2) return false;
  }
  return false;
}

}  // namespace

Outcome Run(const QString& html, Cost budget, const std::atomic<bool>& cancelled,
            const Measurer& measure) {
  Outcome fitted;
  // A page's weight is bounded by kShownPageLimit's units at their heaviest,
  // so the parts end before their limit could overflow.
  for (qsizetype limit = kFirstPart; !cancelled; limit *= 2) {
    const HTMLViewerTQR::ShownPage part = HTMLViewerTQR::PageAsShown(html, limit);
    if (!Fits(part.html, budget, cancelled, measure) || cancelled) break;
    // A part cut at the page's hard bound shows as much as any larger one.
    const bool last = !part.cut || part.capped;
    fitted = {limit, last};
    if (last) break;
  }
  return fitted;
}

namespace {

struct RememberedTrial {
  QByteArray key;
  Outcome outcome;
};

QList<RememberedTrial>& RememberedTrials() {
  static QList<RememberedTrial> trials;
  return trials;
}

const bool kResetRegistered = ResetRegistry::Register("PageLayoutTrial", &ForgetRemembered);

}  // namespace

QByteArray TrialKey(const QString& html, const Setting& setting) {
  QByteArray described;
  QDataStream out(&described, QIODevice::WriteOnly);
  const QTextOption& option = setting.option;
  out << setting.font << int(option.wrapMode()) << int(option.alignment()) << int(option.flags())
      << option.tabStopDistance() << int(option.textDirection()) << setting.margin
      << setting.styleSheet << setting.narrowest << setting.largest << setting.dpiX << setting.dpiY
      << setting.pixelRatio;
  QCryptographicHash digest(QCryptographicHash::Sha256);
  digest.addData(described);
  digest.addData(QByteArrayView(reinterpret_cast<const char*>(html.constData()),
                                html.size() * qsizetype(sizeof(QChar))));
  return digest.result();
}

std::optional<Outcome> Remembered(const QByteArray& key) {
  for (const RememberedTrial& trial : RememberedTrials())
    if (trial.key == key) return trial.outcome;
  return std::nullopt;
}

void Remember(const QByteArray& key, const Outcome& outcome) {
  QList<RememberedTrial>& trials = RememberedTrials();
  trials.removeIf([&key](const RememberedTrial& trial) { return trial.key == key; });
  trials.append({key, outcome});
  if (trials.size() > kRemembered) trials.removeFirst();
}

void ForgetRemembered() { RememberedTrials().clear(); }

}  // namespace PageLayoutTrial
