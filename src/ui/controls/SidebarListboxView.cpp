/*
 * Paints a list model into a scroll area and passes Qt input to it, with model calls that may
 * throw mostly wrapped in Guard. The model owns the scroll positions: bar moves are written to it
 * and then FollowScrollPositions moves the pixels, while model changes come back through
 * LayoutChanged and RepaintRequested. The flags mSyncingBars and mPainting break the loops this
 * two-way traffic would cause. The derived view adds opening, row drags, drops, menus and an
 * in-place cell editor, whose closing paths all meet in FinishEditing.
 */
#include "ui/controls/SidebarListboxView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>
#include <utility>

#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "platform/colors/SystemColors.h"
#include "ui/controls/ListGraphics.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/windowing/WindowMenu.h"

// The model is held by reference and must outlive the view, whose destructor still calls it.
// LayoutChanged runs at once so that the bars start from the state the model already has.
ListBoxView::ListBoxView(ListBoxModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), mModel(model) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // Every pixel is painted by the cells, which lets scrolling move pixels.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  mModel.SetListener(this);
  LayoutChanged();
}

ListBoxView::~ListBoxView() { mModel.SetListener(nullptr); }

// A throwing action is abandoned where it stands and the caller carries on. Callers that need a
// result therefore set a variable to the refusing answer first and let the action overwrite it, as
// StartRowDrag does with go.
void ListBoxView::Guard(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("List event failed: %1").arg(FailureMessage(e)));
  } catch (...) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("List event failed"));
  }
}

// Return gives 13 and the keypad's Enter gives 3, so the model can tell them apart. Keys without
// text, such as a lone Shift, give an empty string, which both key handlers take as nothing to
// report.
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

// A negative row asks for the whole viewport. Otherwise the full width of the row is redrawn,
// whatever the column: with a header of 20, rows of 20 and scroll position 10, row 12 starts at 20
// + 2 * 20 = 60. Rows outside the viewport are skipped.
void ListBoxView::RepaintRequested(int row, int) {
  // The paint under way draws the current state already; asking again from
  // inside it would paint forever.
  if (mPainting) return;
  const int height = mModel.DefaultRowHeight();
  if (row < 0 || height <= 0) {
    viewport()->update();
    return;
  }
  const int top = mModel.HeaderHeight() + (row - mModel.ScrollPosition()) * height;
  if (top + height < 0 || top > viewport()->height()) return;
  viewport()->update(0, top, viewport()->width(), height);
}

// Setting a bar's range or value can call scrollContentsBy, which would write half-updated bar
// values back into the model; mSyncingBars stops that, and also a nested call of this method.
void ListBoxView::LayoutChanged() {
  if (mSyncingBars) return;
  mSyncingBars = true;
  const int height = mModel.DefaultRowHeight();
  const int visible = height > 0 ? mModel.Height() / height : 0;
  // The range ends one step past rows minus visible rows: 100 rows with 20 visible give 0 to 81.
  // When all rows fit with room to spare it is 0 to 0.
  verticalScrollBar()->setRange(0, std::max(0, mModel.RowCount() - visible + 1));
  verticalScrollBar()->setPageStep(std::max(1, visible));
  verticalScrollBar()->setValue(mModel.ScrollPosition());
  horizontalScrollBar()->setRange(0, std::max(0, mModel.TotalColumnWidths() - mModel.Width()));
  horizontalScrollBar()->setPageStep(std::max(1, mModel.Width()));
  horizontalScrollBar()->setValue(mModel.ScrollPositionX());
  mSyncingBars = false;
  FollowScrollPositions();
}

