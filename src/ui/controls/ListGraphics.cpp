/*
 * Draws list cells through a QPainter shared by a surface and the clips made from it. Callers set
 * colour, pen, font and anti-aliasing on the surface, which only stores them; each drawing call
 * then pushes what it needs to the painter, shifted by the cell's origin. Since nothing is assumed
 * about what the painter held before, a surface and its clips can draw in turn. Fonts are built
 * lazily from the stored state, and the last measured text is kept so that drawing it next can
 * skip a second measure.
 */
#include "ui/controls/ListGraphics.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

namespace {

bool SameFont(const ListFontState& a, const ListFontState& b) {
  return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
         a.underline == b.underline;
}

}  // namespace

void ListGraphics::SaveState() { mSaved.push_back({mColor, mPenSize, mAntiAlias}); }

// Without a matching save this does nothing. The values go back through the virtual setters, so a
// subclass that overrides them sees the restore too.
void ListGraphics::RestoreState() {
  if (mSaved.empty()) return;
  const Saved saved = mSaved.back();
  mSaved.pop_back();
  SetDrawingColor(saved.color);
  SetPenSize(saved.penSize);
  SetAntiAlias(saved.antiAlias);
}

// The stack of saved states is not copied: a restore on a clip cannot pop what its parent saved.
void ListGraphics::CopySettingsFrom(const ListGraphics& other) {
  mColor = other.mColor;
  mPenSize = other.mPenSize;
  mAntiAlias = other.mAntiAlias;
  mFont = other.mFont;
}

