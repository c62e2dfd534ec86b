#pragma once
// The list box that Qt lacks, without any painting: rows of cell texts with
// per-row and per-cell storage, columns, a header, selection, sorting and
// scroll positions. A view renders it and listens for what needs redrawing;
// a subclass handles its events by overriding the Event_ methods.
//
// Indices are checked: a row or column outside the list throws
// OutOfBoundsException and changes nothing. Every row keeps cell slots
// 0..kCellSlots-1 whatever the column count, since callers keep flags in
// columns the list does not show.

#include <QString>
#include <QStringList>
#include <Qt>
#include <any>
#include <vector>

class ListBoxModelListener {
 public:
  virtual ~ListBoxModelListener() = default;
  // row -1 means every row; column -1 the whole row.
  virtual void RepaintRequested(int row, int column) = 0;
  // Rows, columns, widths or scroll positions changed: the layout is stale.
  virtual void LayoutChanged() = 0;
};

class ListBoxModel {
 public:
  static constexpr int kCellSlots = 65;
  // The disclosure triangle's room at the left of an expandable row.
  static constexpr int kDisclosureWidth = 16;

  enum Alignment { AlignDefault = 0, AlignLeft = 1, AlignCenter = 2, AlignRight = 3 };
  enum CellType {
    TypeDefault = 0,
    TypeNormal = 1,
    TypeCheckBox = 2,
    TypeTextField = 3,
    TypeTextArea = 4
  };
  enum class SelectionType { Single, Multiple };

  ListBoxModel();
  virtual ~ListBoxModel() = default;
  ListBoxModel(const ListBoxModel&) = delete;
  ListBoxModel& operator=(const ListBoxModel&) = delete;

  void SetListener(ListBoxModelListener* listener) { mListener = listener; }

  // Rows.
  int RowCount() const { return static_cast<int>(mRows.size()); }
  int LastAddedRowIndex() const { return mLastAddedRow; }
  void AddRowBase(const QString& text);
  void AddRowAtBase(int row, const QString& text, int indent);
  void AddExpandableRowBase(const QString& text);
  void AddExpandableRowAtBase(int row, const QString& text, int indent);
  // Rows of one text each inserted at row in their order, and rows from
  // row to the end removed, each as one change: thousands of rows lay the
  // view out once, not once a row.
  void AddRowsAtBase(int row, const QStringList& texts);
  void RemoveRowsFromBase(int row);
  void RemoveRowAtBase(int row);
  void RemoveAllRowsBase();
  int RowIndentAt(int row) const;

  // Cells. Reads of an untouched cell give its defaults and store nothing.
  QString CellTextAt(int row, int column) const;
  // The same without a copy, for comparisons in a sort.
  const QString& CellTextRef(int row, int column) const;
  void SetCellTextAt(int row, int column, const QString& text);
  std::any& RowTagBase(int row);
  std::any& CellTagBase(int row, int column);
  bool CellBoldAt(int row, int column) const;
  void SetCellBoldAt(int row, int column, bool value);
  bool CellItalicAt(int row, int column) const;
  void SetCellItalicAt(int row, int column, bool value);
  bool CellUnderlineAt(int row, int column) const;
  void SetCellUnderlineAt(int row, int column, bool value);
  int CellAlignmentAt(int row, int column) const;
  void SetCellAlignmentAt(int row, int column, int alignment);
  int CellAlignmentOffsetAt(int row, int column) const;
  void SetCellAlignmentOffsetAt(int row, int column, int offset);
  int CellTypeAt(int row, int column) const;
  void SetCellTypeAt(int row, int column, int type);
  bool CellCheckBoxValueBase(int row, int column) const;
  void SetCellCheckBoxValueBase(int row, int column, bool value);

  // Columns.
  int ColumnCount() const { return static_cast<int>(mColumns.size()); }
  void SetColumnCountBase(int count);
  int ColumnWidthActual(int column) const;
  void SetColumnWidthActual(int column, int width);
  int ColumnMinWidthActual(int column) const;  // -1: none
  void SetColumnMinWidthActual(int column, int width);
  bool ColumnUserResizable(int column) const;
  void SetColumnUserResizable(int column, bool value);
  int ColumnAlignment(int column) const;
  void SetColumnAlignment(int column, int alignment);
  QString HeaderAt(int column) const;
  void SetHeaderAt(int column, const QString& text);
  // Comma-separated widths: points ("120"), a share of the control ("25%"),
  // or a share of what is left ("*", "2*"). Columns without an entry take "*".
  QString ColumnWidths() const { return mColumnWidths; }
  void SetColumnWidths(const QString& text);
  int TotalColumnWidths() const;