void ListBoxView::FollowScrollPositions() {
  const int rows = mModel.ScrollPosition() - mShownScroll;
  const int dx = mModel.ScrollPositionX() - mShownScrollX;
  if (rows == 0 && dx == 0) return;
  // Pixels must not be moved in the middle of a paint. The shown positions stay as they were and
  // paintEvent asks for another pass at its end.
  if (mPainting) {
    mRepaintAfterPaint = true;
    return;
  }
  mShownScroll = mModel.ScrollPosition();
  mShownScrollX = mModel.ScrollPositionX();
  const int height = mModel.DefaultRowHeight();
  const int header = mModel.HeaderHeight();
  const QRect body(0, header, viewport()->width(), viewport()->height() - header);
  // Shifting pixels works only for a purely vertical move that leaves part of the body on screen.
  // Three rows down at height 20 shift the body up by 60, and Qt then repaints only the uncovered
  // strip; the header is outside the rectangle and stays put. The qint64 keeps a very long jump
  // from overflowing the product.
  if (dx == 0 && height > 0 && std::abs(rows) * qint64(height) < body.height()) {
    viewport()->scroll(0, -rows * height, body);
    return;
  }
  viewport()->update();
}

// The deltas are ignored: the bars' absolute values go to the model, which may settle on others,
// and FollowScrollPositions then compares the model with what is shown. The base method is not
// called, so the pixels move only there.
void ListBoxView::scrollContentsBy(int, int) {
  if (mSyncingBars) return;
  mSyncingBars = true;
  Guard([&] {
    mModel.SetScrollPosition(verticalScrollBar()->value());
    mModel.SetScrollPositionX(horizontalScrollBar()->value());
  });
  mSyncingBars = false;
  FollowScrollPositions();
}

void ListBoxView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Guard([&] { mModel.SetSize(viewport()->width(), viewport()->height()); });
}

QColor ListBoxView::EmptyAreaColor() const { return palette().color(QPalette::Base); }

QRect ListBoxView::CellRect(int row, int column) const {
  const int height = mModel.DefaultRowHeight();
  const int top = mModel.HeaderHeight() + (row - mModel.ScrollPosition()) * height;
  return QRect(mModel.ColumnLeft(column), top, mModel.ColumnWidthActual(column), height);
}

// Rows past the last one get just their background, because the viewport is opaque and each pixel
// has to be filled by someone. The bold flag is set for each cell as the painter is shared, so one
// cell's weight does not carry over to the next.
void ListBoxView::PaintCell(QPainter& painter, int row, int column, const QRect& cell) {
  const QPalette& colours = palette();
  const bool inList = row < mModel.RowCount();
  const bool selected = inList && mModel.RowSelectedAt(row);
  painter.fillRect(cell, selected ? colours.highlight() : colours.base());
  if (!inList) return;
  painter.setPen(selected ? colours.highlightedText().color() : colours.text().color());
  QFont font = painter.font();
  font.setBold(mModel.CellBoldAt(row, column));
  painter.setFont(font);
  const QRect text = cell.adjusted(4, 0, -4, 0);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(mModel.CellTextAt(row, column), Qt::ElideRight,
                                                    std::max(0, text.width())));
}

