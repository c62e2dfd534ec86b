#pragma once
// A popup menu whose rows carry a tag, an 18-point icon, a tool tip and, when
// they have a description, a two-line row view of their own. Rows are found
// by tag or by text with a fallback.
//
// The combo box shows row texts literally, so a "&" needs no doubling.

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

#include "app/PictureTQR.h"
#include "ui/controls/TQRPopupMenuHook.h"
#include "ui/controls/TQRPopupMenuItemView.h"

class PopupMenuTQR : public QComboBox {
 public:
  // Model roles of a row beside its text, icon and tool tip.
  static constexpr int TagRole = Qt::UserRole;
  static constexpr int DescriptionRole = Qt::UserRole + 1;

  explicit PopupMenuTQR(QWidget* parent = nullptr);
  ~PopupMenuTQR() override;

  QVariant Tag;

  void AddRow(const QString& text);
  void AddRowWithTagTQR(const QString& text, const QVariant& tag, const PictureTQRRef& icon,
                        const QString& description);
  // Selects the first row whose tag (byTag) or text matches `value`; else the
  // fallback: a second value to seek (fallbackIsValue) or a row index, -2 for
  // none.
  void SetPopupSelectionTQR(const QVariant& value, bool byTag, const QVariant& fallback,
                            bool fallbackIsValue);
  // Sets the row's icon at 18 x 18 points; a null image clears it.
  void PopMenuIconTQR(int row, const QImage& image);
  // Removes every row and its row view.
  void RemoveAllRows();

  void TQR_RefreshCustomMenuViews();
  void TQR_ClearCustomMenuViews();
  void TQR_AttachMenuHook();
  void TQR_MenuWillOpen();
  void TQR_MenuDidClose();
  void TQR_MenuWillHighlight(int itemIndex);
  void TQR_MakeViewFirstResponder(int row);
  void TQR_CommitSelection(int row);

  // The selected row, after each change of selection.
  std::function<void(int)> onSelectionChanged;

  // For tests and subclasses: what the control keeps.
  const QList<QPointer<TQRPopupMenuItemView>>& RowViewsTQR() const { return mTQRViews; }
  TQRPopupMenuHook* MenuHookTQR() const { return mTQRMenuHook.get(); }
  bool KeyboardModeTQR() const { return mTQRKeyboardMode; }
  int HighlightedIndexTQR() const { return mTQRHighlightedIndex; }
  qint64 mTQRLastMouseHoverTick = 0;

 protected:
  // The scale factor of the window that holds the control, 0 without one.
  virtual double WindowScaleFactor() const;

 private:
  void DetachRowView(int row);

  bool mTQRKeyboardMode = false;
  int mTQRHighlightedIndex = -1;
  std::unique_ptr<TQRPopupMenuHook> mTQRMenuHook;
  QList<QPointer<TQRPopupMenuItemView>> mTQRViews;
  bool mTQRCommitBusy = false;
};
