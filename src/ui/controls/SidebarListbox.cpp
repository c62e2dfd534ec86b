/*
 * Adds behaviour to a base list control: a data record per row and cell, header rows that cannot
 * be picked, type-ahead search, column resizing, drag text and number-aware sorting. Input enters
 * through the Event_ methods, which pass it to callbacks in Events and, for several of them, carry
 * out a built-in action when the callback returns false. The records live in the base list's
 * type-erased tags and are created on first use, so the attribute accessors can dereference them
 * directly. A header is an ordinary row marked by a flag in one far cell column; selection, search
 * and reordering ask RowIsHeader about it. SortStarting and SortFinished bracket a sort, and the
 * numbers cached between them are indexed by row.
 */
#include "ui/controls/SidebarListbox.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "ui/controls/ListGraphics.h"

namespace {

// The bold setting of this cell column marks a row as a header. FinishAdd and SetRowIsHeader write
// it and RowIsHeader reads it, so they must agree on the column.
constexpr int kHeaderFlagColumn = 60;
// Highest column index that the two "WithColumns" adders fill, which makes 65 texts per row;
// further texts are dropped.
constexpr int kLastTextColumn = 64;

// Reads the number a text begins with, without allocating (sorting asks
// this for every comparison). Answers how much of the text it is.
enum class NumberText { None, Leading, Whole };

// Accepts optional spaces, a sign, digits with an optional point, and an exponent. " -12.5e1 kg"
// gives -125 and Leading, "7 " gives 7 and Whole, "abc" gives 0 and None. A null value pointer
// asks for the classification alone.
NumberText ScanNumber(QStringView text, double* value) {
  qsizetype begin = 0;
  const qsizetype size = text.size();
  while (begin < size && text[begin].isSpace()) ++begin;
  qsizetype end = begin;
  if (end < size && (text[end] == '-' || text[end] == '+')) ++end;
  bool digits = false;
  while (end < size && text[end].isDigit()) ++end, digits = true;
  if (end < size && text[end] == '.') {
    ++end;
    while (end < size && text[end].isDigit()) ++end, digits = true;
  }
  // A sign or a point without a digit, such as "-" or ".", is not a number. The output is still
  // set to 0, which the sort relies on.
  if (!digits) {
    if (value) *value = 0;
    return NumberText::None;
  }
  // The exponent is taken only when a digit follows it. "5e" and "5e+" therefore read as 5 with
  // text left over, which makes them Leading.
  if (end < size && (text[end] == 'e' || text[end] == 'E')) {
    qsizetype exponent = end + 1;
    if (exponent < size && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
    if (exponent < size && text[exponent].isDigit()) {
      end = exponent;
      while (end < size && text[end].isDigit()) ++end;
    }
  }
  if (value) {
    char buffer[64];
    // Keeps the copy inside the 64-character buffer. The classification below still uses the full
    // extent of the number.
    const qsizetype length = std::min<qsizetype>(end - begin, sizeof buffer);
    qsizetype from = begin;
    // std::from_chars does not accept a leading plus sign, so it is left out of the copy; a minus
    // sign is kept.
    if (text[from] == '+') ++from;
    qsizetype n = 0;
    for (; from < begin + length; ++from) buffer[n++] = static_cast<char>(text[from].unicode());
    double parsed = 0;
    // from_chars ignores the locale, so the point is the decimal separator here just as it is in
    // the scan above.
    std::from_chars(buffer, buffer + n, parsed);
    *value = parsed;
  }
  // Trailing spaces do not demote a number: "12 " is Whole, "12 x" is Leading.
  qsizetype rest = end;
  while (rest < size && text[rest].isSpace()) ++rest;
  return rest == size ? NumberText::Whole : NumberText::Leading;
}

// A text counts as numeric only when the whole of it is a number. For a text, the output is
// written even when the answer is false: "12 kg" stores 12. For other non-numeric types the output
// is left untouched.
bool IsNumericVariant(const QVariant& value, double* number = nullptr) {
  const int type = value.typeId();
  if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
      type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::Float) {
    if (number) *number = value.toDouble();
    return true;
  }
  if (type != QMetaType::QString) return false;
  return ScanNumber(value.toString(), number) == NumberText::Whole;
}

bool IsDateTime(const QVariant& value) {
  return value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate;
}

}  // namespace

SidebarListbox::SidebarListbox() {
  mDragHighlightRow = -1;
  // Holds the row index last reported by HandleSelectionChanged; Handle_DoubleClick compares
  // against it.
  mLastListIndex = -1;
  EvenRowColor = QColor(0xF2, 0xF2, 0xF2);
  OddRowColor = QColor(0xFF, 0xFF, 0xFF);
  // Kept as a replaceable function. The default asks the system for the current key state instead
  // of the state at the last delivered event.
  KeyboardState = [] { return QGuiApplication::queryKeyboardModifiers(); };
}

bool SidebarListbox::IsEventImplemented(const QString& name) const {
  // The map is rebuilt on each call because callbacks can be assigned or cleared at any time; a
  // static map would freeze the first answer. Unknown names answer false.
  const std::map<QString, bool> implemented = {
      {"KeyDown", bool(Events.KeyDown)},
      {"SelectionChanged", bool(Events.SelectionChanged)},
      {"Opening", bool(Events.Opening)},
      {"RowPictureRequested", bool(Events.RowPictureRequested)},
      {"DragReorderRows", bool(Events.DragReorderRows)},
      {"MouseDown", bool(Events.MouseDown)},
      {"MouseUp", bool(Events.MouseUp)},
      {"MouseDrag", bool(Events.MouseDrag)},
      {"RowCollapsed", bool(Events.RowCollapsed)},
      {"DragRow", bool(Events.DragRow)},
      {"RowComparison", bool(Events.RowComparison)},
      {"GetCustomCellWidth", bool(Events.GetCustomCellWidth)},
      {"MouseMove", bool(Events.MouseMove)},
      {"HeaderPressed", bool(Events.HeaderPressed)},
      {"RowExpanded", bool(Events.RowExpanded)},
      {"KeyUp", bool(Events.KeyUp)},
      {"CellAction", bool(Events.CellAction)},
      {"UpdateScrollbar", bool(Events.UpdateScrollbar)},
      {"MouseWheel", bool(Events.MouseWheel)},
      {"DoublePressed", bool(Events.DoublePressed)},
      {"CellPressed", bool(Events.CellPressed)},
      {"MouseExit", bool(Events.MouseExit)},
      {"FocusLost", bool(Events.FocusLost)},
      {"FocusReceived", bool(Events.FocusReceived)},
      {"ConstructContextualMenu", bool(Events.ConstructContextualMenu)},
      {"PaintCellBackground", bool(Events.PaintCellBackground)},
      {"PaintCellText", bool(Events.PaintCellText)},
  };
  const auto found = implemented.find(name);
  return found != implemented.end() && found->second;
}

// Turns milliseconds into sixtieths of a second: 500 ms is 30 ticks. The limits of 20 and 60 in
// the type-ahead search are therefore a third of a second and a full second.
double SidebarListbox::Ticks() const { return Scheduler::CurrentClock().NowMs() * 60.0 / 1000.0; }

