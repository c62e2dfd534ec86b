/*
 * Keeps two things in step: the combo box's rows, and a list of row views, indexed by row number,
 * that draw the rows with a description. A row view becomes its row's delegate when the row is
 * added, and is taken off when the rows are cleared or the control ends. A new selection, and the
 * menu's opening, closing or highlighting, ask those views to redraw.
 */
#include "ui/controls/PopupMenuTQR.h"

#include <QAbstractItemView>
#include <QStandardItemModel>
#include <cmath>

#include "base/Scheduler.h"
#include "base/TextCompare.h"

namespace {

constexpr int kIconPoints = 18;
constexpr double kMinimumRowWidth = 320;

bool IsNumeric(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    // A text is numeric when all of it, once trimmed, reads as a number: "12" does, "12a" and an
    // empty text do not.
    case QMetaType::QString: {
      bool ok = false;
      value.toString().trimmed().toDouble(&ok);
      return ok;
    }
    default:
      return false;
  }
}

// Texts compare without letter case; other values by Qt's comparison.
bool SameVariant(const QVariant& a, const QVariant& b) {
  if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
    return TextEquals(a.toString(), b.toString());
  return a == b;
}

// An image fitted into 18 x 18 points at the given pixel density.
QPixmap IconPixmap(const QImage& image, int density) {
  if (image.isNull()) return {};
  // Proportions are not kept: a 40 x 20 image at density 2 becomes 36 x 36 pixels, shown as 18
  // points.
  QPixmap pixmap =
      QPixmap::fromImage(image.scaled(kIconPoints * density, kIconPoints * density,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(density);
  return pixmap;
}

// Clears the commit guard on every way out.
struct BusyGuard {
  bool& busy;
  ~BusyGuard() { busy = false; }
};

}  // namespace

PopupMenuTQR::PopupMenuTQR(QWidget* parent) : QComboBox(parent) {
  setIconSize(QSize(kIconPoints, kIconPoints));
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    TQR_RefreshCustomMenuViews();
    if (onSelectionChanged) onSelectionChanged(index);
  });
}

PopupMenuTQR::~PopupMenuTQR() {
  // The hook must not report to a half-destroyed control.
  mTQRMenuHook.reset();
  TQR_ClearCustomMenuViews();
}

double PopupMenuTQR::WindowScaleFactor() const {
  const QWidget* holder = window();
  if (!holder || !holder->windowHandle()) return 0;
  return holder->devicePixelRatioF();
}

void PopupMenuTQR::AddRow(const QString& text) { addItem(text); }

void PopupMenuTQR::AddRowWithTagTQR(const QString& text, const QVariant& tag,
                                    const PictureTQRRef& icon, const QString& description) {
  const QString trimmed = description.trimmed();
  AddRow(text);
  const int row = count() - 1;
  setItemData(row, tag, TagRole);
  QAbstractItemView* menu = view();
  if (!menu) return;
  TQR_AttachMenuHook();

  QPixmap image;
  if (icon) {
    // From a factor of 1.5 the 2x picture is used at 36 x 36 pixels, otherwise the 1x one at 18 x
    // 18. A control without a window reports 0 and so gets the 1x picture.
    const bool dense = WindowScaleFactor() >= 1.5 && icon->Pic2x;
    const PictureRef& picture = dense ? icon->Pic2x : icon->Pic;
    if (picture) image = IconPixmap(*picture, dense ? 2 : 1);
  }
  setItemIcon(row, image.isNull() ? QIcon() : QIcon(image));

  while (mTQRViews.size() <= row) mTQRViews.append(nullptr);
  DetachRowView(row);
  if (trimmed.isEmpty()) {
    setItemData(row, QString(), Qt::ToolTipRole);
    setItemData(row, QVariant(), DescriptionRole);
    return;
  }
  setItemData(row, trimmed, Qt::ToolTipRole);
  setItemData(row, trimmed, DescriptionRole);
  auto* rowView = new TQRPopupMenuItemView(text, trimmed, image, this, row,
                                           std::max(double(width()), kMinimumRowWidth), this);
  rowView->OwnerPopup = this;
  menu->setItemDelegateForRow(row, rowView);
  mTQRViews[row] = rowView;
}

// The menu does not own its row delegates, so the view is unset there first and then deleted here.
// The slot stays, as a null, to keep the later indexes equal to their row numbers.
void PopupMenuTQR::DetachRowView(int row) {
  if (row < 0 || row >= mTQRViews.size()) return;
  if (view() && mTQRViews[row]) view()->setItemDelegateForRow(row, nullptr);
  delete mTQRViews[row].data();
  mTQRViews[row] = nullptr;
}

