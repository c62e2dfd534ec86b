#pragma once
// The program's multi-column list: a record per row and per cell kept in the
// list box's own tags (so they move with their rows), header rows, check
// boxes, type-to-select, column resizing from inside the rows, its own row
// comparison, and events for the window that holds it.
//
// An event is raised only when the window has set its handler; a missing
// handler answers false. Errors of the list box (indices outside the list)
// and of handlers pass to the caller; the view catches them at Qt's door.

#include <QColor>
#include <QVariant>
#include <functional>
#include <memory>

class QMenu;
class ListGraphics;

#include "app/PictureTQR.h"
#include "ui/controls/ListBoxModel.h"

struct SidebarListboxData {
  SidebarListboxData() = default;
  SidebarListboxData(PictureTQRRef picture, int rowType, QVariant rowTag)
      : RowPicture(std::move(picture)), RowType(rowType), RowTag(std::move(rowTag)) {}

  PictureTQRRef RowPicture;
  int RowType = 0;  // 0 plain, 1 expandable
  QVariant RowTag;
  int RowLevel = 0;
  bool RowShowCount = false;
  QVariant RowCountBoxValue;
  QColor RowTextColor = QColor(0, 0, 0);
  bool UseAltRowTextColor = false;
};

struct SidebarListboxCellData {
  QVariant Tag;
  QVariant Data;
  bool HasCheckbox = false;
};

// A row to add with its cell texts, its tag and the style of its shown cells.
struct SidebarListboxRow {
  QStringList texts;
  QVariant tag;
  bool bold = false;
  int alignment = 0;
};

// Text the list puts on a row drag.
struct SidebarListboxDragItem {
  QString Text;
};

// The window's handlers; an empty one is an event the window does not handle.
struct SidebarListboxEvents {
  std::function<bool(const QString& key)> KeyDown;
  std::function<void()> SelectionChanged;
  std::function<void()> Opening;
  std::function<PictureTQRRef(int row)> RowPictureRequested;
  std::function<bool(int newPosition, int parentRow)> DragReorderRows;
  std::function<bool(int x, int y, int xInColumn, int row, int column)> MouseDown;
  std::function<void(int x, int y)> MouseUp;
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int row)> RowCollapsed;
  std::function<bool(SidebarListboxDragItem& item, int row)> DragRow;
  std::function<bool(int row1, int row2, int column, int& result)> RowComparison;
  std::function<bool(int row, int column, int& width)> GetCustomCellWidth;
  std::function<void(int x, int y)> MouseMove;
  std::function<bool(int column)> HeaderPressed;
  std::function<void(int row)> RowExpanded;
  std::function<void(const QString& key)> KeyUp;
  std::function<void(int row, int column)> CellAction;
  std::function<void()> UpdateScrollbar;
  std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;
  std::function<bool()> DoublePressed;
  std::function<bool(int row, int column, int x, int y)> CellPressed;
  std::function<void()> MouseExit;
  std::function<void()> FocusLost;
  std::function<void()> FocusReceived;
  std::function<bool(QMenu* base, int x, int y)> ConstructContextualMenu;
  // Drawing over a cell's background (the answer is not used), and the
  // owner's own drawing of a cell's text (true: the list draws none).
  std::function<bool(ListGraphics& g, int row, int column)> PaintCellBackground;
  std::function<bool(ListGraphics& g, int row, int column, int x, int y)> PaintCellText;
};

class SidebarListbox : public ListBoxModel {
 public:
  SidebarListbox();

  SidebarListboxEvents Events;
  bool IsEventImplemented(const QString& name) const;