Qt::KeyboardModifiers SidebarListbox::Modifiers() const {
  return KeyboardState ? KeyboardState() : Qt::KeyboardModifiers();
}

// Properties: every setter but the resize flag redraws all cells.

void SidebarListbox::SetBackgroundStyle(int value) {
  mBackgroundStyle = value;
  RepaintCell(-1, -1);
}

void SidebarListbox::SetHasRightBorder(bool value) {
  mHasRightBorder = value;
  RepaintCell(-1, -1);
}

void SidebarListbox::SetShowGridLines(bool value) {
  mShowGridLines = value;
  RepaintCell(-1, -1);
}

void SidebarListbox::SetCellFontSize(int value) {
  mCellFontSize = value;
  RepaintCell(-1, -1);
}

void SidebarListbox::SetCellTextFont(const QString& value) {
  mCellTextFont = value;
  RepaintCell(-1, -1);
}

void SidebarListbox::SetRoundedRowCorners(bool value) {
  mRoundedRowCorners = value;
  RepaintCell(-1, -1);
}

void SidebarListbox::Event_Opening() {
  mDragHighlightRow = -1;
  // Rows already present get a fresh record, which replaces the tag, picture and other attributes
  // stored earlier.
  for (int row = 0; row < RowCount(); ++row)
    SetPrivateRowData(row, std::make_shared<SidebarListboxData>(nullptr, 0, QVariant()));
  if (HasHeader()) {
    for (int column = 0; column < ColumnCount(); ++column) SetColumnMinWidthActual(column, 20);
  }
  // Without a cell font of its own, the list takes over the control's font, with the size cut to a
  // whole number. A cell font set beforehand keeps its name and size.
  if (mCellTextFont.isEmpty()) {
    mCellTextFont = FontName();
    mCellFontSize = static_cast<int>(FontSize());
  }
  UpdateScrollbar();
  // Raised last, so the handler finds the records, minimum widths and fonts in place and its own
  // changes are not overwritten here.
  if (Events.Opening) Events.Opening();
}

void SidebarListbox::UpdateScrollbar() {
  if (Events.UpdateScrollbar) Events.UpdateScrollbar();
  // After rows have gone, the position may lie past the end: with position 7 and 4 rows left it
  // becomes 4. The callback runs before this, so its row changes are counted too.
  if (RowCount() < ScrollPosition()) SetScrollPosition(RowCount());
  Refresh();
}

// Records.

std::shared_ptr<SidebarListboxData> SidebarListbox::PrivateRowData(int row) {
  // The tag may be empty, hold some other type or hold a null pointer. In each case a default
  // record is stored and returned, so callers need no null check. The result shares ownership with
  // the row, and writing through it changes the row itself. The index is not checked here.
  std::any& tag = RowTagBase(row);
  if (auto* data = std::any_cast<std::shared_ptr<SidebarListboxData>>(&tag)) {
    if (*data) return *data;
  }
  auto data = std::make_shared<SidebarListboxData>();
  tag = data;
  return data;
}

void SidebarListbox::SetPrivateRowData(int row, std::shared_ptr<SidebarListboxData> data) {
  // Ownership moves into the row. A null pointer is acceptable, since the next PrivateRowData call
  // replaces it with a default record.
  RowTagBase(row) = std::move(data);
}

std::shared_ptr<SidebarListboxCellData> SidebarListbox::PrivateCellData(int row, int column) {
  // Works as PrivateRowData does, with one record per cell. Merely reading a tag or checkbox flag
  // therefore creates the record.
  std::any& tag = CellTagBase(row, column);
  if (auto* data = std::any_cast<std::shared_ptr<SidebarListboxCellData>>(&tag)) {
    if (*data) return *data;
  }
  auto data = std::make_shared<SidebarListboxCellData>();
  tag = data;
  return data;
}

void SidebarListbox::SetPrivateCellData(int row, int column,
                                        std::shared_ptr<SidebarListboxCellData> data) {
  CellTagBase(row, column) = std::move(data);
}

// Adding and removing rows.

void SidebarListbox::FinishAdd(int row, int rowType, bool header, const QVariant& rowTag,
                               PictureTQRRef picture, int indent) {
  // Common tail of the adders that take a header flag. The row must already exist, because the
  // record, flag and indent are written to it by index.
  SetPrivateRowData(row, std::make_shared<SidebarListboxData>(std::move(picture), rowType, rowTag));
  SetCellBoldAt(row, kHeaderFlagColumn, header);
  SetCellAlignmentOffsetAt(row, 0, indent);
}

void SidebarListbox::AddRow(const QStringList& texts) {
  // An empty list adds no row, so LastAddedRowIndex still names an earlier row afterwards.
  if (texts.isEmpty()) return;
  AddRowBase(texts.first());
  const int row = LastAddedRowIndex();
  for (int i = 1; i < texts.size(); ++i) SetCellTextAt(row, i, texts[i]);
  SetCellAlignmentOffsetAt(row, 0, 0);
  SetPrivateRowData(row, std::make_shared<SidebarListboxData>(nullptr, 0, QVariant()));
  UpdateScrollbar();
  RepaintCell(LastAddedRowIndex(), -1);
}

void SidebarListbox::AddRowAt(int row, const QString& text, int indent) {
  AddRowAtBase(row, text, 0);
  // The record is attached before UpdateScrollbar, whose callback and refresh may already read
  // this row's attributes.
  SetPrivateRowData(row, std::make_shared<SidebarListboxData>(nullptr, 0, QVariant()));
  SetCellAlignmentOffsetAt(row, 0, indent);
  UpdateScrollbar();
  RepaintCell(LastAddedRowIndex(), -1);
}

void SidebarListbox::AddExpandableRow(const QString& text) {
  AddExpandableRowBase(text);
  const int row = LastAddedRowIndex();
  // Row type 1 marks the row as expandable; Handle_DoubleClick toggles only rows of this type.
  SetPrivateRowData(row, std::make_shared<SidebarListboxData>(nullptr, 1, QVariant()));
  SetCellAlignmentOffsetAt(row, 0, 0);
  UpdateScrollbar();
  RepaintCell(LastAddedRowIndex(), -1);
}

void SidebarListbox::AddRowSmartTQR(const QString& text, bool header, const QVariant& rowTag,
                                    PictureTQRRef picture, int indent) {
  AddRowBase(text);
  FinishAdd(LastAddedRowIndex(), 0, header, rowTag, std::move(picture), indent);
  UpdateScrollbar();
  RepaintCell(LastAddedRowIndex(), -1);
}

void SidebarListbox::InsertRowSmartTQR(int row, const QString& text, bool header,
                                       const QVariant& rowTag, PictureTQRRef picture, int indent) {
  AddRowAtBase(row, text, 0);
  FinishAdd(row, 0, header, rowTag, std::move(picture), indent);
  UpdateScrollbar();
  RepaintCell(LastAddedRowIndex(), -1);
}

