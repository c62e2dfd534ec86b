/*
 * Holds the rows, cells, columns, selection and scroll offsets of a list box, and turns presses,
 * keys and wheel steps into changes of them. Drawing is left to a listener, which is told when the
 * layout changed or what to repaint. User input is first offered to an event; what the event does
 * not take ends in the same setters that a program calls. Rows lie in one flat vector, where a
 * tree exists only through indents, with children right below their parent. The number of selected
 * rows is kept beside the rows' own flags, so code that adds, drops or flips rows has to keep the
 * two in step.
 */
#include "ui/controls/ListBoxModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <utility>

#include "base/RuntimeException.h"
#include "base/Scheduler.h"

ListBoxModel::ListBoxModel() : mColumns(1) { LayOutColumns(); }

void ListBoxModel::CheckRow(int row) const {
  if (row < 0 || row >= RowCount()) throw OutOfBoundsException();
}

// Cells can be stored past the shown columns, up to kCellSlots, so cell access is checked against
// this count while widths, headings and alignments are checked against ColumnCount.
int ListBoxModel::CellSlotCount() const { return std::max(kCellSlots, ColumnCount()); }

void ListBoxModel::CheckColumn(int column) const {
  if (column < 0 || column >= CellSlotCount()) throw OutOfBoundsException();
}

void ListBoxModel::CheckShownColumn(int column) const {
  if (column < 0 || column >= ColumnCount()) throw OutOfBoundsException();
}

// Null means the row is valid but has no such cell stored yet, as new rows start with one cell;
// callers read that as the default value. Indexes out of range throw instead.
const ListBoxModel::Cell* ListBoxModel::FindCell(int row, int column) const {
  CheckRow(row);
  CheckColumn(column);
  const auto& cells = mRows[row].cells;
  return column < static_cast<int>(cells.size()) ? &cells[column] : nullptr;
}

// Grows the row just far enough: writing column 3 of a new row leaves it with four cells. The
// reference holds only until that row's cells grow again or the rows themselves move.
ListBoxModel::Cell& ListBoxModel::MutableCell(int row, int column) {
  CheckRow(row);
  CheckColumn(column);
  auto& cells = mRows[row].cells;
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  return cells[column];
}

void ListBoxModel::NotifyLayout() {
  if (mListener) mListener->LayoutChanged();
}

void ListBoxModel::RepaintCell(int row, int column) {
  if (mListener) mListener->RepaintRequested(row, column);
}

// A row of -1 stands for the whole list; a real row with column -1, as the selection code sends
// it, stands for that whole row.
void ListBoxModel::Refresh() { RepaintCell(-1, -1); }

void ListBoxModel::NotifySelectionChanged() { Event_SelectionChanged(); }

// Rows.

void ListBoxModel::AddRowBase(const QString& text) {
  // Rows added while a row is expanding are its children, in order below it.
  if (mExpandingRow >= 0) {
    // While row 2 is expanding, the first text goes to row 3 and the next to row 4, each one
    // indent deeper than row 2.
    AddRowAtBase(mChildInsertAt, text, mRows[mExpandingRow].indent + 1);
    ++mChildInsertAt;
    return;
  }
  Row row;
  row.cells.resize(1);
  row.cells[0].text = text;
  mRows.push_back(std::move(row));
  mLastAddedRow = RowCount() - 1;
  NotifyLayout();
}

void ListBoxModel::AddRowAtBase(int row, const QString& text, int indent) {
  if (row < 0 || row > RowCount()) throw OutOfBoundsException();
  Row added;
  added.cells.resize(1);
  added.cells[0].text = text;
  added.indent = indent;
  mRows.insert(mRows.begin() + row, std::move(added));
  mLastAddedRow = row;
  NotifyLayout();
}