void ListBoxView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  mPainting = true;
  mRepaintAfterPaint = false;
  // What this paint is about to show is recorded first, so the check at the end can tell whether
  // the model moved meanwhile.
  mShownScroll = mModel.ScrollPosition();
  mShownScrollX = mModel.ScrollPositionX();
  const QRect area = event->rect();
  const QPalette& colours = palette();
  const int rowHeight = mModel.DefaultRowHeight();
  const int header = mModel.HeaderHeight();
  const int columns = mModel.ColumnCount();
  Guard([&] {
    if (rowHeight <= 0) {
      painter.fillRect(area, EmptyAreaColor());
      return;
    }
    const int right =
        columns > 0 ? mModel.ColumnLeft(columns - 1) + mModel.ColumnWidthActual(columns - 1) : 0;
    // QRect::right() is the last pixel inside, hence the + 1. With columns ending at 250 and an
    // area 300 wide from 0, right() is 299 and the strip is 50 wide.
    if (right < area.right() + 1)
      painter.fillRect(QRect(right, area.top(), area.right() + 1 - right, area.height()),
                       EmptyAreaColor());
    // Indexes count rows down from the top of the body, not from the start of the list. With a
    // header of 20 and rows of 20, an area from 65 to 104 gives 45 / 20 = 2 and 84 / 20 = 4. An
    // area that begins in the header is held at 0.
    const int first = std::max(0, (area.top() - header) / rowHeight);
    const int last = std::max(0, (area.bottom() - header) / rowHeight);
    // The loop runs on past the model's last row on purpose, so that PaintCell also fills the
    // space below the list.
    for (int index = first; index <= last; ++index) {
      const int row = mModel.ScrollPosition() + index;
      for (int column = 0; column < columns; ++column) {
        const QRect cell = CellRect(row, column);
        if (cell.width() <= 0 || !cell.intersects(area)) continue;
        PaintCell(painter, row, column, cell);
      }
    }
    // The header is painted after the rows, so it covers whatever a cell drew above its own
    // rectangle. Clipping is switched off first, since it has to span the full width.
    if (mModel.HasHeader()) {
      painter.setClipping(false);
      painter.fillRect(0, 0, viewport()->width(), rowHeight, colours.button());
      painter.setPen(colours.buttonText().color());
      for (int column = 0; column < columns; ++column) {
        const QRect cell(mModel.ColumnLeft(column) + 4, 0,
                         std::max(0, mModel.ColumnWidthActual(column) - 8), rowHeight);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(mModel.HeaderAt(column), Qt::ElideRight,
                                                          cell.width()));
      }
    }
  });
  // Reached even when a cell's painting throws, since Guard swallows the exception. Were the flag
  // left set, RepaintRequested would ignore each later request.
  mPainting = false;
  // The paint itself moved the rows (a clamp of the scroll position): show
  // them once more, then rest.
  if (mRepaintAfterPaint || mShownScroll != mModel.ScrollPosition() ||
      mShownScrollX != mModel.ScrollPositionX())
    viewport()->update();
}

void ListBoxView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guard([&] { mModel.UserPress(at.x(), at.y(), event->modifiers()); });
}

// Qt sends the second press of a double click as this event instead of a press. Going through the
// virtual mousePressEvent means a derived view's press handling runs for it too.
void ListBoxView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

bool ListBoxView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  // The row is found as in painting: at scroll position 10 with rows of 20, a pointer 45 below the
  // header is over row 10 + 2 = 12. Positions over the header or past the last row leave the text
  // empty, which hides a tooltip still showing.
  const int rowHeight = mModel.DefaultRowHeight();
  const int y = help->pos().y() - mModel.HeaderHeight();
  QString whole;
  QRect cell;
  if (rowHeight > 0 && y >= 0) {
    const int row = mModel.ScrollPosition() + y / rowHeight;
    for (int column = 0; column < mModel.ColumnCount() && row < mModel.RowCount(); ++column) {
      cell = CellRect(row, column);
      if (help->pos().x() < cell.left() || help->pos().x() > cell.right()) continue;
      const QString text = mModel.CellTextAt(row, column);
      QFont font = viewport()->font();
      font.setBold(mModel.CellBoldAt(row, column));
      // The room PaintCell gives the text.
      if (QFontMetrics(font).horizontalAdvance(text) > cell.width() - 8) whole = text;
      break;
    }
  }
  if (whole.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), whole, viewport(), cell);
  return true;
}

void ListBoxView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guard([&] {
    // Mouse tracking is on, so moves arrive without a button too; the held buttons decide whether
    // the model hears of a drag or a plain move.
    if (event->buttons() != Qt::NoButton)
      mModel.Event_MouseDrag(at.x(), at.y());
    else
      mModel.Event_MouseMove(at.x(), at.y());
  });
}

void ListBoxView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guard([&] { mModel.UserRelease(at.x(), at.y()); });
}