void SidebarListbox::AddExpandableRowSmartTQR(const QString& text, bool header,
                                              const QVariant& rowTag, PictureTQRRef picture,
                                              int indent) {
  AddExpandableRowBase(text);
  FinishAdd(LastAddedRowIndex(), 1, header, rowTag, std::move(picture), indent);
  UpdateScrollbar();
  RepaintCell(LastAddedRowIndex(), -1);
}

void SidebarListbox::AddExpandableRowAt(int row, const QString& text, bool header,
                                        const QVariant& rowTag, PictureTQRRef picture, int indent) {
  // The indent is used twice: by the base insertion and, through FinishAdd, as the alignment
  // offset of the first cell.
  AddExpandableRowAtBase(row, text, indent);
  FinishAdd(row, 1, header, rowTag, std::move(picture), indent);
  UpdateScrollbar();
}

void SidebarListbox::AddRowWithColumnsTQR(const QStringList& texts) {
  if (texts.isEmpty()) return;
  AddRow({texts.first()});
  const int row = LastAddedRowIndex();
  // With 70 texts, min(69, 64) is 64, so columns 1 to 64 are filled and the last five texts are
  // left out. Column 0 was filled by AddRow.
  const int last = std::min<int>(texts.size() - 1, kLastTextColumn);
  for (int column = 1; column <= last; ++column) SetCellTextAt(row, column, texts[column]);
}

// Builds the rows outside the list and appends them in one go, so the scrollbar update and refresh
// run once for the batch instead of once per row. Entries without texts are skipped, so fewer rows
// may be added than were passed.
void SidebarListbox::AddRowsWithColumnsTQR(const QList<SidebarListboxRow>& rows) {
  std::vector<Row> made;
  made.reserve(size_t(rows.size()));
  for (const SidebarListboxRow& row : rows) {
    if (row.texts.isEmpty()) continue;
    const int texts = std::min<int>(int(row.texts.size()) - 1, kLastTextColumn) + 1;
    Row& added = made.emplace_back();
    // The cells must cover both the texts and the list's columns, because the second loop below
    // writes to every column. Two texts in a list of five columns make five cells.
    added.cells.resize(size_t(std::max(texts, ColumnCount())));
    for (int column = 0; column < texts; ++column) added.cells[column].text = row.texts[column];
    for (int column = 0; column < ColumnCount(); ++column) {
      added.cells[column].bold = row.bold;
      added.cells[column].alignment = static_cast<qint8>(row.alignment);
    }
    // The record has to be stored as exactly this shared_ptr type. PrivateRowData looks for it
    // with any_cast, which does not convert, and would otherwise put an empty record in its place.
    added.tag = std::make_shared<SidebarListboxData>(nullptr, 0, row.tag);
  }
  AppendRowsBase(std::move(made));
  UpdateScrollbar();
}

void SidebarListbox::AddRowWithCellTagsTQR(const QString& text, const QVariantList& cellTags) {
  AddRow({text});
  const int row = LastAddedRowIndex();
  // Tag i belongs to column i, so the first entry describes column 0, the column that holds the
  // text.
  for (int i = 0; i < cellTags.size(); ++i) SetCellTagAt(row, i, cellTags[i]);
}

void SidebarListbox::AddRowWithRowTagAndCellTagsTQR(const QString& text, const QVariant& rowTag,
                                                    const QVariantList& cellTags) {
  AddRow({text});
  const int row = LastAddedRowIndex();
  // Must follow AddRow, which installs a new record with an empty row tag.
  SetRowTagAt(row, rowTag);
  for (int i = 0; i < cellTags.size(); ++i) SetCellTagAt(row, i, cellTags[i]);
}

void SidebarListbox::RemoveAllRows() {
  // Both scroll positions return to 0 before the rows go, so no position past the end is left for
  // UpdateScrollbar to correct.
  SetScrollPosition(0);
  SetScrollPositionX(0);
  RemoveAllRowsBase();
  UpdateScrollbar();
}

void SidebarListbox::RemoveAt(int row) {
  // Collapsing comes first because the index still names this row; after the removal it would name
  // the row that followed.
  if (RowExpandedAt(row)) SetRowExpandedAt(row, false);
  RemoveRowAtBase(row);
  SetScrollPosition(std::min(ScrollPosition(), RowCount()));
  UpdateScrollbar();
}

// Row and cell attributes.

QVariant SidebarListbox::RowTagAt(int row) { return PrivateRowData(row)->RowTag; }

void SidebarListbox::SetRowTagAt(int row, const QVariant& tag) {
  PrivateRowData(row)->RowTag = tag;
}

int SidebarListbox::RowTypeForIndex(int row) { return PrivateRowData(row)->RowType; }

int SidebarListbox::RowLevelTQR(int row) { return PrivateRowData(row)->RowLevel; }

void SidebarListbox::SetRowLevelTQR(int row, int level) {
  // AbsoluteCellIndentTQR shifts the first column by 12 per level, which is why the row is
  // redrawn.
  PrivateRowData(row)->RowLevel = level;
  RepaintCell(row, -1);
}

bool SidebarListbox::RowShowCount(int row) { return PrivateRowData(row)->RowShowCount; }

void SidebarListbox::SetRowShowCount(int row, bool show) {
  PrivateRowData(row)->RowShowCount = show;
  RepaintCell(row, -1);
  Refresh();
}

QVariant SidebarListbox::RowCountBoxValue(int row) { return PrivateRowData(row)->RowCountBoxValue; }

void SidebarListbox::SetRowCountBoxValue(int row, const QVariant& value) {
  PrivateRowData(row)->RowCountBoxValue = value;
  // While the count is hidden, the value is just stored. It shows up once SetRowShowCount turns
  // the count on and repaints the row.
  if (RowShowCount(row)) {
    RepaintCell(row, -1);
    Refresh();
  }
}

bool SidebarListbox::RowIsHeader(int row) const {
  // Lets callers pass an index outside the list, such as -1 for no selection, and get false.
  if (!RowInBounds(row)) return false;
  return CellBoldAt(row, kHeaderFlagColumn);
}

void SidebarListbox::SetRowIsHeader(int row, bool header) {
  SetCellBoldAt(row, kHeaderFlagColumn, header);
  RepaintCell(row, -1);
}

PictureTQRRef SidebarListbox::RowPictureRetina(int row) {
  // A picture supplied by the callback is kept in the record, so the callback is not asked again
  // for that row. A null answer is not remembered, and the next call asks once more. Measuring
  // column 0 also comes through here, so the callback can run outside drawing.
  auto data = PrivateRowData(row);
  if (data->RowPicture) return data->RowPicture;
  if (Events.RowPictureRequested) {
    if (auto picture = Events.RowPictureRequested(row)) data->RowPicture = picture;
  }
  return data->RowPicture;
}

void SidebarListbox::SetRowPictureRetina(int row, PictureTQRRef picture) {
  // Passing null clears the stored picture, after which the next read asks the RowPictureRequested
  // callback again.
  PrivateRowData(row)->RowPicture = std::move(picture);
  RepaintCell(row, 0);
}

QColor SidebarListbox::RowTextColor(int row) { return PrivateRowData(row)->RowTextColor; }