  // The keyboard's state when asked (not the event's); tests replace it.
  std::function<Qt::KeyboardModifiers()> KeyboardState;
  // The system beep of a refused row move.
  std::function<void()> Beep = [] {};
  // Starts in-place editing of a cell; the view sets it.
  std::function<void(int row, int column)> EditCell = [](int, int) {};
  // Switches on the Edit menu's Select All item; the view sets it.
  std::function<void()> EnableEditSelectAll = [] {};
  // The splitter cursor during column resizing: true shows it, false resets.
  std::function<void(bool splitter)> SetSplitterCursor = [](bool) {};
  // What painting asks of the widget that shows the list; the view sets them.
  std::function<bool()> WindowActive = [] { return true; };
  std::function<bool()> ControlEnabled = [] { return true; };
  std::function<bool()> EnclosingControlsEnabled = [] { return true; };
  std::function<double()> ScaleFactor = [] { return 1.0; };

  // Settings.
  bool SearchOnKeydown = false;
  int DefaultSearchColumn = 0;
  int CustomRowPictureColumn = 0;
  bool SkipDefaultIndent = false;
  bool CompareRowsCellTag = false;
  bool InvertRowPicturesInDarkMode = false;

  int BackgroundStyle() const { return mBackgroundStyle; }
  void SetBackgroundStyle(int value);
  bool HasRightBorder() const { return mHasRightBorder; }
  void SetHasRightBorder(bool value);
  bool AllowResizableColumnsFromRows() const { return mAllowResizableColumnsFromRows; }
  void SetAllowResizableColumnsFromRows(bool value) { mAllowResizableColumnsFromRows = value; }
  bool ShowGridLines() const { return mShowGridLines; }
  void SetShowGridLines(bool value);
  int CellFontSize() const { return mCellFontSize; }
  void SetCellFontSize(int value);
  QString CellTextFont() const { return mCellTextFont; }
  void SetCellTextFont(const QString& value);
  bool RoundedRowCorners() const { return mRoundedRowCorners; }
  void SetRoundedRowCorners(bool value);
  int SelectedRowIndex() const { return SelectedRowIndexBase(); }
  // Rows outside the list and header rows are ignored; -1 clears.
  void SetSelectedRowIndex(int row);

  bool mAllowResizableColumnsFromRows = false;
  int mCellFontSize = 0;

  // The text style's shadow, read by the text painter, and the small-text
  // settings of the messages style, for the owner's own drawing.
  bool TextShadowEnabled = false;
  QColor TextShadowColor = QColor(0, 0, 0);
  QString SmallTextFontFont;
  double SmallTextFontSize = 0;
  QColor SmallTextColor = QColor(0, 0, 0);
  QColor SmallTextShadowColor = QColor(0, 0, 0);
  bool SmallTextShadowEnabled = false;

  // State the list writes.
  bool HasFocus = false;
  bool MouseWithinBounds = false;
  int LastClickedRow = -1;
  int LastClickedColumn = -1;

  // Opening and the refresh that ends every change of the rows.
  virtual void Event_Opening();
  virtual void UpdateScrollbar();

  // Records; a row or cell without one gets an empty record on first access.
  std::shared_ptr<SidebarListboxData> PrivateRowData(int row);
  void SetPrivateRowData(int row, std::shared_ptr<SidebarListboxData> data);
  std::shared_ptr<SidebarListboxCellData> PrivateCellData(int row, int column);
  void SetPrivateCellData(int row, int column, std::shared_ptr<SidebarListboxCellData> data);

  // Adding and removing rows; each ends with UpdateScrollbar.
  void AddRow(const QStringList& texts);
  void AddRowAt(int row, const QString& text, int indent);
  void AddExpandableRow(const QString& text);
  void AddRowSmartTQR(const QString& text, bool header, const QVariant& rowTag,
                      PictureTQRRef picture, int indent);
  void InsertRowSmartTQR(int row, const QString& text, bool header, const QVariant& rowTag,
                         PictureTQRRef picture, int indent);
  void AddExpandableRowSmartTQR(const QString& text, bool header, const QVariant& rowTag,
                                PictureTQRRef picture, int indent);
  void AddExpandableRowAt(int row, const QString& text, bool header, const QVariant& rowTag,
                          PictureTQRRef picture, int indent);
  void AddRowWithColumnsTQR(const QStringList& texts);
  // Each row as AddRowWithColumnsTQR, then its tag, and its shown cells'
  // boldness and alignment set, all as one change: hundreds of rows lay the
  // view out and redraw it once instead of once a cell.
  void AddRowsWithColumnsTQR(const QList<SidebarListboxRow>& rows);
  void AddRowWithCellTagsTQR(const QString& text, const QVariantList& cellTags);
  void AddRowWithRowTagAndCellTagsTQR(const QString& text, const QVariant& rowTag,
                                      const QVariantList& cellTags);
  void RemoveAllRows();
  void RemoveAt(int row);