void ListBoxModel::AddRowsAtBase(int row, const QStringList& texts) {
  if (row < 0 || row > RowCount()) throw OutOfBoundsException();
  if (texts.isEmpty()) return;
  // The rows are built aside and inserted in one go, so the later rows shift once and the listener
  // hears of one layout change. Three texts added at row 4 leave mLastAddedRow at 6.
  std::vector<Row> added(size_t(texts.size()));
  for (qsizetype i = 0; i < texts.size(); ++i) {
    added[size_t(i)].cells.resize(1);
    added[size_t(i)].cells[0].text = texts[i];
  }
  mRows.insert(mRows.begin() + row, std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  mLastAddedRow = row + int(texts.size()) - 1;
  NotifyLayout();
}

void ListBoxModel::AppendRowsBase(std::vector<Row> rows) {
  if (rows.empty()) return;
  int at = RowCount();
  if (mExpandingRow >= 0) {
    at = mChildInsertAt;
    // Children take their indent from the expanding row, whatever indent they came with.
    for (Row& row : rows) row.indent = mRows[mExpandingRow].indent + 1;
    mChildInsertAt += int(rows.size());
  }
  // The rows handed over may already be selected, so they have to be counted here.
  for (const Row& row : rows) mSelectedCount += row.selected;
  mRows.insert(mRows.begin() + at, std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  mLastAddedRow = at + int(rows.size()) - 1;
  NotifyLayout();
}

void ListBoxModel::RemoveRowsFromBase(int row) {
  // A row equal to the row count is accepted and removes nothing, so a caller can trim to the
  // present length; anything larger throws.
  if (row == RowCount()) return;
  CheckRow(row);
  int selected = 0;
  // Counted before the erase, as the flags go away with the rows.
  for (auto gone = mRows.begin() + row; gone != mRows.end(); ++gone) selected += gone->selected;
  mSelectedCount -= selected;
  mRows.erase(mRows.begin() + row, mRows.end());
  if (mLastAddedRow >= RowCount()) mLastAddedRow = RowCount() - 1;
  NotifyLayout();
  if (selected) NotifySelectionChanged();
}

void ListBoxModel::AddExpandableRowBase(const QString& text) {
  AddRowBase(text);
  // During an expansion the new row is not necessarily the last one, so mLastAddedRow is used to
  // find it.
  mRows[mLastAddedRow].expandable = true;
}

void ListBoxModel::AddExpandableRowAtBase(int row, const QString& text, int indent) {
  AddRowAtBase(row, text, indent);
  mRows[row].expandable = true;
}

void ListBoxModel::RemoveRowAtBase(int row) {
  CheckRow(row);
  const bool wasSelected = mRows[row].selected;
  if (wasSelected) --mSelectedCount;
  mRows.erase(mRows.begin() + row);
  // Keeps the index inside the list; it becomes -1 when the last remaining row goes.
  if (mLastAddedRow >= RowCount()) mLastAddedRow = RowCount() - 1;
  NotifyLayout();
  // Sent after the row is gone and the count is right, so a handler that asks for the selection
  // sees the final state.
  if (wasSelected) NotifySelectionChanged();
}

void ListBoxModel::RemoveAllRowsBase() {
  const bool hadSelection = mSelectedCount > 0;
  mRows.clear();
  mSelectedCount = 0;
  mLastAddedRow = -1;
  NotifyLayout();
  if (hadSelection) NotifySelectionChanged();
}

int ListBoxModel::RowIndentAt(int row) const {
  CheckRow(row);
  return mRows[row].indent;
}

// Cells.

QString ListBoxModel::CellTextAt(int row, int column) const {
  const Cell* cell = FindCell(row, column);
  return cell ? cell->text : QString();
}

// Returns a reference to spare a copy, with one shared empty string for cells not stored. It must
// not be held across a change of the rows.
const QString& ListBoxModel::CellTextRef(int row, int column) const {
  static const QString empty;
  const Cell* cell = FindCell(row, column);
  return cell ? cell->text : empty;
}

void ListBoxModel::SetCellTextAt(int row, int column, const QString& text) {
  MutableCell(row, column).text = text;
  RepaintCell(row, column);
}

std::any& ListBoxModel::RowTagBase(int row) {
  CheckRow(row);
  return mRows[row].tag;
}

// Asking for a tag creates the cell if it is missing, even when the caller only wants to read it.
std::any& ListBoxModel::CellTagBase(int row, int column) { return MutableCell(row, column).tag; }

// Each use defines a getter and a setter for one cell field. The getter gives false or zero for a
// cell not stored and does not create it; the setter creates it and repaints that cell alone.
#define LISTBOX_CELL_FIELD(Getter, Setter, Type, field)        \
  Type ListBoxModel::Getter(int row, int column) const {       \
    const Cell* cell = FindCell(row, column);                  \
    return cell ? static_cast<Type>(cell->field) : Type{};     \
  }                                                            \
  void ListBoxModel::Setter(int row, int column, Type value) { \
    MutableCell(row, column).field = value;                    \
    RepaintCell(row, column);                                  \
  }

LISTBOX_CELL_FIELD(CellBoldAt, SetCellBoldAt, bool, bold)
LISTBOX_CELL_FIELD(CellItalicAt, SetCellItalicAt, bool, italic)
LISTBOX_CELL_FIELD(CellUnderlineAt, SetCellUnderlineAt, bool, underline)
LISTBOX_CELL_FIELD(CellAlignmentAt, SetCellAlignmentAt, int, alignment)
LISTBOX_CELL_FIELD(CellAlignmentOffsetAt, SetCellAlignmentOffsetAt, int, alignmentOffset)
LISTBOX_CELL_FIELD(CellTypeAt, SetCellTypeAt, int, type)
LISTBOX_CELL_FIELD(CellCheckBoxValueBase, SetCellCheckBoxValueBase, bool, checked)

#undef LISTBOX_CELL_FIELD

// Columns.

void ListBoxModel::SetColumnCountBase(int count) {
  if (count < 1) throw OutOfBoundsException();
  // Columns are dropped from or added at the end. The rows keep their cells, so a text in a
  // dropped column is still there if the column returns.
  mColumns.resize(count);
  if (mSortColumn >= count) mSortColumn = -1;
  LayOutColumns();
}

int ListBoxModel::ColumnWidthActual(int column) const {
  CheckShownColumn(column);
  return mColumns[column].width;
}

void ListBoxModel::SetColumnWidthActual(int column, int width) {
  CheckShownColumn(column);
  // The new width replaces the column's entry, so later layouts keep it.
  QStringList entries = mColumnWidths.split(',');
  // Splitting an empty string yields one empty entry; clearing it lets the padding begin at column
  // 0, so setting column 2 to 50 gives "*,*,50".
  if (mColumnWidths.isEmpty()) entries.clear();
  while (entries.size() <= column) entries.append(QStringLiteral("*"));
  // A negative number would be read by LayOutColumns as a share of the rest, hence the floor of 0.
  entries[column] = QString::number(std::max(0, width));
  mColumnWidths = entries.join(',');
  LayOutColumns();
}

int ListBoxModel::ColumnMinWidthActual(int column) const {
  CheckShownColumn(column);
  return mColumns[column].minWidth;
}

void ListBoxModel::SetColumnMinWidthActual(int column, int width) {
  CheckShownColumn(column);
  mColumns[column].minWidth = width;
  LayOutColumns();
}

bool ListBoxModel::ColumnUserResizable(int column) const {
  CheckShownColumn(column);
  return mColumns[column].resizable;
}

void ListBoxModel::SetColumnUserResizable(int column, bool value) {
  CheckShownColumn(column);
  mColumns[column].resizable = value;
}

int ListBoxModel::ColumnAlignment(int column) const {
  CheckShownColumn(column);
  return mColumns[column].alignment;
}

void ListBoxModel::SetColumnAlignment(int column, int alignment) {
  CheckShownColumn(column);
  mColumns[column].alignment = alignment;
  Refresh();
}

QString ListBoxModel::HeaderAt(int column) const {
  CheckShownColumn(column);
  return mColumns[column].heading;
}

void ListBoxModel::SetHeaderAt(int column, const QString& text) {
  CheckShownColumn(column);
  mColumns[column].heading = text;
  Refresh();
}

void ListBoxModel::SetColumnWidths(const QString& text) {
  mColumnWidths = text;
  LayOutColumns();
}

// Works in two passes: the first settles the columns given in points or percent and adds up the
// weights of the others, the second divides what is left. At a width of 400, "100,25%,*,3*" gives
// 100 and 100, then 50 and 150 out of the remaining 200.
void ListBoxModel::LayOutColumns() {
  const QStringList entries = mColumnWidths.isEmpty() ? QStringList() : mColumnWidths.split(',');
  const int count = ColumnCount();
  std::vector<double> shares(count, 0);
  double fixedTotal = 0;
  double shareTotal = 0;
  for (int i = 0; i < count; ++i) {
    const QString entry = i < entries.size() ? entries[i].trimmed() : QString();
    bool ok = false;
    // Below zero means no fixed width, which is how missing, unreadable and negative entries end
    // up among the sharing columns.
    double points = -1;
    if (entry.endsWith('%')) {
      const double percent = entry.chopped(1).toDouble(&ok);
      if (ok) points = mWidth * percent / 100.0;
    } else if (!entry.endsWith('*')) {
      points = entry.toDouble(&ok);
      if (!ok) points = -1;
    }
    if (points >= 0) {
      // A fixed column's least width counts before the rest is shared.
      mColumns[i].width = std::max(static_cast<int>(points), mColumns[i].minWidth);
      fixedTotal += mColumns[i].width;
      continue;
    }
    // "*", "n*" and anything unreadable share the rest.
    double weight = entry.endsWith('*') ? entry.chopped(1).toDouble(&ok) : 1;
    // A bare "*" leaves no number to read and so weighs 1, as do "0*" and "-2*". This also keeps
    // shareTotal from being zero in the division below.
    if (!ok || weight <= 0) weight = 1;
    shares[i] = weight;
    shareTotal += weight;
  }
  // When the fixed columns already fill the width, the rest is 0 and the sharing columns shrink to
  // their least width.
  const double rest = std::max(0.0, mWidth - fixedTotal);
  for (int i = 0; i < count; ++i) {
    if (shares[i] > 0) mColumns[i].width = static_cast<int>(rest * shares[i] / shareTotal);
    // A negative least width means there is none. Raising a column here takes nothing from its
    // neighbours, so the total can exceed mWidth.
    if (mColumns[i].minWidth >= 0 && mColumns[i].width < mColumns[i].minWidth)
      mColumns[i].width = mColumns[i].minWidth;
  }
  NotifyLayout();
  Refresh();
}

int ListBoxModel::TotalColumnWidths() const {
  int total = 0;
  for (const auto& column : mColumns) total += column.width;
  return total;
}

// The column's left edge in view coordinates, moved left by the horizontal scroll; passing
// ColumnCount gives the right edge of the last column.
int ListBoxModel::ColumnLeft(int column) const {
  int left = -mScrollPositionX;
  for (int i = 0; i < column && i < ColumnCount(); ++i) left += mColumns[i].width;
  return left;
}

void ListBoxModel::SetHasHeader(bool value) {
  mHasHeader = value;
  NotifyLayout();
  Refresh();
}

// Sorting.

void ListBoxModel::Sort() {
  const int column = mSortColumn;
  if (column < 0 || column >= ColumnCount() || mRows.size() < 2) return;
  // Row numbers are sorted rather than rows, because Event_RowComparison is given row numbers and
  // the rows must stay in place until the last comparison.
  std::vector<int> order(mRows.size());
  std::iota(order.begin(), order.end(), 0);
  const bool ascending = mSortAscending;
  // Folded once, so that the texts' own comparison does not fold them again
  // at every step.
  std::vector<QString> folded;
  auto foldedText = [&](int row) -> const QString& {
    // Filled for all rows the first time the event leaves a pair undecided; if it decides each
    // pair, no text is folded.
    if (folded.empty()) {
      folded.reserve(mRows.size());
      for (int i = 0; i < RowCount(); ++i) folded.push_back(CellTextRef(i, column).toCaseFolded());
    }
    return folded[row];
  };
  // SortFinished follows on both ways out, so the two calls stay paired when a comparison throws.
  // The rows have not been moved by then and keep their old order.
  SortStarting(column);
  try {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      int result = 0;
      if (!Event_RowComparison(a, b, column, result))
        result = QString::compare(foldedText(a), foldedText(b));
      // Equal rows give false in both directions, so the stable sort leaves them in their former
      // order when descending too.
      return ascending ? result < 0 : result > 0;
    });
  } catch (...) {
    SortFinished();
    throw;
  }
  SortFinished();
  std::vector<Row> sorted;
  sorted.reserve(mRows.size());
  // An order of 2, 0, 1 puts the old row 2 first. Selected flags travel with their rows, so the
  // count needs no change.
  for (int index : order) sorted.push_back(std::move(mRows[index]));
  mRows = std::move(sorted);
  Refresh();
}

