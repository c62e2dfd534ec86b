#pragma once
// The widget of a list box: paints its model plainly and turns Qt's mouse,
// key, wheel and focus events into the model's events. A failure in any of
// them (a window's handler that throws) is logged here and goes no further,
// since nothing may be thrown out of a Qt event handler.

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>

#include "app/MenuHandlerLevel.h"
#include "ui/controls/ListBoxModel.h"

class SidebarListbox;
class QDrag;
class QPainter;

class ListBoxView : public QAbstractScrollArea, private ListBoxModelListener {
 public:
  explicit ListBoxView(ListBoxModel& model, QWidget* parent = nullptr);
  ~ListBoxView() override;

  ListBoxModel& Model() { return mModel; }
  // The key text the model gets for a Qt key: arrows and editing keys as
  // their classic control characters, others as typed.
  static QString KeyText(int qtKey, const QString& typed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  // A cell whose text is cut shows it whole as its tooltip.
  bool viewportEvent(QEvent* event) override;
  void Guard(const std::function<void()>& action);

  // One cell of a row, the rows below the last included; the default paints
  // the text plainly.
  virtual void PaintCell(QPainter& painter, int row, int column, const QRect& cell);
  // The area right of the last column and, without a row height, everything.
  virtual QColor EmptyAreaColor() const;
  // The rectangle of a cell in viewport coordinates.
  QRect CellRect(int row, int column) const;

 private:
  void RepaintRequested(int row, int column) override;
  void LayoutChanged() override;
  // Moves what is shown to the model's scroll positions, repainting only the
  // rows that come into view when it moved by less than a page of rows.
  void FollowScrollPositions();

  ListBoxModel& mModel;
  bool mSyncingBars = false;
  // A paint is running: redraws asked for now are already part of it.
  bool mPainting = false;
  bool mRepaintAfterPaint = false;
  int mShownScroll = 0;
  int mShownScrollX = 0;
  // The parts of a wheel notch not yet taken as a step.
  int mWheelRestX = 0;
  int mWheelRestY = 0;
};

// The view of the program's list, wired to the list's keyboard state, cursor
// and beep.
class SidebarListboxView : public ListBoxView, public MenuHandlerLevel {
 public:
  explicit SidebarListboxView(SidebarListbox& list, QWidget* parent = nullptr);
  ~SidebarListboxView() override;

  // The Edit menu's Select All, while the list has the focus.
  void Event_MenuBarSelected() override;
  bool HandleMenuItem(const QString& itemName) override;

  // Raises the list's opening now instead of at the first show, for an owner
  // that fills the list before it shows it; the opening runs once either way.
  void Open();

  // The in-place editor of a cell while one is open, else null.
  QWidget* CellEditor() const { return mEditor; }
  // Starts editing the cell's text in place: one line for an editable cell,
  // several for a multi-line one. Return (without Shift in a multi-line
  // cell) or leaving the editor keeps the text; Escape drops it.
  void EditCell(int row, int column);
  void FinishEditing(bool keep);

  // Runs a row drag until it ends, answering the action taken; the default
  // is the desktop's drag and drop. Tests put their own pointer in its place.
  std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions)> RunDrag;
  // What a row drag of this list carries besides its text, so that only the
  // list's own rows are taken as a reorder.
  static const char* const kRowsMimeType;

 protected:
  // The list opens when it is first shown.
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void PaintCell(QPainter& painter, int row, int column, const QRect& cell) override;
  QColor EmptyAreaColor() const override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The least width of a column with a header, as the list opens with it.
  static constexpr int kLeastColumnWidth = 20;
  // Widens each column to at least its heading in the list's font.
  void KeepHeadingsWhole();
  QString EditorText() const;
  // Starts the drag of the selected rows from a press on row; false when the
  // list or its owner refuses it.
  bool StartRowDrag(int row);
  // Whether a drag over the list is this list's own reorder.
  bool TakesDrop(const QDropEvent* event) const;
  // The row a drop at y lands on: the row under it, the last row below them.
  int DropRow(int y) const;
  void ShowDropRow(int row);

  SidebarListbox& mList;
  bool mOpened = false;
  QPointer<QWidget> mEditor;
  int mEditRow = -1;
  int mEditColumn = -1;
  bool mFinishing = false;
  // A press that may become a row drag: where, and on which row (-1: none).
  QPoint mPressAt;
  int mPressRow = -1;
  bool mRowDragRunning = false;
};