void ListBoxView::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  // One notch (120) is one step; wheeling down moves the rows up. Touchpads
  // and fine wheels send parts of a notch, which add up; turning back drops
  // what was left of the other way.
  const auto steps = [](int& rest, int delta) {
    if ((rest < 0 && delta > 0) || (rest > 0 && delta < 0)) rest = 0;
    rest += delta;
    const int whole = rest / 120;
    rest -= whole * 120;
    return -whole;
  };
  const int deltaX = steps(mWheelRestX, event->angleDelta().x());
  const int deltaY = steps(mWheelRestY, event->angleDelta().y());
  // Nothing is reported until a whole step has gathered, but the event is accepted regardless so
  // that a parent does not scroll instead.
  if (deltaX != 0 || deltaY != 0) Guard([&] { mModel.UserWheel(at.x(), at.y(), deltaX, deltaY); });
  event->accept();
}

void ListBoxView::keyPressEvent(QKeyEvent* event) {
  const QString key = KeyText(event->key(), event->text());
  // Keys without a text for the model go to the base class; the others stop here, so the scroll
  // area's own arrow handling does not run beside the model's.
  if (key.isEmpty()) return QAbstractScrollArea::keyPressEvent(event);
  Guard([&] { mModel.UserKey(key, event->modifiers()); });
}