  bool HasHeader() const { return mHasHeader; }
  void SetHasHeader(bool value);
  int HeaderHeight() const { return mHasHeader ? mDefaultRowHeight : 0; }

  // Sorting.
  int SortColumnBase() const { return mSortColumn; }
  void SetSortColumnBase(int column) { mSortColumn = column; }
  int PressedHeaderBase() const { return mPressedHeader; }
  void SetPressedHeaderBase(int column) { mPressedHeader = column; }
  bool SortAscending() const { return mSortAscending; }
  void SetSortAscending(bool value) { mSortAscending = value; }
  // Sorts by the sort column (nothing when it is -1 or beyond the columns);
  // rows move with their tags, cells and selection. Stable.
  void Sort();
  // The header press of the framework: pressing the column the rows were last
  // sorted by flips the direction; another column sorts ascending by it.
  virtual void PressHeaderBase(int column);

  // Selection.
  SelectionType RowSelectionType() const { return mSelectionType; }
  void SetRowSelectionType(SelectionType type) { mSelectionType = type; }
  bool RequiresSelection() const { return mRequiresSelection; }
  void SetRequiresSelection(bool value) { mRequiresSelection = value; }
  int SelectedRowIndexBase() const;  // lowest selected, -1 when none
  // -1 clears; otherwise row becomes the only selected row, scrolled into
  // view (and kept there through resizes until the list is scrolled).
  void SetSelectedRowIndexBase(int row);
  // Scrolls as little as shows the whole row below the header.
  void ScrollRowIntoView(int row);
  bool RowSelectedAt(int row) const;
  void SetRowSelectedAt(int row, bool selected);
  int SelectedRowCount() const { return mSelectedCount; }

  // Expandable rows.
  bool AllowExpandableRows() const { return mAllowExpandableRows; }
  void SetAllowExpandableRows(bool value) { mAllowExpandableRows = value; }
  bool RowExpandableAt(int row) const;
  virtual bool RowExpandedAt(int row) const;
  // Expanding raises Event_RowExpanded, and the rows added from it become
  // the row's children, one level deeper, in order below it; collapsing
  // removes them (and their own children) before Event_RowCollapsed.
  virtual void SetRowExpandedAt(int row, bool expanded);

  bool AllowResizableColumns() const { return mAllowResizableColumns; }
  void SetAllowResizableColumns(bool value) { mAllowResizableColumns = value; }
  bool AllowRowDragging() const { return mAllowRowDragging; }
  void SetAllowRowDragging(bool value) { mAllowRowDragging = value; }
  // Rows dragged within the list move where they are dropped.
  bool AllowRowReordering() const { return mAllowRowReordering; }
  void SetAllowRowReordering(bool value) { mAllowRowReordering = value; }
  // Moves the selected rows, in their order and with everything they hold,
  // so that the first of them is at newPosition (or as near as the other
  // rows leave room for); they stay selected and in view.
  void MoveSelectedRowsBase(int newPosition);
  bool HasHorizontalScrollbar() const { return mHasHorizontalScrollbar; }
  void SetHasHorizontalScrollbar(bool value) { mHasHorizontalScrollbar = value; }

  // Geometry, in points with the origin at the control's top left.
  int DefaultRowHeight() const { return mDefaultRowHeight; }
  void SetDefaultRowHeight(int height);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  void SetSize(int width, int height);
  // Never negative.
  int ScrollPosition() const { return mScrollPosition; }
  void SetScrollPosition(int row);
  int ScrollPositionX() const { return mScrollPositionX; }
  void SetScrollPositionX(int x);
  // -1 outside the rows (the header included).
  int RowFromXY(int x, int y) const;
  int ColumnFromXYBase(int x, int y) const;
  int ColumnLeft(int column) const;  // in control coordinates

  QString FontName() const { return mFontName; }
  void SetFontName(const QString& name) { mFontName = name; }
  double FontSize() const { return mFontSize; }
  void SetFontSizeBase(double size) { mFontSize = size; }

  // Redraws: one cell, one row (column -1) or everything (row -1).
  void RepaintCell(int row, int column);
  void Refresh();