void SidebarListbox::SetRowTextColor(int row, const QColor& color) {
  PrivateRowData(row)->RowTextColor = color;
  RepaintCell(row, -1);
}

bool SidebarListbox::UseAltRowTextColor(int row) { return PrivateRowData(row)->UseAltRowTextColor; }

void SidebarListbox::SetUseAltRowTextColor(int row, bool use) {
  PrivateRowData(row)->UseAltRowTextColor = use;
  RepaintCell(row, -1);
}

QVariant SidebarListbox::CellTagAt(int row, int column) {
  return PrivateCellData(row, column)->Tag;
}

void SidebarListbox::SetCellTagAt(int row, int column, const QVariant& tag) {
  PrivateCellData(row, column)->Tag = tag;
}

QVariant SidebarListbox::CellDataAt(int row, int column) {
  return PrivateCellData(row, column)->Data;
}

void SidebarListbox::SetCellDataAt(int row, int column, const QVariant& value) {
  PrivateCellData(row, column)->Data = value;
}

bool SidebarListbox::CellHasCheckboxTQR(int row, int column) {
  return PrivateCellData(row, column)->HasCheckbox;
}

void SidebarListbox::SetCellHasCheckBoxTQR(int row, int column, bool hasCheckbox) {
  PrivateCellData(row, column)->HasCheckbox = hasCheckbox;
  RepaintCell(row, column);
}

void SidebarListbox::SetCellCheckboxValueAt(int row, int column, bool value) {
  // A click on the checkbox arrives here as well, so setting the value from code raises CellAction
  // just as a click does. There is no test for an unchanged value.
  SetCellCheckBoxValueBase(row, column, value);
  if (Events.CellAction) Events.CellAction(row, column);
}

bool SidebarListbox::RowInBounds(int row) const { return row >= 0 && row <= RowCount() - 1; }

bool SidebarListbox::ColumnInBounds(int column) const {
  return column >= 0 && column <= ColumnCount() - 1;
}

bool SidebarListbox::CellInBounds(int row, int column) const {
  return RowInBounds(row) && ColumnInBounds(column);
}

// Selection.

void SidebarListbox::SetSelectedRowIndex(int row) {
  // -1 clears the selection. Another index outside the list, or that of a header, is ignored and
  // leaves the selection as it was.
  if (row == -1) {
    SetSelectedRowIndexBase(-1);
    return;
  }
  if (!RowInBounds(row) || RowIsHeader(row)) return;
  SetSelectedRowIndexBase(row);
}

int SidebarListbox::SelEndIndex() const {
  // Searches from the bottom for the last selected row: with rows 2, 3 and 7 selected it answers
  // 7. The downward key continues from there.
  for (int row = RowCount() - 1; row >= 0; --row) {
    if (RowSelectedAt(row)) return row;
  }
  return -1;
}

void SidebarListbox::HandleSelectionChanged() {
  // EditSelectAll_Action sets this flag while it marks rows, so the steps in between are not
  // reported.
  if (mSuspendChangedEvents) return;
  UpdateScrollbar();
  const int selected = SelectedRowIndex();
  if (!RowInBounds(selected)) {
    // An index beyond the list is turned into -1. When it is -1 already there is nothing to
    // correct, and the change is reported below.
    if (selected != -1) SetSelectedRowIndex(-1);
  } else if (SelectedRowCount() >= 1) {
    std::vector<int> headers;
    bool ordinary = false;
    const int count = RowCount();
    for (int row = 0; row < count; ++row) {
      if (!RowSelectedAt(row)) continue;
      if (RowIsHeader(row))
        headers.push_back(row);
      else
        ordinary = true;
    }
    // Only headers are selected. If the list requires a selection, the first ordinary row takes
    // over; otherwise the selection is cleared. This call then ends without raising
    // SelectionChanged itself.
    if (!ordinary) {
      if (RequiresSelection()) {
        for (int row = 0; row < count; ++row) {
          if (!RowIsHeader(row)) {
            SetSelectedRowIndex(row);
            break;
          }
        }
      } else {
        SetSelectedRowIndex(-1);
      }
      return;
    }
    // Headers caught in a mixed selection are dropped. This waits until an ordinary row is known
    // to be selected, so the selection cannot become empty here.
    for (int row : headers) SetRowSelectedAt(row, false);
  }
  if (Events.SelectionChanged) Events.SelectionChanged();
  mLastListIndex = SelectedRowIndex();
}

void SidebarListbox::SelectionChangedExecute() {
  // Raises the callback directly, without the suspend flag or the header handling of
  // HandleSelectionChanged.
  if (Events.SelectionChanged) Events.SelectionChanged();
}

bool SidebarListbox::TagsEqual(const QVariant& a, const QVariant& b) {
  // Two missing tags are equal; a missing and a present one are not.
  if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
  const bool aText = a.typeId() == QMetaType::QString;
  const bool bText = b.typeId() == QMetaType::QString;
  double x = 0;
  double y = 0;
  // Two texts are compared character by character, so "5" and "5.0" differ. A text and a number
  // are compared by value, so "5.0" equals 5 while "5 kg" does not.
  if (aText || bText) {
    if (aText && bText) return a.toString() == b.toString();
    // A text equals a number only when it reads as that number.
    return IsNumericVariant(a, &x) && IsNumericVariant(b, &y) && x == y;
  }
  // Numbers of different types are compared by value, so an int 5 equals a double 5.0.
  if (IsNumericVariant(a, &x) && IsNumericVariant(b, &y)) return x == y;
  return a == b;
}

void SidebarListbox::SetListboxSelection(const QVariant& primaryTag, const QVariant& secondaryTag,
                                         int fallbackRow) {
  // The whole list is searched for the primary tag before the secondary is tried, so a primary
  // match in the last row beats a secondary match in the first. An invalid tag matches the first
  // row that has no tag.
  for (const QVariant* tag : {&primaryTag, &secondaryTag}) {
    for (int row = 0; row < RowCount(); ++row) {
      if (TagsEqual(RowTagAt(row), *tag)) {
        // The search ends at the first match even if that row is a header, in which case
        // SetSelectedRowIndex leaves the selection unchanged.
        SetSelectedRowIndex(row);
        return;
      }
    }
  }
  SetSelectedRowIndex(fallbackRow);
}

bool SidebarListbox::EditSelectAll_Action() {
  if (RowSelectionType() != SelectionType::Multiple) return false;
  // The earlier value is restored afterwards instead of false, so a caller that has already
  // suspended the events keeps them suspended.
  const bool remembered = mSuspendChangedEvents;
  mSuspendChangedEvents = true;
  bool changed = false;
  for (int row = 0; row < RowCount(); ++row) {
    if (RowIsHeader(row) || RowSelectedAt(row)) continue;
    SetRowSelectedAt(row, true);
    changed = true;
  }
  mSuspendChangedEvents = remembered;
  // One callback stands for the whole run. When every ordinary row was selected beforehand,
  // nothing is raised, yet the action still counts as handled.
  if (changed && Events.SelectionChanged) Events.SelectionChanged();
  return true;
}