void ListBoxModel::PressHeaderBase(int column) {
  CheckShownColumn(column);
  // A second press on the column the rows were sorted by turns the order round.
  mSortAscending = column == mHeaderSortedColumn ? !mSortAscending : true;
  // Kept apart from mSortColumn, so only an earlier header press, not a sort column set in another
  // way, makes the next press reverse the order.
  mHeaderSortedColumn = column;
  mPressedHeader = column;
  mSortColumn = column;
  Sort();
}

// False leaves the pair undecided, and Sort then compares the case-folded texts.
bool ListBoxModel::Event_RowComparison(int, int, int, int&) { return false; }

// Selection.

int ListBoxModel::SelectedRowIndexBase() const {
  // Spares the scan when nothing is selected. With several rows selected the answer is the
  // topmost.
  if (mSelectedCount == 0) return -1;
  for (int i = 0; i < RowCount(); ++i) {
    if (mRows[i].selected) return i;
  }
  return -1;
}

void ListBoxModel::SetSelectedRowIndexBase(int row) {
  // Checked before anything changes, so a bad index throws with the selection intact; -1 means
  // select nothing.
  if (row != -1) CheckRow(row);
  bool changed = false;
  // Only rows whose state changes are redrawn.
  for (int i = 0; mSelectedCount > 0 && i < RowCount(); ++i) {
    if (i != row && mRows[i].selected) {
      mRows[i].selected = false;
      // The loop also stops once this count reaches zero, which spares a walk through the rows
      // below.
      --mSelectedCount;
      changed = true;
      RepaintCell(i, -1);
    }
  }
  if (row != -1 && !mRows[row].selected) {
    mRows[row].selected = true;
    ++mSelectedCount;
    changed = true;
    RepaintCell(row, -1);
  }
  if (row != -1) {
    // The row chosen is the row shown, also once the list gets its size.
    mKeepSelectionInView = true;
    ScrollRowIntoView(row);
  }
  if (changed) NotifySelectionChanged();
}

