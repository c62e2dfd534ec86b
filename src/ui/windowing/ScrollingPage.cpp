#include "ui/windowing/ScrollingPage.h"

#include <QEvent>
#include <QScrollBar>

#include "ui/windowing/WindowScreens.h"
#include "ui/windowing/WindowTQR.h"

ScrollingPage::ScrollingPage(QWidget* page, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setFocusPolicy(Qt::NoFocus);
  // The page draws in the window's colours, as it would without scrolling.
  viewport()->setAutoFillBackground(false);
  setWidget(page);
  page->setAutoFillBackground(false);
}

QSize ScrollingPage::sizeHint() const {
  const QWidget* page = widget();
  if (!page) return QScrollArea::sizeHint();
  QSize hint = page->sizeHint().expandedTo(page->minimumSize()).boundedTo(page->maximumSize());
  // Held lower than the page, it scrolls up and down: room for that scroll
  // bar beside the page, or the page would scroll sideways by its width.
  if (hint.height() > maximumHeight() && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
    hint.rwidth() += verticalScrollBar()->sizeHint().width();
  return hint;
}

bool ScrollingPage::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::event(event);
}

void ScrollingPage::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  const QWidget* page = widget();
  if (!page || page->minimumHeight() <= height() ||
      verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
    return;
  // Only the up-and-down scroll bar makes the page scroll sideways: the
  // window widens by what it takes, where its screen has the room.
  const int sideways = page->minimumWidth() - viewport()->width();
  if (sideways <= 0 || sideways > verticalScrollBar()->sizeHint().width()) return;
  QWidget* shown = window();
  const int wider = shown->width() + sideways;
  if (const auto* placed = qobject_cast<const WindowTQR*>(shown)) {
    const QRect frame = placed->geometry().marginsAdded(placed->FrameMarginsTQR());
    for (const WindowPlacement::ShownScreen& screen : WindowPlacement::Screens())
      if (screen.geometry.contains(frame.center()) &&
          frame.width() + sideways > screen.available.width())
        return;
  }
  // Once for what the page needs: narrowed again after that, by the
  // placement on a narrow screen or by the user, the window stays so.
  if (page->minimumSize() == mWidenedFor) return;
  mWidenedFor = page->minimumSize();
  if (shown->maximumWidth() < wider) shown->setMaximumWidth(wider);
  shown->resize(wider, shown->height());
}