  // Row and cell attributes.
  QVariant RowTagAt(int row);
  void SetRowTagAt(int row, const QVariant& tag);
  int RowTypeForIndex(int row);
  int RowLevelTQR(int row);
  void SetRowLevelTQR(int row, int level);
  bool RowShowCount(int row);
  void SetRowShowCount(int row, bool show);
  QVariant RowCountBoxValue(int row);
  void SetRowCountBoxValue(int row, const QVariant& value);
  bool RowIsHeader(int row) const;
  void SetRowIsHeader(int row, bool header);
  PictureTQRRef RowPictureRetina(int row);
  void SetRowPictureRetina(int row, PictureTQRRef picture);
  QColor RowTextColor(int row);
  void SetRowTextColor(int row, const QColor& color);
  bool UseAltRowTextColor(int row);
  void SetUseAltRowTextColor(int row, bool use);
  QVariant CellTagAt(int row, int column);
  void SetCellTagAt(int row, int column, const QVariant& tag);
  QVariant CellDataAt(int row, int column);
  void SetCellDataAt(int row, int column, const QVariant& value);
  bool CellHasCheckboxTQR(int row, int column);
  void SetCellHasCheckBoxTQR(int row, int column, bool hasCheckbox);
  void SetCellCheckboxValueAt(int row, int column, bool value);
  bool RowInBounds(int row) const;
  bool ColumnInBounds(int column) const;
  bool CellInBounds(int row, int column) const;
  int LastListIndex() const { return mLastListIndex; }

  // Selection.
  int SelEndIndex() const;
  void SelectionChangedPause() { mSuspendChangedEvents = true; }
  void SelectionChangedResume() { mSuspendChangedEvents = false; }
  void SelectionChangedExecute();
  void SetListboxSelection(const QVariant& primaryTag, const QVariant& secondaryTag,
                           int fallbackRow);
  bool EditSelectAll_Action();
  void SetHighlightRow(int row);
  int GetHighlightRow() const { return mDragHighlightRow; }

  // Mouse.
  void SetSelectionFromXY(int x, int y);
  int ColumnFromXY(int x, int y, bool useBaseListBox) const;

  // Columns, header and sorting.
  // Widens (or with fitAll fits) every column to its header and cell texts.
  void AdjustColumnWidths(bool fitAll);
  QString GetActualColumnWidths(int minimum) const;
  int GetTotalColumnWidths() const { return TotalColumnWidths(); }
  void SetColumnCount(int count);
  void SetSortingColumn(int column);
  void SetHeadingIndex(int column);
  void PressHeader(int column);

  // Cell geometry.
  int AbsoluteCellIndentTQR(int row, int column);
  int AbsoluteCellExtrasWidthTQR(int row, int column);
  int AbsoluteCellTextIndentTQR(int row, int column);
  int AbsoluteCellTextRightIndentTQR(int row, int column);
  int VisibleRowCountTQR() const;
  void SetFontSize(double size);
  // The check-box picture of the current style; the zone of a cell's check
  // box is measured from it.
  PictureTQRRef GetCheckboxImage(bool checked) const;