void ListBoxModel::ScrollRowIntoView(int row) {
  if (row < 0 || row >= RowCount() || mDefaultRowHeight <= 0) return;
  // Counts whole rows below the header, and at least one. With a height of 105, a header of 20 and
  // rows of 20, four fit, so bringing row 9 into view from above sets the top to 6.
  const int shown = std::max(1, (mHeight - HeaderHeight()) / mDefaultRowHeight);
  int top = mScrollPosition;
  if (row < top)
    top = row;
  else if (row >= top + shown)
    top = row - shown + 1;
  if (top == mScrollPosition) return;
  mScrollPosition = top;
  NotifyLayout();
}

// The new position counts among the rows that stay, not among all rows. With B and D selected in A
// B C D E, moving to 2 leaves A C E and inserts behind C, giving A C B D E.
void ListBoxModel::MoveSelectedRowsBase(int newPosition) {
  CheckRow(newPosition);
  if (mSelectedCount == 0) return;
  // Has to be read now, since the loop below moves the contents out of mRows.
  const int before = SelectedRowIndexBase();
  std::vector<Row> moving;
  std::vector<Row> staying;
  for (Row& row : mRows) (row.selected ? moving : staying).push_back(std::move(row));
  // A position past the staying rows means the end: with five rows and two moving, position 4
  // becomes 3.
  const auto at =
      static_cast<std::ptrdiff_t>(std::min(static_cast<std::size_t>(newPosition), staying.size()));
  staying.insert(staying.begin() + at, std::make_move_iterator(moving.begin()),
                 std::make_move_iterator(moving.end()));
  mRows = std::move(staying);
  // A press before the move was on another row.
  mLastPressRow = -1;
  ScrollRowIntoView(static_cast<int>(at));
  Refresh();
  // The same rows are selected, but under another index.
  if (SelectedRowIndexBase() != before) NotifySelectionChanged();
}

