#include "ui/windowing/PageFocus.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace Windowing {

void FocusFirstControl(QWidget* page) {
  if (!page) return;
  const QWidget* focused = page->window()->focusWidget();
  if (focused && page->isAncestorOf(focused)) return;
  // A tab panel's pages lie in a stack inside it, beside its tabs.
  const QWidget* stack = page->parentWidget();
  if (const auto* tabs = qobject_cast<const QTabWidget*>(stack ? stack->parentWidget() : nullptr);
      tabs && focused == tabs->tabBar())
    return;
  for (QWidget* next = page->nextInFocusChain(); next && next != page;
       next = next->nextInFocusChain())
    if (page->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(page) &&
        (next->focusPolicy() & Qt::TabFocus)) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
}

void FocusPagesAsShown(QWidget* window) {
  // A tab panel shows its pages through a stack of its own.
  for (QStackedWidget* pages : window->findChildren<QStackedWidget*>())
    QObject::connect(pages, &QStackedWidget::currentChanged, pages,
                     [pages](int index) { FocusFirstControl(pages->widget(index)); });
}

}  // namespace Windowing
