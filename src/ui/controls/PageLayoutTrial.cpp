#include "ui/controls/PageLayoutTrial.h"

#include <time.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

#include "ui/controls/HTMLViewerTQR.h"

namespace PageLayoutTrial {

namespace {

// The trial's document reads what the viewer's would, but pictures: those
// are blank pixels, as decoding them is the main thread's and costs the
// same whatever the text.
class TrialDocument : public QTextDocument {
 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    if (type == QTextDocument::ImageResource) {
      QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
      blank.fill(Qt::transparent);
      return blank;
    }
    if (type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource) return {};
    if (name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0) {
      QFile file(QLatin1Char(':') + name.path());
      if (file.open(QIODevice::ReadOnly)) return file.readAll();
      return {};
    }
    if (std::optional<QByteArray> data = HTMLViewerTQR::EmbeddedData(name)) return *data;
    return {};
  }
};

}  // namespace

Cost ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Cost Measure(const QString& part, const Setting& setting, Cost budget,
             const std::atomic<bool>& cancelled) {
  const auto over = [&](Cost cost) { return cost > budget || cancelled.load(); };
  // The layout's fonts are those of a device of the screen's resolution,
  // as the viewer's are.
  QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  device.setDotsPerMeterX(qRound(setting.dpiX / 0.0254));
  device.setDotsPerMeterY(qRound(setting.dpiY / 0.0254));
  QFont font;
  font.fromString(setting.font);

  Cost start = ThreadTime();
  TrialDocument document;
  document.documentLayout()->setPaintDevice(&device);
  document.setDefaultFont(font);
  document.setDefaultTextOption(setting.option);
  document.setDocumentMargin(setting.margin);
  document.setDefaultStyleSheet(setting.styleSheet);
  document.setHtml(part);
  document.setTextWidth(setting.narrowest);
  document.size();
  Cost layout = ThreadTime() - start;
  if (over(layout)) return layout;
  start = ThreadTime();
  document.setTextWidth(setting.largest.width());
  const QSizeF size = document.size();
  layout = std::max(layout, ThreadTime() - start);
  if (over(layout)) return layout;

  // The page viewport by viewport, each one paint, as after a scroll.
  QImage canvas(setting.largest * setting.pixelRatio, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(setting.pixelRatio);
  canvas.fill(Qt::transparent);
  const QSizeF viewport(setting.largest);
  Cost paint{};
  for (qreal top = 0; top < size.height(); top += viewport.height()) {
    start = ThreadTime();
    QPainter painter(&canvas);
    painter.translate(0, -top);
    document.drawContents(&painter, QRectF(QPointF(0, top), viewport));
    painter.end();
    paint = std::max(paint, ThreadTime() - start);
    if (over(layout + paint)) break;
  }
  return layout + paint;
}

Outcome Run(const QString& html, Cost budget, const std::atomic<bool>& cancelled,
            const Measurer& measure) {
  Outcome fitted;
  for (qsizetype limit = kFirstPart; !cancelled;
       limit = std::min(2 * limit, HTMLViewerTQR::kShownPageLimit)) {
    const HTMLViewerTQR::ShownPage part = HTMLViewerTQR::PageAsShown(html, limit);
    // What a thread pays once for its fonts (their engines, caches and
    // fallbacks for a new script) is not the page's: a part found too costly
    // is measured again before it counts as such.
    if (measure(part.html) > budget && (cancelled || measure(part.html) > budget)) break;
    if (cancelled) break;
    const bool last = !part.cut || limit >= HTMLViewerTQR::kShownPageLimit;
    fitted = {limit, last};
    if (last) break;
  }
  return fitted;
}

}  // namespace PageLayoutTrial