bool SidebarListbox::Event_ConstructContextualMenu(QMenu* base, int x, int y) {
  return Events.ConstructContextualMenu && Events.ConstructContextualMenu(base, x, y);
}

void SidebarListbox::Event_MenuBarSelected() {
  if (RowCount() > 0 && RowSelectionType() == SelectionType::Multiple) EnableEditSelectAll();
}

void SidebarListbox::SetHighlightRow(int row) {
  mDragHighlightRow = row;
  RepaintCell(-1, -1);
}

void SidebarListbox::Event_FocusReceived() {
  HasFocus = true;
  if (Events.FocusReceived) Events.FocusReceived();
}

void SidebarListbox::Event_FocusLost() {
  HasFocus = false;
  if (Events.FocusLost) Events.FocusLost();
}

void SidebarListbox::Event_RowExpanded(int row) {
  // The callback goes first because it may insert rows; UpdateScrollbar then works with the new
  // row count. Collapsing uses the same order.
  if (Events.RowExpanded) Events.RowExpanded(row);
  UpdateScrollbar();
}

void SidebarListbox::Event_RowCollapsed(int row) {
  if (Events.RowCollapsed) Events.RowCollapsed(row);
  UpdateScrollbar();
}

// Keyboard.

bool SidebarListbox::Event_KeyDown(const QString& key, Qt::KeyboardModifiers eventModifiers) {
  // An empty key gets code 0, which avoids reading a character that is not there.
  const int code = key.isEmpty() ? 0 : key.at(0).unicode();
  auto raise = [&] { return Events.KeyDown && Events.KeyDown(key); };
  // Moves the selection up and passes over headers: from row 4, with headers at 3 and 2, it lands
  // on 1. If nothing but headers lies above, n reaches -1 and the selection stays. The key counts
  // as handled in either case.
  if (code == 30) {
    if (raise()) return true;
    if (SelectedRowIndex() == -1) return true;
    int n = SelectedRowIndex() - 1;
    while (n >= 0 && RowIsHeader(n)) --n;
    // Shift is read from the current keyboard state through Modifiers, not from the modifiers
    // passed with the event.
    if (n >= 0 && (Modifiers() & Qt::ShiftModifier)) {
      SetRowSelectedAt(n, true);
      if (SelectedRowIndex() < ScrollPosition()) SetScrollPosition(SelectedRowIndex());
    } else if (n >= 0) {
      SetSelectedRowIndex(n);
    }
    return true;
  }
  if (code == 31) {
    if (raise()) return true;
    if (SelectedRowIndex() == -1) return true;
    // Moving down starts after the last selected row, so Shift lengthens a selection at its lower
    // end.
    int n = SelEndIndex() + 1;
    const int count = RowCount();
    while (n <= count - 1 && RowIsHeader(n)) ++n;
    if (n <= count - 1 && (Modifiers() & Qt::ShiftModifier)) {
      SetRowSelectedAt(n, true);
      // The scroll position that makes n the last visible row: n = 12 with 10 visible rows gives
      // 3.
      const int t = n - VisibleRowCountTQR() + 1;
      // The scroll position never goes below the first row.
      if (t < SelEndIndex()) SetScrollPosition(std::max(0, t));
    } else if (n <= count - 1) {
      SetSelectedRowIndex(n);
    }
    return true;
  }
  // 29 expands the selected row and 28 collapses it. With a row selected, the KeyDown callback
  // does not see these two codes; with none selected they continue to the code below.
  if ((code == 29 || code == 28) && SelectedRowIndex() != -1) {
    SetRowExpandedAt(SelectedRowIndex(), code == 29);
    return true;
  }
  if (raise()) return true;
  if (!SearchOnKeydown) return false;
  return HandleKeyDownSearch(key, eventModifiers);
}

