#pragma once
// The two-line row of a rich popup menu: a title, a smaller subtitle, an
// optional 18-point icon before them, a check mark on the popup's selected row
// and the highlight of the menu's highlighted row. Installed as the delegate of
// its own row of the popup's list, it takes the mouse and keys of its row from
// the list: a click chooses the row only when the button went down and came
// up in it, and Return or Enter chooses the highlighted row.

#include <QComboBox>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

class PopupMenuTQR;

class TQRPopupMenuItemView : public QStyledItemDelegate {
 public:
  // `icon` is already 18 x 18 points (or null).
  TQRPopupMenuItemView(const QString& title, const QString& subtitle, const QPixmap& icon,
                       QComboBox* popup, qint64 itemIndex, double minimumWidth,
                       QObject* parent = nullptr);

  QString TitleText;
  QString SubTitleText;
  QPixmap Icon;
  qint64 ItemIndex = 0;
  QPointer<QComboBox> Popup;
  QPointer<PopupMenuTQR> OwnerPopup;

  // The owning control, or null once it is gone or when none was set.
  PopupMenuTQR* Owner() const;
  // The row's size in points.
  QSize FrameSize() const { return mFrame; }
  // Asks the list to draw the row again at its next update.
  void SetNeedsDisplay();

  // Title in the system font, subtitle in the small font.
  static QFont TitleFont();
  static QFont SubtitleFont();
  static int LineHeight(const QFont& font);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The row's events; true when handled (the list does nothing more).
  bool mouseEntered();
  bool mouseExited();
  bool mouseDown();
  bool mouseUp();
  bool keyDown(int key);

 protected:
  // Hands the list's events for this row to the handlers above, ahead of
  // the list's own choosing.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect RowRect() const;
  bool ItemEnabled(int index) const;
  // Selects the row, reports the choice and closes the menu.
  void Choose(int index);

  void DrawRect(QPainter& g, const QSize& size, bool enabled, bool viewHighlighted,
                bool hover) const;

  QSize mFrame;
  bool mHover = false;
  bool mPressed = false;
};