bool ListBoxModel::RowSelectedAt(int row) const {
  CheckRow(row);
  return mRows[row].selected;
}

void ListBoxModel::SetRowSelectedAt(int row, bool selected) {
  CheckRow(row);
  // Without this return, setting the same state twice would count the row twice.
  if (mRows[row].selected == selected) return;
  // Single selection goes through the setter that deselects the other row, which also scrolls the
  // chosen one into view.
  if (selected && mSelectionType == SelectionType::Single) {
    SetSelectedRowIndexBase(row);
    return;
  }
  mRows[row].selected = selected;
  mSelectedCount += selected ? 1 : -1;
  RepaintCell(row, -1);
  NotifySelectionChanged();
}

// Expandable rows.

bool ListBoxModel::RowExpandableAt(int row) const {
  CheckRow(row);
  return mRows[row].expandable;
}

bool ListBoxModel::RowExpandedAt(int row) const {
  CheckRow(row);
  return mRows[row].expanded;
}

void ListBoxModel::SetRowExpandedAt(int row, bool expanded) {
  CheckRow(row);
  if (!mRows[row].expandable || mRows[row].expanded == expanded) return;
  // Set before the event is sent, so a handler sees the new state and a repeated call for it
  // returns at once.
  mRows[row].expanded = expanded;
  RepaintCell(row, -1);
  if (!expanded) {
    // Collapsing takes the row's children (every deeper row below it) away.
    const int indent = mRows[row].indent;
    // With indents 0, 1, 2, 1, 0, collapsing row 0 stops at row 4 and takes rows 1 to 3 away,
    // grandchildren included.
    int end = row + 1;
    while (end < RowCount() && mRows[end].indent > indent) ++end;
    if (end > row + 1) {
      bool selectionLost = false;
      for (int i = row + 1; i < end; ++i) {
        if (!mRows[i].selected) continue;
        --mSelectedCount;
        selectionLost = true;
      }
      mRows.erase(mRows.begin() + row + 1, mRows.begin() + end);
      if (mLastAddedRow >= RowCount()) mLastAddedRow = RowCount() - 1;
      NotifyLayout();
      Refresh();
      if (selectionLost) NotifySelectionChanged();
    }
    // Sent even when the row had no children, and after any that it had are gone.
    Event_RowCollapsed(row);
    return;
  }
  const int outerRow = mExpandingRow;
  const int outerInsert = mChildInsertAt;
  mExpandingRow = row;
  mChildInsertAt = row + 1;
  // Puts the former values back even if Event_RowExpanded throws; otherwise later AddRowBase calls
  // would go on adding children to this row.
  struct Restore {
    ListBoxModel& model;
    int row;
    int insert;
    ~Restore() {
      model.mExpandingRow = row;
      model.mChildInsertAt = insert;
    }
  } restore{*this, outerRow, outerInsert};
  Event_RowExpanded(row);
}