bool SidebarListbox::HandleKeyDownSearch(const QString& key, Qt::KeyboardModifiers eventModifiers) {
  // Keys pressed with these modifiers are left to others, so a shortcut does not alter the search
  // text.
  if (eventModifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const int code = key.isEmpty() ? 0 : key.at(0).unicode();
  for (int refused : {3, 8, 13, 28, 29, 30, 31, 127}) {
    if (code == refused) return false;
  }
  // Searches the sorted column, else the default column, else the first. The result is clamped to
  // the existing columns; the inner max keeps the upper bound from falling below 0, as std::clamp
  // requires.
  int column = SortColumnBase();
  if (column == -1) column = DefaultSearchColumn;
  if (column == -1) column = 0;
  column = std::clamp(column, 0, std::max(0, ColumnCount() - 1));
  const double elapsed = Ticks() - LastKeyPressedAt;
  // A repeat of the last character within 20 ticks is ignored, which filters out a held key. The
  // time stamp is not renewed, so the 20 ticks run from the last accepted press.
  if (elapsed < 20 && !LastKeyPressed.isEmpty() &&
      key.compare(LastKeyPressed.right(1), Qt::CaseInsensitive) == 0) {
    return false;
  }
  // Within 60 ticks the key extends the search text, otherwise it starts a new one. "s" at tick 0
  // and "m" at 30 search for "sm"; a key at tick 95 is 65 ticks later and begins afresh.
  if (elapsed < 60)
    LastKeyPressed += key;
  else
    LastKeyPressed = key;
  LastKeyPressedAt = Ticks();
  const QString wanted = LastKeyPressed.toLower();
  const int count = RowCount();
  for (int row = 0; row < count; ++row) {
    if (RowIsHeader(row)) continue;
    // The first row whose text starts with the typed characters wins, regardless of case.
    if (CellTextAt(row, column).left(LastKeyPressed.size()).toLower() == wanted) {
      SetSelectedRowIndex(row);
      return true;
    }
  }
  // A miss clears the selection unless the list must have one. The typed text is kept, so the next
  // quick key still extends it.
  if (!RequiresSelection()) SetSelectedRowIndex(-1);
  return false;
}

void SidebarListbox::Event_KeyUp(const QString& key) {
  UpdateScrollbar();
  if (Events.KeyUp) Events.KeyUp(key);
}

// Mouse.

bool SidebarListbox::Event_MouseDown(int x, int y) {
  // The clicked cell is recorded before the resize test, so it is up to date even when the press
  // starts a resize.
  LastClickedRow = RowFromXY(x, y);
  LastClickedColumn = ColumnFromXY(x, y, false);
  int w = 0;
  // Adds up the widths left of the clicked column, so that x - w is the position inside it. With
  // widths 50 and 80, no sideways scroll and x = 70, the column is 1 and the callback gets 20.
  // Column -1 leaves w at 0.
  for (int column = 0; column < LastClickedColumn; ++column) w += ColumnWidthActual(column);
  if (AllowResizableColumns() && mAllowResizableColumnsFromRows) {
    int left = -ScrollPositionX();
    for (int column = 0; column < ColumnCount(); ++column) {
      const int width = ColumnWidthActual(column);
      if (x >= left && x <= left + width) {
        const int d = left + width - x;
        ColumnDownLocalStart = left;
        ColumnDownDistToEnd = d;
        // A press in the last two pixels of a column grabs its right border. With left = 100,
        // width = 80 and x = 179, d is 1. The left edge and d are kept for Event_MouseDrag.
        if (d <= 2) {
          ColumnDownNum = column;
          if (ColumnUserResizable(column)) {
            CurrentlyResizingColumn = true;
            // The press is used up by the resize, so the MouseDown callback is not raised.
            return true;
          }
        }
      }
      left += width;
    }
  }
  return Events.MouseDown && Events.MouseDown(x, y, x - w, LastClickedRow, LastClickedColumn);
}

void SidebarListbox::Event_MouseUp(int x, int y) {
  if (CurrentlyResizingColumn) {
    CurrentlyResizingColumn = false;
    SetSplitterCursor(false);
  }
  if (Events.MouseUp) Events.MouseUp(x, y);
}

void SidebarListbox::Event_MouseDrag(int x, int y) {
  if (Events.MouseDrag) Events.MouseDrag(x, y);
  if (CurrentlyResizingColumn) {
    const int column = ColumnDownNum;
    // Adding the distance at which the border was grabbed stops it from jumping to the pointer.
    // Grabbed at x = 179 with left 100 and d = 1, a drag to x = 210 gives 1 + 110 = 111.
    const double wanted = ColumnDownDistToEnd + (x - ColumnDownLocalStart);
    const int width =
        static_cast<int>(std::max(wanted, static_cast<double>(ColumnMinWidthActual(column))));
    SetColumnWidthActual(column, width);
    SetColumnWidths(ColumnWidths());
    // Leaves before the selection code, otherwise resizing a column would also select the rows the
    // pointer passes over.
    return;
  }
  SetSelectionFromXY(x, y);
}

void SidebarListbox::Event_MouseMove(int x, int y) {
  if (Events.MouseMove) Events.MouseMove(x, y);
  // During a resize the cursor is left alone, so it does not flicker when the pointer leaves the
  // border.
  if (!AllowResizableColumns() || !mAllowResizableColumnsFromRows || CurrentlyResizingColumn)
    return;
  int left = -ScrollPositionX();
  for (int column = 0; column < ColumnCount(); ++column) {
    const int width = ColumnWidthActual(column);
    if (x >= left && x <= left + width) {
      SetSplitterCursor(left + width - x <= 2);
      return;
    }
    left += width;
  }
  // Reached when the pointer lies beside the columns, where there is no border to grab.
  SetSplitterCursor(false);
}

void SidebarListbox::Event_MouseExit() {
  MouseWithinBounds = false;
  if (Events.MouseExit) Events.MouseExit();
}

void SidebarListbox::SetSelectionFromXY(int x, int y) {
  const int row = RowFromXY(x, y);
  if (!RowInBounds(row) || RowIsHeader(row)) return;
  const int selected = SelectedRowIndex();
  // Moving within the selected row changes nothing, so a drag does not set it again and again.
  if (row == selected) return;
  const Qt::KeyboardModifiers modifiers = Modifiers();
  // With nothing selected, Shift extends from the top: rows 0 to row.
  if (modifiers & Qt::ShiftModifier) {
    // The range leaves out the selected row itself. With row 5 selected, Shift on row 2 adds 2 to
    // 4 and on row 8 adds 6 to 8. Headers inside the range are passed over.
    const int from = row < selected ? row : selected + 1;
    const int to = row < selected ? selected - 1 : row;
    for (int i = from; i <= to; ++i) {
      if (!RowIsHeader(i)) SetRowSelectedAt(i, true);
    }
  } else if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
    SetRowSelectedAt(row, !RowSelectedAt(row));
  } else {
    SetSelectedRowIndex(row);
  }
}

int SidebarListbox::ColumnFromXY(int x, int y, bool useBaseListBox) const {
  if (useBaseListBox) return ColumnFromXYBase(x, y);
  int left = -ScrollPositionX();
  for (int column = 0; column < ColumnCount(); ++column) {
    const int width = ColumnWidthActual(column);
    // Both edges count as inside, so a shared border belongs to the left column: with widths 50
    // and 50, x = 50 is column 0.
    if (x >= left && x <= left + width) return column;
    left += width;
  }
  return -1;
}

bool SidebarListbox::Event_CellPressed(int row, int column, int x, int y) {
  // Remembered for Handle_DoubleClick, which is not told the cell.
  LastCellClickColumn = column;
  LastCellClickRow = row;
  if (RowInBounds(row) && CellHasCheckboxTQR(row, column)) {
    const PictureTQRRef box = GetCheckboxImage(false);
    const int w = static_cast<int>(box->WidthTQR());
    const int h = static_cast<int>(box->HeightTQR());
    const int indent = AbsoluteCellIndentTQR(row, column);
    // Centres the box in the row. With row height 24, a 16 by 16 box and indent 4, top is 4, and
    // the press counts for x from 4 to 24 and y from 4 to 20.
    const int top = static_cast<int>((DefaultRowHeight() - h) / 2.0);
    if (x >= indent && x <= indent + 4 + w && y >= top && y <= top + h) {
      // Goes through the setter so that CellAction is raised; returning true keeps the press from
      // the CellPressed callback.
      SetCellCheckboxValueAt(row, column, !CellCheckBoxValueBase(row, column));
      return true;
    }
  }
  return Events.CellPressed && Events.CellPressed(row, column, x, y);
}

void SidebarListbox::Event_CellAction(int row, int column) {
  if (Events.CellAction) Events.CellAction(row, column);
}

void SidebarListbox::Event_DoublePressed() {
  if (Events.DoublePressed && Events.DoublePressed()) return;
  Handle_DoubleClick();
}

void SidebarListbox::Handle_DoubleClick() {
  const int selected = SelectedRowIndex();
  if (selected != -1 && AllowExpandableRows() && RowTypeForIndex(selected) == 1)
    SetRowExpandedAt(selected, !RowExpandedAt(selected));
  // Rows or columns may have been removed since the last press, so the remembered cell is checked
  // before use.
  if (RowInBounds(LastCellClickRow) && ColumnInBounds(LastCellClickColumn)) {
    const int type = CellTypeAt(LastCellClickRow, LastCellClickColumn);
    if (type == TypeTextField || type == TypeTextArea)
      EditCell(LastCellClickRow, LastCellClickColumn);
  }
  // Catches up when the selection differs from the one last reported, so SelectionChanged handlers
  // hear of it on a double click too.
  if (mLastListIndex != SelectedRowIndex()) HandleSelectionChanged();
}

bool SidebarListbox::Event_HeaderPressed(int column) {
  return Events.HeaderPressed && Events.HeaderPressed(column);
}

// Wheel and row dragging.

