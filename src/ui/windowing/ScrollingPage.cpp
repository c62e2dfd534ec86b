#include "ui/windowing/ScrollingPage.h"

#include <QEvent>
#include <QScrollBar>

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