// Geometry.

void ListBoxModel::SetDefaultRowHeight(int height) {
  mDefaultRowHeight = height;
  NotifyLayout();
  Refresh();
}

void ListBoxModel::SetSize(int width, int height) {
  mWidth = width;
  mHeight = height;
  LayOutColumns();
  // With nothing selected the index is -1, which ScrollRowIntoView ignores.
  if (mKeepSelectionInView) ScrollRowIntoView(SelectedRowIndexBase());
}

// The view follows a new scroll position itself, moving what it shows and
// repainting only what comes into view.
void ListBoxModel::SetScrollPosition(int row) {
  // Scrolled on purpose: a later resize leaves the rows where they are.
  mKeepSelectionInView = false;
  // Only the lower end is limited here; UserWheel limits the upper end itself.
  mScrollPosition = std::max(0, row);
  NotifyLayout();
}

void ListBoxModel::SetScrollPositionX(int x) {
  mScrollPositionX = std::max(0, x);
  NotifyLayout();
}

int ListBoxModel::RowFromXY(int, int y) const {
  if (mDefaultRowHeight <= 0) return -1;
  const int top = y - HeaderHeight();
  // Needed because integer division rounds towards zero, so a point just above the first row would
  // count as in it. With a header of 20, rows of 20 and scroll position 3, y = 65 gives row 5.
  if (top < 0) return -1;
  const qint64 row = mScrollPosition + top / mDefaultRowHeight;
  return row < RowCount() ? static_cast<int>(row) : -1;
}

int ListBoxModel::ColumnFromXYBase(int x, int) const {
  int left = -mScrollPositionX;
  for (int i = 0; i < ColumnCount(); ++i) {
    // A point on a border belongs to the column on its right, and a column of width 0 is never
    // hit.
    if (x >= left && x < left + mColumns[i].width) return i;
    left += mColumns[i].width;
  }
  return -1;
}

// Default event answers.

bool ListBoxModel::Event_MouseDown(int, int) { return false; }
// False lets UserWheel go on and scroll.
bool ListBoxModel::Event_MouseWheel(int, int, int, int) { return false; }
bool ListBoxModel::Event_KeyDown(const QString&, Qt::KeyboardModifiers) { return false; }
bool ListBoxModel::Event_CellPressed(int, int, int, int) { return false; }

// The user's actions.

