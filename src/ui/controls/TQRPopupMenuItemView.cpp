#include "ui/controls/TQRPopupMenuItemView.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/appearance/Appearance.h"
#include "ui/controls/PopupMenuTQR.h"

namespace {
constexpr int kBaseWidth = 260;
constexpr int kIconSide = 18;
constexpr int kIconGap = 6;
constexpr int kMargin = 4;
constexpr int kLineGap = 1;
constexpr int kCheckX = 6;
constexpr int kCheckWidth = 18;
constexpr int kIconX = 30;
constexpr int kRightMargin = 10;

// A drawn check mark: fonts without the glyph would show a missing-glyph box.
void DrawCheckMark(QPainter& g, const QRectF& box, const QColor& colour) {
  const double side = std::min(box.width(), box.height()) * 0.6;
  const QPointF centre = box.center();
  QPainterPath path;
  path.moveTo(centre.x() - side / 2, centre.y());
  path.lineTo(centre.x() - side / 8, centre.y() + side * 0.4);
  path.lineTo(centre.x() + side / 2, centre.y() - side * 0.45);
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setPen(QPen(colour, std::max(1.5, side / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  g.drawPath(path);
  g.restore();
}
}  // namespace

TQRPopupMenuItemView::TQRPopupMenuItemView(const QString& title, const QString& subtitle,
                                           const QPixmap& icon, QComboBox* popup, qint64 itemIndex,
                                           double minimumWidth, QObject* parent)
    : QStyledItemDelegate(parent),
      TitleText(title),
      SubTitleText(subtitle),
      Icon(icon),
      ItemIndex(itemIndex),
      Popup(popup) {
  const double width = std::max(
      minimumWidth, double(icon.isNull() ? kBaseWidth : kBaseWidth + kIconSide + kIconGap));
  const int height =
      kMargin + LineHeight(TitleFont()) + kLineGap + LineHeight(SubtitleFont()) + kMargin;
  mFrame = QSize(int(std::ceil(width)), height);
}

PopupMenuTQR* TQRPopupMenuItemView::Owner() const { return OwnerPopup.data(); }

void TQRPopupMenuItemView::SetNeedsDisplay() {
  if (Popup && Popup->view()) Popup->view()->viewport()->update();
}

QFont TQRPopupMenuItemView::TitleFont() {
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QFont TQRPopupMenuItemView::SubtitleFont() {
  QFont font = TitleFont();
  font.setPointSizeF(std::max(10.0, font.pointSizeF() - 2));
  return font;
}

int TQRPopupMenuItemView::LineHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  return int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
}

QSize TQRPopupMenuItemView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return mFrame;
}

void TQRPopupMenuItemView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex&) const {
  painter->save();
  painter->translate(option.rect.topLeft());
  painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
  DrawRect(*painter, option.rect.size(), option.state & QStyle::State_Enabled,
           option.state & QStyle::State_Selected, option.state & QStyle::State_MouseOver);
  painter->restore();
}

bool TQRPopupMenuItemView::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
  // A pressed button shows the highlight until it is released or leaves the
  // row; choosing the row is left to the list.
  if (event->type() == QEvent::MouseButtonPress) {
    mPressed = true;
    SetNeedsDisplay();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    mPressed = false;
    SetNeedsDisplay();
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void TQRPopupMenuItemView::DrawRect(QPainter& g, const QSize& size, bool enabled,
                                    bool viewHighlighted, bool hover) const {
  const Appearance& appearance = Platform::appearance();
  const QFont titleFont = TitleFont();
  const QFont subtitleFont = SubtitleFont();
  const int titleHeight = LineHeight(titleFont);
  const int subtitleHeight = LineHeight(subtitleFont);
  const int W = size.width(), H = size.height();

  // The menu's highlighted row decides; the pointer only when there is none.
  const bool menuHighlights = Popup && Popup->view() && Popup->view()->currentIndex().isValid();
  const bool highlighted =
      enabled && (mPressed || (menuHighlights ? viewHighlighted : viewHighlighted || hover));
  const bool selected = Popup && Popup->currentIndex() == ItemIndex;
  QColor titleColour, subtitleColour;
  if (!enabled) {
    titleColour = subtitleColour = appearance.DisabledTextColor();
  } else if (highlighted) {
    titleColour = subtitleColour = appearance.HighlightedTextColor();
  } else {
    titleColour = appearance.TextColor();
    subtitleColour = appearance.SecondaryTextColor();
  }

  if (highlighted) g.fillRect(QRect(0, 0, W, H), appearance.HighlightColor());
  if (selected) {
    const QFontMetricsF metrics(titleFont);
    const double glyphHeight = metrics.ascent() + metrics.descent();
    DrawCheckMark(g, QRectF(kCheckX, (H - glyphHeight) / 2, kCheckWidth, glyphHeight), titleColour);
  }
  int textStart = kIconX;
  if (!Icon.isNull()) {
    g.drawPixmap(QRect(kIconX, (H - kIconSide) / 2, kIconSide, kIconSide), Icon);
    textStart = kIconX + kIconSide + kIconGap;
  }
  const int textWidth = W - textStart - kRightMargin;
  const auto drawLine = [&](const QString& text, const QFont& font, const QColor& colour, int y,
                            int lineHeight) {
    g.setFont(font);
    g.setPen(colour);
    const QString shown =
        QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(textWidth, 0));
    g.drawText(QRect(textStart, y, std::max(textWidth, 0), lineHeight),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
  };
  drawLine(TitleText, titleFont, titleColour, kMargin, titleHeight);
  drawLine(SubTitleText, subtitleFont, subtitleColour, kMargin + titleHeight + kLineGap,
           subtitleHeight);
}