// An empty name or "System" keeps the default font's family. The system font is asked for only
// under a QGuiApplication, which QFontDatabase needs.
QFont ListGraphics::QtFont(const ListFontState& state) {
  const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  QFont font;
  if (state.name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0 && gui)
    font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  else if (!state.name.isEmpty() &&
           state.name.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
    font.setFamily(state.name);
  // Sizes of 0 or less keep the font's own size.
  if (state.size > 0) font.setPointSizeF(state.size);
  font.setBold(state.bold);
  font.setItalic(state.italic);
  font.setUnderline(state.underline);
  return font;
}

// The constructor's save pairs with the destructor's restore, and a restore pops the latest save,
// so destroy clips before the surface they came from.
PainterListGraphics::PainterListGraphics(QPainter& painter, const QRectF& cell)
    : mPainter(painter), mCell(cell), mClip(cell) {
  mPainter.save();
}

PainterListGraphics::~PainterListGraphics() { mPainter.restore(); }

// The font setters only change mFont, so staleness is found here by comparing it with the state
// the cached QFont was built from.
const QFont& PainterListGraphics::CurrentFont() {
  if (!mHasQtFont || !SameFont(mQtFontOf, mFont)) {
    mQtFont = QtFont(mFont);
    mQtFontOf = mFont;
    mHasQtFont = true;
  }
  return mQtFont;
}

void PainterListGraphics::Begin(bool pen, bool brush) {
  mPainter.setClipRect(mClip);
  mPainter.setRenderHint(QPainter::Antialiasing, mAntiAlias);
  if (pen) {
    QPen p(mColor);
    p.setWidthF(mPenSize);
    p.setCapStyle(Qt::SquareCap);
    mPainter.setPen(p);
  } else {
    mPainter.setPen(Qt::NoPen);
  }
  mPainter.setBrush(brush ? QBrush(mColor) : QBrush(Qt::NoBrush));
}

void PainterListGraphics::FillRect(double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return;
  mPainter.setClipRect(mClip);
  mPainter.fillRect(QRectF(mCell.x() + x, mCell.y() + y, width, height), mColor);
}

// Arcs are given as full widths and heights but Qt takes radii, hence the halves: an arc of 8
// becomes a radius of 4.
void PainterListGraphics::FillRoundRect(double x, double y, double width, double height,
                                        double arcWidth, double arcHeight) {
  if (width <= 0 || height <= 0) return;
  Begin(false, true);
  mPainter.drawRoundedRect(QRectF(mCell.x() + x, mCell.y() + y, width, height), arcWidth / 2,
                           arcHeight / 2);
}

void PainterListGraphics::DrawRoundRect(double x, double y, double width, double height,
                                        double arcWidth, double arcHeight) {
  if (width <= 0 || height <= 0) return;
  Begin(true, false);
  // A stroke straddles its path, so the path moves in by half the pen: width 10 with pen 2 runs
  // from 1 to 9 and paints 0 to 10.
  const double inset = mPenSize / 2;
  mPainter.drawRoundedRect(
      QRectF(mCell.x() + x + inset, mCell.y() + y + inset, width - mPenSize, height - mPenSize),
      arcWidth / 2, arcHeight / 2);
}

void PainterListGraphics::FillOval(double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return;
  Begin(false, true);
  mPainter.drawEllipse(QRectF(mCell.x() + x, mCell.y() + y, width, height));
}

void PainterListGraphics::DrawLine(double x1, double y1, double x2, double y2) {
  Begin(true, false);
  // Lines cover the pixels from one end to the other, as the framework's do.
  if (y1 == y2) {
    // Both end pixels count: x from 2 to 5 fills 4 points. A thicker pen grows downwards, or to
    // the right for a vertical line.
    mPainter.fillRect(
        QRectF(mCell.x() + std::min(x1, x2), mCell.y() + y1, std::abs(x2 - x1) + 1, mPenSize),
        mColor);
  } else if (x1 == x2) {
    mPainter.fillRect(
        QRectF(mCell.x() + x1, mCell.y() + std::min(y1, y2), mPenSize, std::abs(y2 - y1) + 1),
        mColor);
  } else {
    mPainter.drawLine(QPointF(mCell.x() + x1 + 0.5, mCell.y() + y1 + 0.5),
                      QPointF(mCell.x() + x2 + 0.5, mCell.y() + y2 + 0.5));
  }
}

double PainterListGraphics::TextWidth(const QString& text) {
  mMeasuredWidth = QFontMetricsF(CurrentFont(), mPainter.device()).horizontalAdvance(text);
  mMeasuredText = text;
  mMeasuredFont = mFont;
  return mMeasuredWidth;
}

double PainterListGraphics::TextHeight() {
  return QFontMetricsF(CurrentFont(), mPainter.device()).height();
}

double PainterListGraphics::TextHeight(const QString& text, double wrapWidth) {
  const QFontMetricsF metrics(CurrentFont(), mPainter.device());
  if (text.isEmpty()) return metrics.height();
  // The huge height leaves only the width to limit the layout.
  return metrics.boundingRect(QRectF(0, 0, wrapWidth, 1e9), Qt::TextWordWrap | Qt::AlignLeft, text)
      .height();
}

double PainterListGraphics::FontAscent() {
  return QFontMetricsF(CurrentFont(), mPainter.device()).ascent();
}

void PainterListGraphics::DrawText(const QString& text, double x, double y, double maxWidth,
                                   bool condense) {
  if (text.isEmpty()) return;
  Begin(true, false);
  const QFont& font = CurrentFont();
  mPainter.setFont(font);
  // The text just measured needs no second measure when it fits; a text of
  // several variants (U+009C) is left to the metrics to choose from.
  const bool fits = mMeasuredWidth >= 0 && mMeasuredWidth <= maxWidth && text == mMeasuredText &&
                    SameFont(mMeasuredFont, mFont) && !text.contains(QChar(0x9C));
  QString shown = text;
  // With a maxWidth of 0 or less the text is drawn whole, even when condense is set.
  if (condense && maxWidth > 0 && !fits)
    shown = QFontMetricsF(font, mPainter.device()).elidedText(text, Qt::ElideRight, maxWidth);
  mPainter.drawText(QPointF(mCell.x() + x, mCell.y() + y), shown);
}

void PainterListGraphics::DrawImage(const QImage& image, double x, double y, double width,
                                    double height) {
  if (image.isNull() || width <= 0 || height <= 0) return;
  mPainter.setClipRect(mClip);
  mPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  mPainter.drawImage(QRectF(mCell.x() + x, mCell.y() + y, width, height), image);
}

std::unique_ptr<ListGraphics> PainterListGraphics::Clip(double x, double y, double width,
                                                        double height) {
  const QRectF area(mCell.x() + x, mCell.y() + y, std::max(0.0, width), std::max(0.0, height));
  auto clipped = std::make_unique<PainterListGraphics>(mPainter, area);
  // The origin and Width() follow the requested area, while drawing stays within the parent's
  // clip: 50 wide at x 80 of a 100 wide cell reports 50 but paints 20.
  clipped->mClip = area.intersected(mClip);
  clipped->CopySettingsFrom(*this);
  return clipped;
}