void ListBoxView::keyReleaseEvent(QKeyEvent* event) {
  const QString key = KeyText(event->key(), event->text());
  // A held key makes Qt send repeated releases; the model hears only the real one.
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

// The list is both the base class's model and mList, one object under two types. The list asks
// these functions when it needs an answer, so they report the widget's state at that moment rather
// than at construction.
SidebarListboxView::SidebarListboxView(SidebarListbox& list, QWidget* parent)
    : ListBoxView(list, parent), mList(list) {
  list.Beep = [] { QApplication::beep(); };
  list.SetSplitterCursor = [this](bool splitter) {
    if (splitter)
      viewport()->setCursor(Qt::SplitHCursor);
    else
      viewport()->unsetCursor();
  };
  list.WindowActive = [this] { return isActiveWindow(); };
  list.ControlEnabled = [this] { return isEnabled(); };
  list.EnclosingControlsEnabled = [this] { return CoreBasicUI::ParentsEnabledTQR(this); };
  list.ScaleFactor = [this] { return devicePixelRatioF(); };
  list.EditCell = [this](int row, int column) { EditCell(row, column); };
  list.EnableEditSelectAll = [] {
    if (!HasApplicationMenuBar()) return;
    if (DesktopMenuItemTQR* item = EditSelectAll()) item->Enable();
  };
  RunDrag = [](QDrag& drag, Qt::DropActions actions) { return drag.exec(actions, Qt::CopyAction); };
  // Drops are taken only from the list's own row drags (TakesDrop).
  viewport()->setAcceptDrops(true);
}

SidebarListboxView::~SidebarListboxView() {
  // An open editor goes without keeping its text: the view it reports to is
  // going away.
  if (mEditor) {
    // Deleting the editor can take the focus from it, and the filter would answer that FocusOut by
    // storing the text through FinishEditing(true).
    mEditor->removeEventFilter(this);
    delete mEditor.data();
  }
  mList.EditCell = [](int, int) {};
  mList.EnableEditSelectAll = [] {};
  mList.WindowActive = [] { return true; };
  mList.ControlEnabled = [] { return true; };
  mList.EnclosingControlsEnabled = [] { return true; };
  mList.ScaleFactor = [] { return 1.0; };
}

void SidebarListboxView::showEvent(QShowEvent* event) {
  ListBoxView::showEvent(event);
  Open();
}

void SidebarListboxView::Open() {
  if (mOpened) return;
  // Set before the event is raised, so a handler that shows the view or calls Open again does not
  // run the opening twice. The headings are measured afterwards because the opening may set them.
  mOpened = true;
  Guard([&] { mList.Event_Opening(); });
  KeepHeadingsWhole();
}

void SidebarListboxView::changeEvent(QEvent* event) {
  ListBoxView::changeEvent(event);
  // Before the opening there is nothing to redo, as Open measures with the font of that time.
  if (event->type() == QEvent::FontChange && mOpened) KeepHeadingsWhole();
}

void SidebarListboxView::KeepHeadingsWhole() {
  if (!mList.HasHeader()) return;
  // The header draws a heading 4 points in from either edge of its column,
  // in the font the list shows now: no column is laid out narrower.
  // Measured to the fraction: the header elides a text a fraction too wide.
  const QFontMetricsF metrics(viewport()->font());
  Guard([&] {
    for (int column = 0; column < mList.ColumnCount(); ++column) {
      // A heading 61.3 wide is rounded up to 62 and needs 70 with its margins; one 5 wide would
      // need 13 and gets kLeastColumnWidth, 20.
      const int text = int(std::ceil(metrics.horizontalAdvance(mList.HeaderAt(column))));
      mList.SetColumnMinWidthActual(column, std::max(kLeastColumnWidth, text + 8));
    }
  });
}

// Row dragging and reordering.

const char* const SidebarListboxView::kRowsMimeType = "application/x-lumetra-list-rows";

void SidebarListboxView::mousePressEvent(QMouseEvent* event) {
  // Cleared on any press, so a right click or a press with dragging disallowed cannot leave an old
  // row waiting for a drag. The row is looked up before the model handles the press, which might
  // move the rows.
  mPressRow = -1;
  if (event->button() == Qt::LeftButton && mList.AllowRowDragging()) {
    mPressAt = event->position().toPoint();
    mPressRow = mList.RowFromXY(mPressAt.x(), mPressAt.y());
  }
  ListBoxView::mousePressEvent(event);
}

void SidebarListboxView::mouseMoveEvent(QMouseEvent* event) {
  // A drag that leaves the pressed row far enough takes the selected rows
  // along instead of selecting more; once asked, the press is used up.
  if (mPressRow >= 0 && (event->buttons() & Qt::LeftButton)) {
    // The distance is across plus down: with a start distance of 10, 6 across and 4 down is
    // enough.
    const bool far = (event->position().toPoint() - mPressAt).manhattanLength() >=
                     QApplication::startDragDistance();
    // A press that left the selection whole for a drag selects nothing
    // while the pointer stays near it.
    if (!far && mList.PendingPressRow() >= 0) return;
    if (far) {
      // Clearing the row first allows one attempt per press, even if more moves arrive while the
      // drag runs. The row is checked again because the list may have changed since the press.
      const int row = std::exchange(mPressRow, -1);
      if (mList.RowInBounds(row) && mList.RowSelectedAt(row) && StartRowDrag(row)) return;
      // No drag: the press selects as an ordinary one.
      Guard([&] { mList.ApplyPendingPress(); });
    }
  }
  ListBoxView::mouseMoveEvent(event);
}

// The list's drag event decides and fills the item; if it throws, go stays false and the press
// goes on as a selection.
bool SidebarListboxView::StartRowDrag(int row) {
  SidebarListboxDragItem item;
  bool go = false;
  Guard([&] { go = mList.Event_DragRow(item, row); });
  if (!go) return false;
  // The selection is what gets dragged, so the press held back to keep it whole must not be
  // applied later.
  mList.DropPendingPress();
  auto* data = new QMimeData();
  data->setText(item.Text);
  // The format's presence is the mark; it needs no content, since the rows to move are read from
  // the list's selection at the drop.
  data->setData(QString::fromLatin1(kRowsMimeType), QByteArray());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // RunDrag returns only when the drag has ended, and the drag events for this view arrive in the
  // meantime. TakesDrop relies on the flag being set for just that span.
  mRowDragRunning = true;
  RunDrag(*drag, Qt::CopyAction | Qt::MoveAction);
  mRowDragRunning = false;
  // A drag can end without a leave or a drop reaching the view, so the highlight is cleared here
  // as well.
  ShowDropRow(-1);
  drag->deleteLater();
  return true;
}

bool SidebarListboxView::TakesDrop(const QDropEvent* event) const {
  // Only the rows of this list's own drag move, and only where it allows it.
  return mRowDragRunning && mList.AllowRowReordering() && event->mimeData() &&
         event->mimeData()->hasFormat(QString::fromLatin1(kRowsMimeType));
}

// Over the header the answer is the first row shown, and where RowFromXY finds none it is the last
// row. An empty list gives -1, which dropEvent turns down.
int SidebarListboxView::DropRow(int y) const {
  const int count = mList.RowCount();
  if (count == 0) return -1;
  if (y < mList.HeaderHeight()) return std::min(mList.ScrollPosition(), count - 1);
  const int row = mList.RowFromXY(0, y);
  return row >= 0 ? row : count - 1;
}

void SidebarListboxView::ShowDropRow(int row) {
  // Move events come in quick succession, mostly over the same row, and this keeps them from
  // repainting each time. A change affects the old row and the new one, so the whole viewport is
  // redrawn.
  if (mList.GetHighlightRow() == row) return;
  mList.SetHighlightRow(row);
  viewport()->update();
}

void SidebarListboxView::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakesDrop(event)) return event->ignore();
  // The drag proposes a copy by default, so the move has to be set explicitly before accepting.
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SidebarListboxView::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakesDrop(event)) return event->ignore();
  ShowDropRow(DropRow(event->position().toPoint().y()));
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SidebarListboxView::dragLeaveEvent(QDragLeaveEvent*) { ShowDropRow(-1); }

