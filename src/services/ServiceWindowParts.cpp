/*
 * Builds the common pieces of the service windows and gives them to Qt's parent ownership. Both
 * page makers go through Fill, which puts a single widget edge to edge in the window's layout, so
 * a window takes one page only.
 */
#include "services/ServiceWindowParts.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/TextCompare.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/ScrollingPage.h"

namespace ServiceWindowParts {

namespace {
template <typename Page>
Page* Fill(QWidget* window, Page* page) {
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(page);
  return page;
}
}  // namespace

QWidget* AddPage(QWidget* window) { return Fill(window, new QWidget(window)); }

LockedPage* AddLockedPage(QWidget* window, QSize design, bool scrolls) {
  if (!scrolls) return Fill(window, new LockedPage(design, window));
  auto* page = new LockedPage(design);
  // Fitted to its text before the window shows, at the size it is designed for.
  page->resize(design);
  // The window's layout holds the scrolling wrapper, while the caller gets the inner page, since
  // that is where the controls belong.
  Fill(window, new ScrollingPage(page, window));
  return page;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// Uses the window's present size, so it has to be sized first. On an available area of 1920 by
// 1040 at 0,0 an 800 by 600 window moves to 560,220. Without a screen the window stays where it
// is.
void CentreOnMainScreen(QWidget* window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
}

bool HandleViewerEdit(QTextEdit* viewer, const QString& itemName) {
  // Cut and Paste do go to the viewer, and its read-only state is what makes them harmless; Clear
  // has no action and is only reported as handled.
  const std::pair<const char*, void (QTextEdit::*)()> kEdits[] = {
      {"EditCopy", &QTextEdit::copy}, {"EditSelectAll", &QTextEdit::selectAll},
      {"EditCut", &QTextEdit::cut},   {"EditPaste", &QTextEdit::paste},
      {"EditClear", nullptr},
  };
  for (const auto& [name, action] : kEdits) {
    if (!TextEquals(itemName, QLatin1String(name))) continue;
    if (action) (viewer->*action)();
    return true;
  }
  return false;
}

}  // namespace ServiceWindowParts
