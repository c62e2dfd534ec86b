#include "ui/windowing/ScrollingPage.h"

#include <QEvent>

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
  return page->sizeHint().expandedTo(page->minimumSize()).boundedTo(page->maximumSize());
}

bool ScrollingPage::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::event(event);
}