void SidebarListboxView::dropEvent(QDropEvent* event) {
  ShowDropRow(-1);
  const int row = TakesDrop(event) ? DropRow(event->position().toPoint().y()) : -1;
  if (row < 0 || mList.SelectedRowCount() == 0) return event->ignore();
  Guard([&] {
    // The list refuses a move across a header row; its owner may refuse
    // any. Otherwise the rows move.
    if (!mList.Event_DragReorderRows(row, -1)) mList.MoveSelectedRowsBase(row);
  });
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SidebarListboxView::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at = viewport()->mapFrom(this, event->pos());
  QMenu menu;
  bool filled = false;
  Guard([&] { filled = mList.Event_ConstructContextualMenu(&menu, at.x(), at.y()); });
  // The menu opens only if the handler answered true and also added something; a handler that
  // throws leaves filled false.
  if (filled && !menu.isEmpty()) menu.exec(event->globalPos());
}

void SidebarListboxView::Event_MenuBarSelected() {
  Guard([&] { mList.Event_MenuBarSelected(); });
}

bool SidebarListboxView::HandleMenuItem(const QString& itemName) {
  // Names are matched without regard to case, and other items answer false. The result for Select
  // All is the list's own, or false if its action throws.
  if (itemName.compare(QLatin1String("EditSelectAll"), Qt::CaseInsensitive) != 0) return false;
  bool handled = false;
  Guard([&] { handled = mList.EditSelectAll_Action(); });
  return handled;
}

QColor SidebarListboxView::EmptyAreaColor() const {
  return Platform::systemColors().Color(SystemColor::TableBackground);
}

void SidebarListboxView::PaintCell(QPainter& painter, int row, int column, const QRect& cell) {
  {
    PainterListGraphics g(painter, cell);
    mList.Event_CellBackgroundPaint(g, row, column);
  }
  // The disclosure triangle of an expandable row, in the room the cell
  // indent leaves for it.
  if (column != 0 || !mList.AllowExpandableRows() || !mList.RowInBounds(row) ||
      !mList.RowExpandableAt(row))
    return;
  // For a cell at left 0 and top 40 with rows of 20, the centre is (10, 50). Expanded, the
  // triangle points down with its tip at (10, 54); collapsed, it points right with its tip at (14,
  // 50).
  const double size = 8;
  const QPointF centre(cell.left() + 10, cell.top() + mList.DefaultRowHeight() / 2.0);
  QPolygonF triangle;
  if (mList.RowExpandedAt(row))
    triangle << centre + QPointF(-size / 2, -size / 4) << centre + QPointF(size / 2, -size / 4)
             << centre + QPointF(0, size / 2);
  else
    triangle << centre + QPointF(-size / 4, -size / 2) << centre + QPointF(size / 2, 0)
             << centre + QPointF(-size / 4, size / 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Platform::systemColors().Color(SystemColor::StandardText));
  painter.drawPolygon(triangle);
  painter.restore();
}