void ListBoxModel::UserPress(int x, int y, Qt::KeyboardModifiers modifiers) {
  // Drops a row left waiting by an earlier press that had no release.
  mPendingPressRow = -1;
  if (Event_MouseDown(x, y)) return;
  if (mHasHeader && y >= 0 && y < HeaderHeight()) {
    const int column = ColumnFromXYBase(x, y);
    // If the event takes the press, the sort is skipped; either way the selection stays as it is.
    if (column >= 0 && !Event_HeaderPressed(column)) PressHeaderBase(column);
    return;
  }
  const int row = RowFromXY(x, y);
  if (row < 0) {
    if (!mRequiresSelection) SetSelectedRowIndexBase(-1);
    // A press on no row also breaks a double press in progress.
    mLastPressRow = -1;
    return;
  }
  // The disclosure triangle in front of an expandable row's first cell.
  if (mAllowExpandableRows && mRows[row].expandable && ColumnFromXYBase(x, y) == 0) {
    const int inCell = x - ColumnLeft(0);
    // The triangle uses up the press: the row is expanded or collapsed, but not selected.
    if (inCell >= 0 && inCell < kDisclosureWidth) {
      SetRowExpandedAt(row, !mRows[row].expanded);
      return;
    }
  }
  const bool multiple = mSelectionType == SelectionType::Multiple;
  if (multiple && (modifiers & Qt::ShiftModifier) && mSelectedCount > 0) {
    // The range starts from the topmost selected row, not the last one pressed, and nothing is
    // deselected: with 2 and 7 selected, a press on 5 leaves 2 to 5 and 7.
    const int anchor = SelectedRowIndexBase();
    for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i) SetRowSelectedAt(i, true);
  } else if (multiple && (modifiers & Qt::ControlModifier)) {
    SetRowSelectedAt(row, !mRows[row].selected);
  } else if (multiple && mAllowRowDragging && mRows[row].selected && mSelectedCount > 1) {
    // Choosing this row alone waits for the release, so the selected rows stay together while a
    // drag may begin.
    mPendingPressRow = row;
  } else {
    SetSelectedRowIndexBase(row);
  }
  const int column = ColumnFromXYBase(x, y);
  const qint64 now = Scheduler::CurrentClock().NowMs();
  const bool doublePress = row == mLastPressRow && now - mLastPressMs <= mDoublePressMs;
  // Forgetting the row after a double press makes a third quick press the first of a new pair.
  mLastPressRow = doublePress ? -1 : row;
  mLastPressMs = now;
  if (column >= 0) {
    // The event gets the point relative to the cell's own top left corner.
    const int rowTop = HeaderHeight() + (row - mScrollPosition) * mDefaultRowHeight;
    Event_CellPressed(row, column, x - ColumnLeft(column), y - rowTop);
  }
  if (doublePress) Event_DoublePressed();
}

void ListBoxModel::UserRelease(int x, int y) {
  // Comes first so that Event_MouseUp finds the selection settled.
  ApplyPendingPress();
  Event_MouseUp(x, y);
}

void ListBoxModel::ApplyPendingPress() {
  // Cleared before use, as selecting notifies others that may call back in. The range is checked
  // again because rows may have gone since the press.
  const int row = std::exchange(mPendingPressRow, -1);
  if (row >= 0 && row < RowCount()) SetSelectedRowIndexBase(row);
}

void ListBoxModel::UserKey(const QString& key, Qt::KeyboardModifiers modifiers) {
  if (Event_KeyDown(key, modifiers) || key.isEmpty()) return;
  const int code = key.at(0).unicode();
  const int selected = SelectedRowIndexBase();
  // Both steps use the index read above, so one key moves at most one row. Code 30 stops at the
  // first row; code 31 stops at the last and, with nothing selected, picks row 0.
  if (code == 30 && selected > 0) SetSelectedRowIndexBase(selected - 1);
  if (code == 31 && selected + 1 < RowCount()) SetSelectedRowIndexBase(selected + 1);
}

void ListBoxModel::UserWheel(int x, int y, int deltaX, int deltaY) {
  if (Event_MouseWheel(x, y, deltaX, deltaY)) return;
  // deltaY counts rows and stops at the last one: from 98 of 100 rows, a step of 5 ends at 99.
  // deltaX is scaled by the row height into the horizontal offset's unit.
  SetScrollPosition(std::min(mScrollPosition + deltaY, std::max(0, RowCount() - 1)));
  SetScrollPositionX(mScrollPositionX + deltaX * mDefaultRowHeight);
}