void PopupMenuTQR::SetPopupSelectionTQR(const QVariant& value, bool byTag, const QVariant& fallback,
                                        bool fallbackIsValue) {
  // The first pass skips rows without a tag and compares as numbers when either side is numeric,
  // so tag 5 matches the text "5". The fallback pass admits untagged rows and compares as numbers
  // only when both sides are numeric.
  const auto find = [&](const QVariant& sought, bool fallbackPass) {
    for (int row = 0; row < count(); ++row) {
      if (!byTag) {
        if (TextEquals(itemText(row), sought.toString())) return row;
        continue;
      }
      const QVariant tag = itemData(row, TagRole);
      if (!fallbackPass && tag.isNull()) continue;
      const bool numeric =
          fallbackPass ? IsNumeric(tag) && IsNumeric(sought) : IsNumeric(tag) || IsNumeric(sought);
      if (numeric ? tag.toDouble() == sought.toDouble() : SameVariant(tag, sought)) return row;
    }
    return -1;
  };
  const int found = find(value, false);
  if (found >= 0) {
    setCurrentIndex(found);
  } else if (fallbackIsValue) {
    setCurrentIndex(find(fallback, true));
  } else {
    // A fallback that is no number reads as 0, the first row; -2 becomes the combo box's own -1
    // for no selection.
    const int index = fallback.toInt();
    setCurrentIndex(index == -2 ? -1 : index);
  }
}

void PopupMenuTQR::PopMenuIconTQR(int row, const QImage& image) {
  if (row < 0 || row >= count()) return;
  const QPixmap pixmap = IconPixmap(image, 1);
  setItemIcon(row, pixmap.isNull() ? QIcon() : QIcon(pixmap));
}

void PopupMenuTQR::RemoveAllRows() {
  // Clearing a box with a selected row reports index -1, so onSelectionChanged runs while the row
  // views still exist.
  clear();
  TQR_ClearCustomMenuViews();
}

void PopupMenuTQR::TQR_RefreshCustomMenuViews() {
  for (const QPointer<TQRPopupMenuItemView>& rowView : mTQRViews)
    if (rowView) rowView->SetNeedsDisplay();
}

// A row view left on its row would draw the texts of a removed row over
// whatever row comes next at that place, so the views go with their rows.
void PopupMenuTQR::TQR_ClearCustomMenuViews() {
  for (int row = 0; row < mTQRViews.size(); ++row) DetachRowView(row);
  mTQRViews.clear();
}

void PopupMenuTQR::TQR_AttachMenuHook() {
  QAbstractItemView* menu = view();
  if (!menu) return;
  // The hook is rebuilt only when the combo box has been given another list view.
  if (mTQRMenuHook && mTQRMenuHook->MenuHandle() == quintptr(menu)) return;
  mTQRMenuHook = std::make_unique<TQRPopupMenuHook>(menu, this);
}

void PopupMenuTQR::TQR_MenuWillOpen() { TQR_RefreshCustomMenuViews(); }

void PopupMenuTQR::TQR_MenuDidClose() { TQR_RefreshCustomMenuViews(); }

void PopupMenuTQR::TQR_MenuWillHighlight(int itemIndex) {
  if (!view()) return;
  mTQRHighlightedIndex = itemIndex >= 0 && itemIndex < count() ? itemIndex : -1;
  // Ticks are sixtieths of a second: 1000 ms make 60. After a hover at tick 100, a highlight at
  // 101 still counts as the mouse's, one at 102 as the keyboard's.
  const qint64 ticks = Scheduler::CurrentClock().NowMs() * 60 / 1000;
  // A highlight that did not follow a hover came from the keyboard.
  if (ticks - mTQRLastMouseHoverTick > 1) mTQRKeyboardMode = true;
  TQR_MakeViewFirstResponder(mTQRHighlightedIndex);
  TQR_RefreshCustomMenuViews();
}

void PopupMenuTQR::TQR_MakeViewFirstResponder(int row) {
  if (row < 0 || row >= mTQRViews.size() || !mTQRViews[row]) return;
  QAbstractItemView* menu = view();
  // A list that is not open has no window to give the focus in.
  if (!menu || !menu->isVisible()) return;
  menu->setCurrentIndex(model()->index(row, modelColumn()));
  menu->setFocus();
}

// Handlers run by the selection change or by activated may call back in here; the busy flag drops
// such a nested commit.
void PopupMenuTQR::TQR_CommitSelection(int row) {
  if (mTQRCommitBusy) return;
  mTQRCommitBusy = true;
  BusyGuard guard{mTQRCommitBusy};
  if (row < 0 || row >= count()) return;
  setCurrentIndex(row);
  if (view()) {
    // Sent even when the row was already selected, whereas onSelectionChanged hears only of
    // changes.
    emit activated(row);
    hidePopup();
  }
}