void SidebarListboxView::scrollContentsBy(int dx, int dy) {
  // The editor sits at a fixed place in the viewport and would end up over another cell, so it is
  // closed first and its text kept. Bar changes made by LayoutChanged come through here too.
  if (mEditor) FinishEditing(true);
  ListBoxView::scrollContentsBy(dx, dy);
}

QString SidebarListboxView::EditorText() const {
  if (auto* line = qobject_cast<QLineEdit*>(mEditor.data())) return line->text();
  if (auto* text = qobject_cast<QPlainTextEdit*>(mEditor.data())) return text->toPlainText();
  return QString();
}

void SidebarListboxView::EditCell(int row, int column) {
  // Closing the previous editor raises its cell action, which may change the rows, so the bounds
  // are checked only after it.
  if (mEditor) FinishEditing(true);
  if (!mList.CellInBounds(row, column)) return;
  const int type = mList.CellTypeAt(row, column);
  QRect area = CellRect(row, column);
  const int indent = mList.AbsoluteCellTextIndentTQR(row, column);
  // Only the left edge moves: a cell from 100 with an indent of 20 gives an editor from 118 to the
  // same right edge.
  area.setLeft(area.left() + indent - 2);
  QWidget* editor = nullptr;
  if (type == ListBoxModel::TypeTextArea) {
    auto* text = new QPlainTextEdit(mList.CellTextAt(row, column), viewport());
    text->selectAll();
    area.setHeight(std::max(area.height(), 3 * mList.DefaultRowHeight()));
    editor = text;
  } else {
    auto* line = new QLineEdit(mList.CellTextAt(row, column), viewport());
    line->selectAll();
    editor = line;
  }
  editor->setObjectName(QStringLiteral("CellEditor"));
  editor->setGeometry(area);
  // The filter and mEditor are in place before the editor takes the focus, because eventFilter
  // acts only on the widget mEditor names.
  editor->installEventFilter(this);
  mEditor = editor;
  mEditRow = row;
  mEditColumn = column;
  editor->show();
  editor->setFocus();
}

// Hiding the editor and moving the focus can raise FocusOut, which would end the same edit twice;
// clearing mEditor, removing the filter and mFinishing prevent that. The text is read first, as
// EditorText needs mEditor.
void SidebarListboxView::FinishEditing(bool keep) {
  if (!mEditor || mFinishing) return;
  mFinishing = true;
  const QString text = EditorText();
  QWidget* editor = mEditor;
  mEditor = nullptr;
  editor->removeEventFilter(this);
  editor->hide();
  // Deleted later, not now, because this often runs inside the editor's own event, called from
  // eventFilter.
  editor->deleteLater();
  setFocus();
  const int row = mEditRow;
  const int column = mEditColumn;
  mEditRow = mEditColumn = -1;
  // The rows may have changed while the editor was open.
  if (keep && mList.CellInBounds(row, column)) {
    Guard([&] {
      if (mList.CellTextAt(row, column) != text) {
        mList.SetCellTextAt(row, column, text);
        mList.RepaintCell(row, column);
      }
      // Raised for a kept edit even when the text is unchanged. The cell's position was copied and
      // the members reset beforehand, so the handler finds no edit in progress.
      mList.Event_CellAction(row, column);
    });
  }
  mFinishing = false;
}

bool SidebarListboxView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != mEditor.data()) return ListBoxView::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      FinishEditing(false);
      // Returning true uses up the key, so the editor does not act on it as well.
      return true;
    }
    const bool multiLine = qobject_cast<QPlainTextEdit*>(watched) != nullptr;
    // In a multi-line editor Shift with Return falls through to the editor and starts a new line;
    // Return alone ends the edit there too.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(multiLine && (key->modifiers() & Qt::ShiftModifier))) {
      FinishEditing(true);
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // The event is not used up: the editor still gets its FocusOut, which is possible because
    // FinishEditing only schedules its deletion.
    FinishEditing(true);
  }
  return ListBoxView::eventFilter(watched, event);
}