  // What the user does, as the view reports it: each raises the events below
  // and, where they answer false, applies the list box's own handling. Two
  // presses on one row within DoublePressMs() on the scheduler's clock make a
  // double press.
  void UserPress(int x, int y, Qt::KeyboardModifiers modifiers);
  // The button comes up: a press left pending (below) selects its row alone
  // now, then Event_MouseUp.
  void UserRelease(int x, int y);
  // A plain press on a row of a multiple selection, in a list whose rows can
  // be dragged, leaves the selection whole until the release, so that a drag
  // from it carries every selected row. The row, -1 when none is pending.
  int PendingPressRow() const { return mPendingPressRow; }
  // A drag started: the pending press selects nothing.
  void DropPendingPress() { mPendingPressRow = -1; }
  // Selects the pending press's row alone, as the press would have.
  void ApplyPendingPress();
  void UserKey(const QString& key, Qt::KeyboardModifiers modifiers);
  void UserWheel(int x, int y, int deltaX, int deltaY);
  qint64 DoublePressMs() const { return mDoublePressMs; }
  void SetDoublePressMs(qint64 ms) { mDoublePressMs = ms; }

  // Events of the list box; the defaults do nothing and answer false.
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_MouseUp(int, int) {}
  virtual void Event_MouseDrag(int, int) {}
  virtual void Event_MouseMove(int, int) {}
  virtual void Event_MouseEnter() {}
  virtual void Event_MouseExit() {}
  virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
  // eventModifiers are those of the key event itself.
  virtual bool Event_KeyDown(const QString& key, Qt::KeyboardModifiers eventModifiers = {});
  virtual void Event_KeyUp(const QString&) {}
  virtual void Event_FocusReceived() {}
  virtual void Event_FocusLost() {}
  virtual bool Event_CellPressed(int row, int column, int x, int y);
  virtual void Event_CellAction(int, int) {}
  virtual void Event_DoublePressed() {}
  virtual bool Event_HeaderPressed(int) { return false; }
  virtual void Event_SelectionChanged() {}
  virtual void Event_RowExpanded(int) {}
  virtual void Event_RowCollapsed(int) {}
  virtual bool Event_RowComparison(int row1, int row2, int column, int& result);

 protected:
  struct Cell {
    QString text;
    std::any tag;
    int alignmentOffset = 0;
    qint8 alignment = AlignDefault;
    qint8 type = TypeDefault;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool checked = false;
  };
  struct Row {
    std::vector<Cell> cells;  // only up to the highest cell written
    std::any tag;
    int indent = 0;
    bool selected = false;
    bool expandable = false;
    bool expanded = false;
  };
  struct Column {
    int width = 100;
    int minWidth = -1;
    bool resizable = true;
    int alignment = AlignDefault;
    QString heading;
  };

  // Around the comparisons of a sort, in which rows keep their indices.
  virtual void SortStarting(int) {}
  virtual void SortFinished() {}

  // Rows made whole by a subclass, added at the end (or below the row that
  // is expanding) as one change.
  void AppendRowsBase(std::vector<Row> rows);

  void CheckRow(int row) const;
  void CheckColumn(int column) const;  // a cell slot
  void CheckShownColumn(int column) const;
  const Cell* FindCell(int row, int column) const;
  Cell& MutableCell(int row, int column);
  void LayOutColumns();
  void NotifyLayout();
  void NotifySelectionChanged();
  int CellSlotCount() const;

  std::vector<Row> mRows;
  std::vector<Column> mColumns;
  ListBoxModelListener* mListener = nullptr;
  QString mColumnWidths;
  QString mFontName;
  double mFontSize = 0;
  int mLastAddedRow = -1;
  int mExpandingRow = -1;
  int mChildInsertAt = 0;
  int mLastPressRow = -1;
  int mPendingPressRow = -1;
  qint64 mLastPressMs = 0;
  qint64 mDoublePressMs = 500;
  int mSelectedCount = 0;
  int mSortColumn = -1;
  int mPressedHeader = -1;
  int mHeaderSortedColumn = -1;
  int mScrollPosition = 0;
  int mScrollPositionX = 0;
  int mDefaultRowHeight = 22;
  int mWidth = 300;
  int mHeight = 200;
  SelectionType mSelectionType = SelectionType::Single;
  bool mSortAscending = true;
  bool mRequiresSelection = false;
  bool mHasHeader = false;
  bool mAllowExpandableRows = false;
  bool mAllowResizableColumns = false;
  bool mAllowRowDragging = false;
  bool mAllowRowReordering = false;
  bool mHasHorizontalScrollbar = false;
  bool mKeepSelectionInView = false;
};
