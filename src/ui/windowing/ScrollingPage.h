#pragma once
// A window's page that scrolls where the window must be smaller than the
// page needs (a small screen, a tall panel, a large font): the page keeps
// its minimum, so that its controls never lie over one another, and the
// window, as large as the screen's free area lets it be, shows the rest by
// scrolling. Larger than that minimum the page takes all the room it gets.
// The window's placement (WindowTQR::KeepOnScreen) sizes the window, and
// its minimum holds the page whole.

#include <QScrollArea>

class ScrollingPage : public QScrollArea {
  Q_OBJECT

 public:
  // Takes the page, which the window's layout then holds through this.
  explicit ScrollingPage(QWidget* page, QWidget* parent = nullptr);
  QWidget* Page() const { return widget(); }
  // The page's own size: a window opens as large as its page wants.
  QSize sizeHint() const override;
  // Nothing: the window's own minimum, not the page's, limits it.
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  // A page that changed its size limits changes this one's size hint.
  bool event(QEvent* event) override;
};