  // Painting. The list paints every cell itself from the background event,
  // the empty rows below the last included; the text event draws nothing.
  bool Event_CellBackgroundPaint(ListGraphics& g, int row, int column);
  bool Event_CellTextPaint(ListGraphics&, int, int, int, int) { return true; }
  virtual void SetProperListTextStyle(ListGraphics& g, int row, int column);
  void PaintCellText(ListGraphics& g, int row, int column, bool suppressEvent);
  void PaintBackground_Striped(ListGraphics& g, int row, int column, bool allRowsAsHeader);
  void PaintBackground_Default(ListGraphics& g, int row, int column);
  void PaintBackground_SourcesList(ListGraphics& g, int row, int column);
  void PaintBackground_MessagesApp(ListGraphics& g, int row, int column);
  void PaintBackground_Minimal(ListGraphics& g, int row, int column);
  void PaintBackground_SourcesListLegacy(ListGraphics& g, int row, int column);
  void PaintBackground_Dark(ListGraphics& g, int row, int column);
  void PaintBackground_Zizuzoza(ListGraphics& g, int row, int column, bool rounded);
  void PaintBackground_MinimalRounded(ListGraphics& g, int row, int column);
  // A vertical gradient over the whole surface with the line colour on top.
  void PaintGradient(ListGraphics& g, const QColor& line, const QColor& top, const QColor& bottom);

  // Handlers of the list box's events.
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseMove(int x, int y) override;
  void Event_MouseEnter() override { MouseWithinBounds = true; }
  void Event_MouseExit() override;
  bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;
  bool Event_KeyDown(const QString& key, Qt::KeyboardModifiers eventModifiers = {}) override;
  void Event_KeyUp(const QString& key) override;
  void Event_FocusReceived() override;
  void Event_FocusLost() override;
  bool Event_CellPressed(int row, int column, int x, int y) override;
  void Event_CellAction(int row, int column) override;
  void Event_DoublePressed() override;
  bool Event_HeaderPressed(int column) override;
  void Event_SelectionChanged() override { HandleSelectionChanged(); }
  void Event_RowExpanded(int row) override;
  void Event_RowCollapsed(int row) override;
  bool Event_RowComparison(int row1, int row2, int column, int& result) override;
  bool Event_ConstructContextualMenu(QMenu* base, int x, int y);
  // The menu bar is opening: Select All is offered for a list that can use it.
  void Event_MenuBarSelected();
  bool Event_DragRow(SidebarListboxDragItem& item, int row);
  bool Event_DragReorderRows(int newPosition, int parentRow);

  // Text tags and values compare as numbers only when both read as numbers.
  static bool TagsEqual(const QVariant& a, const QVariant& b);

 protected:
  void SortStarting(int column) override;
  void SortFinished() override;

  void HandleSelectionChanged();
  bool HandleKeyDownSearch(const QString& key, Qt::KeyboardModifiers eventModifiers);
  void Handle_DoubleClick();
  double Ticks() const;
  Qt::KeyboardModifiers Modifiers() const;
  // States the painters read afresh for every cell.
  bool ListActive() const;
  bool ListFocused() const;
  bool SelectedInList(int row) const;
  QColor FocusHighlightColor() const;
  void PaintCountBadge(ListGraphics& g, int row, bool highlighted, int x, int& right);
  void DrawColumnEdgeGrid(ListGraphics& g, int column, const QColor& light, const QColor& dark);
  void PaintSelectionBlock(ListGraphics& g, int row);

  int mBackgroundStyle = 0;
  bool mHasRightBorder = false;
  bool mShowGridLines = false;
  QString mCellTextFont;
  bool mRoundedRowCorners = false;
  int mDragHighlightRow = -1;
  int mLastListIndex = -1;
  QString LastKeyPressed;
  double LastKeyPressedAt = 0;
  int LastCellClickRow = 0;
  int LastCellClickColumn = 0;
  QColor OddRowColor;
  QColor EvenRowColor;
  bool CurrentlyResizingColumn = false;
  int ColumnDownNum = 0;
  int ColumnDownLocalStart = 0;
  int ColumnDownDistToEnd = 0;
  bool mSuspendChangedEvents = false;
  // Each row's compared text read as a number, once per sort.
  std::vector<signed char> mSortTextKind;
  std::vector<double> mSortTextNumber;

 private:
  void FinishAdd(int row, int rowType, bool header, const QVariant& rowTag, PictureTQRRef picture,
                 int indent);
};