bool SidebarListbox::Event_MouseWheel(int x, int y, int deltaX, int deltaY) {
  if (Events.MouseWheel && Events.MouseWheel(x, y, deltaX, deltaY)) return true;
  // The furthest position is one row beyond a full last page: 100 rows with 20 visible stop at 81,
  // so position 75 plus 10 becomes 81, not 85.
  const double vertical = std::min<double>(ScrollPosition() + static_cast<double>(deltaY),
                                           RowCount() - VisibleRowCountTQR() + 1.0);
  // The limit is below 0 when every row fits; the position stays at 0 then.
  SetScrollPosition(std::max(0, static_cast<int>(vertical)));
  // Sideways, one wheel step moves by a row height, up to the point where the last column meets
  // the right edge. If the columns are narrower than the list, that limit is negative and the
  // position becomes 0.
  const double horizontal =
      std::min<double>(ScrollPositionX() + static_cast<double>(DefaultRowHeight()) * deltaX,
                       static_cast<double>(GetTotalColumnWidths()) - Width());
  SetScrollPositionX(std::max(0, static_cast<int>(horizontal)));
  UpdateScrollbar();
  return true;
}

bool SidebarListbox::Event_DragRow(SidebarListboxDragItem& item, int row) {
  if (Events.DragRow && Events.DragRow(item, row)) return true;
  if (CurrentlyResizingColumn || !AllowRowDragging()) return false;
  QStringList lines;
  // Takes the source of the cell texts as a parameter, so the heading line and the row lines share
  // the same tab-separated layout.
  auto rowLine = [&](auto text) {
    QStringList cells;
    for (int column = 0; column < ColumnCount(); ++column) cells.append(text(column));
    return cells.join('\t');
  };
  // The headings go along only when the number of selected rows equals the row count, meaning the
  // whole list is dragged.
  if (SelectedRowCount() == RowCount() && HasHeader())
    lines.append(rowLine([&](int column) { return HeaderAt(column); }));
  for (int r = 0; r < RowCount(); ++r) {
    if (RowSelectedAt(r)) lines.append(rowLine([&](int column) { return CellTextAt(r, column); }));
  }
  item.Text = lines.join('\n');
  return true;
}

bool SidebarListbox::Event_DragReorderRows(int newPosition, int parentRow) {
  const int selected = SelectedRowIndex();
  const int step = newPosition < selected ? -1 : 1;
  if (newPosition != selected) {
    // Walks from the selected row to the target, both included, and refuses the move if it meets a
    // header. From 5 to 2 it checks 5, 4, 3 and 2. The step points towards the target, so the
    // break is reached. Returning true after the beep keeps the callback from reordering.
    for (int row = selected;; row += step) {
      if (RowIsHeader(row)) {
        Beep();
        return true;
      }
      if (row == newPosition) break;
    }
  }
  return Events.DragReorderRows && Events.DragReorderRows(newPosition, parentRow);
}

// Columns, header and sorting.

void SidebarListbox::AdjustColumnWidths(bool fitAll) {
  // The font the cells are drawn in: the system font is the application's.
  QFont font = ListGraphics::QtFont({mCellTextFont, static_cast<double>(mCellFontSize)});
  // One font for the whole run: its bold setting carries from cell to cell.
  auto textWidth = [&](const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); };
  const int rows = RowCount();
  const int columns = ColumnCount();
  int total = 0;
  bool changed = false;
  for (int i = 0; i < columns; ++i) {
    const int w0 = ColumnWidthActual(i);
    // Starting from 0 lets a column shrink to its contents; starting from the present width lets
    // it only grow.
    int nw = fitAll ? 0 : w0;
    nw = std::max(nw, static_cast<int>(textWidth(HeaderAt(i)) + 12 + 4));
    for (int j = 0; j < rows; ++j) {
      int width = 0;
      // A width from the callback replaces the measurement of that cell, but it still competes
      // with the widest one so far.
      if (Events.GetCustomCellWidth && Events.GetCustomCellWidth(j, i, width)) {
        nw = std::max(nw, width);
        continue;
      }
      font.setBold(CellBoldAt(j, i));
      nw = std::max(nw, static_cast<int>(textWidth(CellTextAt(j, i)) +
                                         AbsoluteCellTextIndentTQR(j, i) + 4 + 4));
    }
    // With no rows there is nothing to fit. The present width stays, except that fitAll may widen
    // the column for its heading.
    if (rows == 0) nw = fitAll ? std::max(w0, nw) : w0;
    if (i == 0 && AllowExpandableRows()) nw += 13;
    const int minimum = ColumnMinWidthActual(i);
    // A minimum of -1 means that none is set.
    if (minimum != -1 && nw < minimum) nw = minimum;
    if (nw != w0) {
      SetColumnWidthActual(i, nw);
      changed = true;
    }
    total += nw;
  }
  // The width text is rewritten only if a width changed and the columns no longer fit into a list
  // that can scroll sideways.
  if (HasHorizontalScrollbar() && changed && Width() < total) {
    QStringList widths;
    for (int i = 0; i < columns; ++i) widths.append(QString::number(ColumnWidthActual(i)));
    const QString text = widths.join(',');
    // The same text again would not lay the columns out anew.
    if (ColumnWidths() == text) SetColumnWidths(text + ',');
    SetColumnWidths(text);
  }
}

QString SidebarListbox::GetActualColumnWidths(int minimum) const {
  // Builds the comma-separated width text with a lower bound: widths 30 and 80 with minimum 50
  // give "50,80".
  QStringList widths;
  for (int column = 0; column < ColumnCount(); ++column)
    widths.append(QString::number(std::max(ColumnWidthActual(column), minimum)));
  return widths.join(',');
}

void SidebarListbox::SetColumnCount(int count) {
  if (count < 1) throw OutOfBoundsException();
  // Sorting is switched off when its column, or the pressed heading, is about to disappear. Going
  // from 5 columns to 3 with sort column 3 compares 2 < 3 and resets. This precedes the base call,
  // so no index points past the new last column.
  if (count < ColumnCount() && (count - 1 < PressedHeaderBase() || count - 1 < SortColumnBase())) {
    SetHeadingIndex(-1);
    SetSortingColumn(-1);
  }
  SetColumnCountBase(count);
}

void SidebarListbox::SetSortingColumn(int column) {
  if (column == SortColumnBase()) return;
  // A column beyond the last means no sorting. The call with -1 cannot reach this branch again, so
  // the recursion is one level deep.
  if (column > ColumnCount() - 1) {
    SetSortingColumn(-1);
    return;
  }
  SetPressedHeaderBase(column);
  SetSortColumnBase(column);
}

void SidebarListbox::SetHeadingIndex(int column) {
  SetPressedHeaderBase(column);
  SetSortColumnBase(column);
}

void SidebarListbox::PressHeader(int column) {
  // Pressing the heading that is already the sort column does nothing, so this cannot be used to
  // repeat a sort.
  if (column == SortColumnBase()) return;
  SetPressedHeaderBase(column);
  SetSortColumnBase(column);
  PressHeaderBase(column);
}

