#pragma once
// The widget of a list box: paints its model plainly and turns Qt's mouse,
// key, wheel and focus events into the model's events. A failure in any of
// them (a window's handler that throws) is logged here and goes no further,
// since nothing may be thrown out of a Qt event handler.

#include <QAbstractScrollArea>
#include <functional>

#include "ui/controls/ListBoxModel.h"

class SidebarListbox;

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
  void Guard(const std::function<void()>& action);

 private:
  void RepaintRequested(int row, int column) override;
  void LayoutChanged() override;

  ListBoxModel& mModel;
  bool mSyncingBars = false;
};

// The view of the program's list, wired to the list's keyboard state, cursor
// and beep.
class SidebarListboxView : public ListBoxView {
 public:
  explicit SidebarListboxView(SidebarListbox& list, QWidget* parent = nullptr);

 protected:
  // The list opens when it is first shown.
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  SidebarListbox& mList;
  bool mOpened = false;
};
