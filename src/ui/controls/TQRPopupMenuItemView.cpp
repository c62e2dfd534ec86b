/*
 * Draws one two-line row of a combo box's list and handles the mouse and keys that belong to that
 * row. The constructor fixes the row's size and puts an event filter on the list and its viewport;
 * the filter turns raw events into hover and press state, or into a choice that runs through
 * Choose. Painting reads the same two flags, so the handlers that change them also ask the
 * viewport for an update.
 */
#include "ui/controls/TQRPopupMenuItemView.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/SystemFonts.h"
#include "platform/appearance/Appearance.h"
#include "ui/controls/PopupMenuTQR.h"

namespace {
// Distances in logical pixels from the row's left edge or between parts. The check mark takes x 6
// to 24 and an icon 30 to 48; the text starts at 54 after an icon, at 30 without one.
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
  // In a box 18 wide and 20 high, side is 10.8: the stroke starts 5.4 left of the centre, dips
  // 4.32 below it and ends 5.4 right and 4.86 above, drawn with a pen 1.8 wide.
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
  if (popup && popup->view()) {
    // Installed after the list's own filters, so this one is asked first.
    popup->view()->installEventFilter(this);
    // In a scroll area the viewport gets the mouse events and the view itself gets the keys, so
    // both need the filter.
    popup->view()->viewport()->installEventFilter(this);
  }
  // The least width is 260, or 260 + 18 + 6 = 284 with an icon; a larger minimumWidth wins.
  const double width = std::max(
      minimumWidth, double(icon.isNull() ? kBaseWidth : kBaseWidth + kIconSide + kIconGap));
  // This sum must match the y positions in DrawRect. With line heights of 16 and 13 it gives 4 +
  // 16 + 1 + 13 + 4 = 38.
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

QFont TQRPopupMenuItemView::SubtitleFont() { return SystemFonts::Small(); }

// Rounds up, so that metrics adding up to 15.8 reserve 16 and no part of a glyph falls outside its
// line.
int TQRPopupMenuItemView::LineHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  return int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
}

QSize TQRPopupMenuItemView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return mFrame;
}

void TQRPopupMenuItemView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex&) const {
  // The view's painter is shared between rows, so the shift and the clip must be undone
  // afterwards. The shift lets DrawRect work from (0, 0).
  painter->save();
  painter->translate(option.rect.topLeft());
  painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
  DrawRect(*painter, option.rect.size(), option.state & QStyle::State_Enabled,
           option.state & QStyle::State_Selected,
           mHover || (option.state & QStyle::State_MouseOver));
  painter->restore();
}

// The result is in viewport coordinates, like the mouse positions it is compared with. Without a
// popup, list or model it is empty and contains no point, so no press can hit it.
QRect TQRPopupMenuItemView::RowRect() const {
  if (!Popup || !Popup->view() || !Popup->model()) return {};
  return Popup->view()->visualRect(Popup->model()->index(int(ItemIndex), Popup->modelColumn()));
}

bool TQRPopupMenuItemView::ItemEnabled(int index) const {
  if (!Popup || !Popup->model()) return true;
  const QModelIndex item = Popup->model()->index(index, Popup->modelColumn());
  // A row without an item counts as enabled.
  return !item.isValid() || item.flags().testFlag(Qt::ItemIsEnabled);
}

void TQRPopupMenuItemView::Choose(int index) {
  const QPointer<QComboBox> popup = Popup;
  popup->setCurrentIndex(index);
  // setCurrentIndex does not emit the activated signals, which Qt keeps for a user's choice, so
  // they are emitted by hand.
  emit popup->activated(index);
  // A slot on activated may delete the popup, and this row with it. The local pointer then reads
  // null, where the member could no longer be read.
  if (popup) emit popup->textActivated(popup->itemText(index));
  if (popup) popup->hidePopup();
}

bool TQRPopupMenuItemView::mouseEntered() {
  mHover = true;
  SetNeedsDisplay();
  return true;
}

bool TQRPopupMenuItemView::mouseExited() {
  mHover = false;
  // Dropping the press here makes a drag out of the row and back choose nothing on release.
  mPressed = false;
  SetNeedsDisplay();
  return true;
}

bool TQRPopupMenuItemView::mouseDown() {
  mPressed = true;
  SetNeedsDisplay();
  return true;
}

bool TQRPopupMenuItemView::mouseUp() {
  // A button that went down elsewhere, or left the row on the way, chooses
  // nothing.
  if (!mPressed) return true;
  // Cleared before the checks below, so that a disabled row does not stay drawn as pressed.
  mPressed = false;
  SetNeedsDisplay();
  if (!Popup || !Popup->view()) return true;
  // A disabled row keeps the menu open.
  if (!ItemEnabled(int(ItemIndex))) return true;
  Choose(int(ItemIndex));
  return true;
}

// Returns false only for other keys. Return and Enter count as handled even when the target is out
// of range or disabled, which keeps the list from choosing on its own. The list's current row goes
// before ItemIndex, which serves when there is none.
bool TQRPopupMenuItemView::keyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (!Popup || !Popup->view()) return true;
  int target = int(ItemIndex);
  if (const QModelIndex highlighted = Popup->view()->currentIndex(); highlighted.isValid())
    target = highlighted.row();
  if (target < 0 || target >= Popup->count() || !ItemEnabled(target)) return true;
  Choose(target);
  return true;
}

bool TQRPopupMenuItemView::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* list = Popup ? Popup->view() : nullptr;
  if (!list) return false;
  if (watched == list) {
    // Keys go to the row that has the keyboard: the list's current row.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
      return false;
    // With no current row this compares -1, which matches no row index from 0 up, and the key
    // stays with the list.
    if (list->currentIndex().row() != ItemIndex) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
      // The list would choose on the override already: the key press, which
      // follows an accepted override, is the row's.
      if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
      event->accept();
      return true;
    }
    return keyDown(key->key());
  }
  if (watched != list->viewport()) return false;
  switch (event->type()) {
    case QEvent::Leave:
      if (mHover || mPressed) mouseExited();
      return false;
    case QEvent::MouseMove: {
      const bool inside =
          RowRect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (inside && !mHover) mouseEntered();
      if (!inside && (mHover || mPressed)) mouseExited();
      // The list still moves its highlight with the pointer.
      return false;
    }
    // Qt sends a double click in place of the second press, so it has to count as a press too, or
    // the release after it would choose nothing.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      // A press in another row must pass through, since returning true would keep it from that
      // row's own filter.
      if (!RowRect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) return false;
      return event->type() == QEvent::MouseButtonRelease ? mouseUp() : mouseDown();
    }
    default:
      return false;
  }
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
  // A disabled row is not highlighted even while pressed. If the menu's current row is 2 and the
  // pointer rests on 4, row 2 is drawn highlighted and row 4 is not.
  const bool highlighted =
      enabled && (mPressed || (menuHighlights ? viewHighlighted : viewHighlighted || hover));
  // This is the combo box's chosen row, not the list's current one, so the check mark stays put
  // while the highlight moves.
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
  // A row 284 wide with an icon leaves 284 - 54 - 10 = 220 for the text. A very narrow row makes
  // this negative, hence the limit at 0 below.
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