bool SidebarListbox::Event_RowComparison(int row1, int row2, int column, int& result) {
  // A return of true means that result holds the order: negative, 0 or positive for row1 before,
  // equal to or after row2. False leaves the decision to the caller.
  if (Events.RowComparison && Events.RowComparison(row1, row2, column, result)) return true;
  if (column == -1) return false;
  if (CompareRowsCellTag) {
    const QVariant t1 = CellTagAt(row1, column);
    const QVariant t2 = CellTagAt(row2, column);
    const bool empty1 = !t1.isValid();
    const bool empty2 = !t2.isValid();
    if (empty1 && empty2) return false;
    // Dates come before everything else, including missing tags. This test has to precede the one
    // for missing tags, which would place those first.
    if (IsDateTime(t1) || IsDateTime(t2)) {
      if (!IsDateTime(t1))
        result = 1;
      else if (!IsDateTime(t2))
        result = -1;
      else {
        const QDateTime d1 = t1.toDateTime();
        const QDateTime d2 = t2.toDateTime();
        result = d1 > d2 ? 1 : (d1 < d2 ? -1 : 0);
      }
      return true;
    }
    // False sorts before true. The other tag is converted to a bool, and a missing one converts to
    // false.
    if (t1.typeId() == QMetaType::Bool || t2.typeId() == QMetaType::Bool) {
      const bool b1 = t1.toBool();
      const bool b2 = t2.toBool();
      result = b1 == b2 ? 0 : (b1 ? 1 : -1);
      return true;
    }
    // Against numbers and texts, a missing tag sorts first.
    if (empty1 || empty2) {
      result = empty1 ? -1 : 1;
      return true;
    }
    double n1 = 0;
    double n2 = 0;
    // One numeric tag is enough: the other converts as a text does, "abc" to 0.
    const bool numeric1 = IsNumericVariant(t1, &n1);
    const bool numeric2 = IsNumericVariant(t2, &n2);
    if (numeric1 || numeric2) {
      // A text beside a number counts with the number it begins with: 5 against "12 kg" compares 5
      // with 12 and gives -1.
      if (!numeric1) ScanNumber(t1.toString(), &n1);
      if (!numeric2) ScanNumber(t2.toString(), &n2);
      result = n1 > n2 ? 1 : (n2 > n1 ? -1 : 0);
      return true;
    }
    result = QString::compare(t1.toString(), t2.toString(), Qt::CaseInsensitive);
    return true;
  }
  double n1 = 0;
  double n2 = 0;
  NumberText k1;
  NumberText k2;
  // During a sort the numbers come from the cache that SortStarting filled. Its entries belong to
  // row numbers, so they hold only while rows and texts stay where they were then. Without a
  // cache, both texts are scanned here.
  if (!mSortTextKind.empty()) {
    k1 = static_cast<NumberText>(mSortTextKind[row1]);
    k2 = static_cast<NumberText>(mSortTextKind[row2]);
    n1 = mSortTextNumber[row1];
    n2 = mSortTextNumber[row2];
  } else {
    k1 = ScanNumber(CellTextRef(row1, column), &n1);
    k2 = ScanNumber(CellTextRef(row2, column), &n2);
  }
  // One wholly numeric text is enough for a numeric comparison: "10" against "9 items" gives 1,
  // whereas comparing texts would put "10" first. If neither is wholly numeric, the caller
  // decides.
  if (k1 == NumberText::Whole || k2 == NumberText::Whole) {
    result = n1 > n2 ? 1 : (n2 > n1 ? -1 : 0);
    return true;
  }
  return false;
}

void SidebarListbox::SortStarting(int column) {
  // Comparisons by cell tag do not read the cache, so it stays empty for them.
  if (CompareRowsCellTag) return;
  const int rows = RowCount();
  mSortTextKind.resize(rows);
  mSortTextNumber.resize(rows);
  // Scans each text once, while a sort would otherwise scan the same text again in many
  // comparisons.
  for (int row = 0; row < rows; ++row) {
    mSortTextKind[row] =
        static_cast<signed char>(ScanNumber(CellTextRef(row, column), &mSortTextNumber[row]));
  }
}

void SidebarListbox::SortFinished() {
  // An empty cache sends later comparisons back to the live texts; leftover entries would answer
  // with outdated numbers.
  mSortTextKind.clear();
  mSortTextNumber.clear();
}

// Cell geometry.

int SidebarListbox::AbsoluteCellIndentTQR(int row, int column) {
  if (!RowInBounds(row) || !ColumnInBounds(column)) return 0;
  // The first column of a list with expandable rows starts at 20 instead of 4. A checkbox cell
  // there at level 2 in background style 2 gets 20 + 20 + 24 + 12 = 76, provided the row is no
  // header and SkipDefaultIndent is off.
  int x = AllowExpandableRows() && column == 0 ? 20 : 4;
  if (CellTypeAt(row, column) == TypeCheckBox) x += 20;
  if (column == 0) {
    x += 12 * std::max(0, RowLevelTQR(row));
    if (mBackgroundStyle == 2 && !RowIsHeader(row) && !SkipDefaultIndent) x += 12;
  }
  return x;
}

int SidebarListbox::AbsoluteCellExtrasWidthTQR(int row, int column) {
  if (!RowInBounds(row) || !ColumnInBounds(column)) return 0;
  int w = 0;
  // The row picture belongs to the first column alone, and it takes its own width plus a gap of 4.
  // A checkbox adds its width and gap in whichever column has one.
  if (column == 0) {
    if (auto picture = RowPictureRetina(row)) w += static_cast<int>(picture->WidthTQR()) + 4;
  }
  if (CellHasCheckboxTQR(row, column))
    w += static_cast<int>(GetCheckboxImage(false)->WidthTQR()) + 4;
  return w;
}

int SidebarListbox::AbsoluteCellTextIndentTQR(int row, int column) {
  if (!RowInBounds(row) || !ColumnInBounds(column)) return 0;
  // Right-aligned text is placed from the other edge, so indent, picture and checkbox do not
  // count.
  if (ColumnAlignment(column) == AlignRight) return 4;
  int t = AbsoluteCellIndentTQR(row, column) + AbsoluteCellExtrasWidthTQR(row, column);
  // In style 9 the text of a selected row moves inwards at the left end: row height 24 adds 4 + 6
  // = 10. The width therefore depends on the selection.
  if (mBackgroundStyle == 9 && RowSelectedAt(row) && column == 0)
    t = static_cast<int>(t + 4 + DefaultRowHeight() / 4.0);
  return t;
}

int SidebarListbox::AbsoluteCellTextRightIndentTQR(int row, int column) {
  if (!RowInBounds(row) || !ColumnInBounds(column)) return 0;
  if (ColumnAlignment(column) == AlignRight) return 4;
  // The counterpart at the right end of a selected row, applied to the last column.
  if (mBackgroundStyle == 9 && RowSelectedAt(row) && column == ColumnCount() - 1)
    return static_cast<int>(4 + DefaultRowHeight() / 4.0);
  return 0;
}

int SidebarListbox::VisibleRowCountTQR() const {
  // A list without a row height shows no rows.
  if (DefaultRowHeight() <= 0) return 0;
  // Counts rows that fit completely: height 250 with row height 24 gives 10.
  return static_cast<int>(std::floor(static_cast<double>(Height()) / DefaultRowHeight()));
}

void SidebarListbox::SetFontSize(double size) {
  // The control's font size and the cell font size are separate, so both are set. The cells get a
  // whole number, 12.5 becoming 12, and that setter also redraws them.
  SetFontSizeBase(static_cast<float>(size));
  SetCellFontSize(static_cast<int>(size));
}
