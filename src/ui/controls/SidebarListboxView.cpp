#include "ui/controls/SidebarListboxView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "foundation/DebugLog.h"
#include "foundation/RuntimeException.h"
#include "ui/controls/SidebarListbox.h"

ListBoxView::ListBoxView(ListBoxModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), mModel(model) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  mModel.SetListener(this);
  LayoutChanged();
}

ListBoxView::~ListBoxView() { mModel.SetListener(nullptr); }

void ListBoxView::Guard(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("List event failed: %1").arg(FailureMessage(e)));
  } catch (...) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("List event failed"));
  }
}

QString ListBoxView::KeyText(int qtKey, const QString& typed) {
  switch (qtKey) {
    case Qt::Key_Left:
      return QString(QChar(28));
    case Qt::Key_Right:
      return QString(QChar(29));
    case Qt::Key_Up:
      return QString(QChar(30));
    case Qt::Key_Down:
      return QString(QChar(31));
    case Qt::Key_Return:
      return QString(QChar(13));
    case Qt::Key_Enter:
      return QString(QChar(3));
    case Qt::Key_Backspace:
      return QString(QChar(8));
    case Qt::Key_Delete:
      return QString(QChar(127));
    default:
      return typed;
  }
}

void ListBoxView::RepaintRequested(int row, int) {
  const int height = mModel.DefaultRowHeight();
  if (row < 0 || height <= 0) {
    viewport()->update();
    return;
  }
  const int top = mModel.HeaderHeight() + (row - mModel.ScrollPosition()) * height;
  if (top + height < 0 || top > viewport()->height()) return;
  viewport()->update(0, top, viewport()->width(), height);
}

void ListBoxView::LayoutChanged() {
  if (mSyncingBars) return;
  mSyncingBars = true;
  const int height = mModel.DefaultRowHeight();
  const int visible = height > 0 ? mModel.Height() / height : 0;
  verticalScrollBar()->setRange(0, std::max(0, mModel.RowCount() - visible + 1));
  verticalScrollBar()->setPageStep(std::max(1, visible));
  verticalScrollBar()->setValue(mModel.ScrollPosition());
  horizontalScrollBar()->setRange(0, std::max(0, mModel.TotalColumnWidths() - mModel.Width()));
  horizontalScrollBar()->setPageStep(std::max(1, mModel.Width()));
  horizontalScrollBar()->setValue(mModel.ScrollPositionX());
  mSyncingBars = false;
}

void ListBoxView::scrollContentsBy(int, int) {
  if (mSyncingBars) return;
  mSyncingBars = true;
  Guard([&] {
    mModel.SetScrollPosition(verticalScrollBar()->value());
    mModel.SetScrollPositionX(horizontalScrollBar()->value());
  });
  mSyncingBars = false;
  viewport()->update();
}

void ListBoxView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Guard([&] { mModel.SetSize(viewport()->width(), viewport()->height()); });
}

void ListBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& colours = palette();
  painter.fillRect(viewport()->rect(), colours.base());
  const int rowHeight = mModel.DefaultRowHeight();
  if (rowHeight <= 0) return;
  const int columns = mModel.ColumnCount();
  auto drawTexts = [&](int top, auto textOf, auto boldOf) {
    int left = -mModel.ScrollPositionX();
    for (int column = 0; column < columns; ++column) {
      const int width = mModel.ColumnWidthActual(column);
      QFont font = painter.font();
      font.setBold(boldOf(column));
      painter.setFont(font);
      const QRect cell(left + 4, top, std::max(0, width - 8), rowHeight);
      const int alignment =
          mModel.ColumnAlignment(column) == ListBoxModel::AlignRight
              ? Qt::AlignRight
              : (mModel.ColumnAlignment(column) == ListBoxModel::AlignCenter ? Qt::AlignHCenter
                                                                             : Qt::AlignLeft);
      painter.drawText(
          cell, alignment | Qt::AlignVCenter,
          painter.fontMetrics().elidedText(textOf(column), Qt::ElideRight, cell.width()));
      left += width;
    }
  };
  int top = mModel.HeaderHeight();
  for (int row = mModel.ScrollPosition(); row < mModel.RowCount() && top < viewport()->height();
       ++row, top += rowHeight) {
    const bool selected = mModel.RowSelectedAt(row);
    if (selected) painter.fillRect(0, top, viewport()->width(), rowHeight, colours.highlight());
    painter.setPen(selected ? colours.highlightedText().color() : colours.text().color());
    drawTexts(
        top, [&](int column) { return mModel.CellTextAt(row, column); },
        [&](int column) { return mModel.CellBoldAt(row, column); });
  }
  if (mModel.HasHeader()) {
    painter.fillRect(0, 0, viewport()->width(), rowHeight, colours.button());
    painter.setPen(colours.buttonText().color());
    drawTexts(
        0, [&](int column) { return mModel.HeaderAt(column); }, [](int) { return false; });
  }
}

void ListBoxView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guard([&] { mModel.UserPress(at.x(), at.y(), event->modifiers()); });
}

void ListBoxView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ListBoxView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guard([&] {
    if (event->buttons() != Qt::NoButton)
      mModel.Event_MouseDrag(at.x(), at.y());
    else
      mModel.Event_MouseMove(at.x(), at.y());
  });
}

void ListBoxView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guard([&] { mModel.Event_MouseUp(at.x(), at.y()); });
}

void ListBoxView::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  // One notch is one step; wheeling down moves the rows up.
  const int deltaX = -event->angleDelta().x() / 120;
  const int deltaY = -event->angleDelta().y() / 120;
  Guard([&] { mModel.UserWheel(at.x(), at.y(), deltaX, deltaY); });
  event->accept();
}

void ListBoxView::keyPressEvent(QKeyEvent* event) {
  const QString key = KeyText(event->key(), event->text());
  if (key.isEmpty()) return QAbstractScrollArea::keyPressEvent(event);
  Guard([&] { mModel.UserKey(key, event->modifiers()); });
}

void ListBoxView::keyReleaseEvent(QKeyEvent* event) {
  const QString key = KeyText(event->key(), event->text());
  if (key.isEmpty() || event->isAutoRepeat()) return;
  Guard([&] { mModel.Event_KeyUp(key); });
}

void ListBoxView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  Guard([&] { mModel.Event_FocusReceived(); });
}

void ListBoxView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  Guard([&] { mModel.Event_FocusLost(); });
}

void ListBoxView::enterEvent(QEnterEvent*) {
  Guard([&] { mModel.Event_MouseEnter(); });
}

void ListBoxView::leaveEvent(QEvent*) {
  Guard([&] { mModel.Event_MouseExit(); });
}

SidebarListboxView::SidebarListboxView(SidebarListbox& list, QWidget* parent)
    : ListBoxView(list, parent), mList(list) {
  list.Beep = [] { QApplication::beep(); };
  list.SetSplitterCursor = [this](bool splitter) {
    if (splitter)
      viewport()->setCursor(Qt::SplitHCursor);
    else
      viewport()->unsetCursor();
  };
}

void SidebarListboxView::showEvent(QShowEvent* event) {
  ListBoxView::showEvent(event);
  if (mOpened) return;
  mOpened = true;
  Guard([&] { mList.Event_Opening(); });
}

void SidebarListboxView::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at = viewport()->mapFrom(this, event->pos());
  QMenu menu;
  bool filled = false;
  Guard([&] { filled = mList.Event_ConstructContextualMenu(&menu, at.x(), at.y()); });
  if (filled && !menu.isEmpty()) menu.exec(event->globalPos());
}
