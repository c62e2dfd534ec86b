#pragma once
// Every window of the program, opened as the program opens it, kept in one
// list for the tests that look at each window: what it shows, whether its
// text fits, what it says. A check holds the list to the window and pane
// classes of the sources.

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class QWidget;
class WindowTQR;

namespace ProgramWindows {

struct Window {
  const char* name;
  // Opens the window as the program does (an application that went through
  // its opening, with a display) and returns it, shown.
  std::function<WindowTQR*()> open;
  // Its commands act on the window: it shows the menu bar.
  bool menuBar;
  // Its size follows its content: the user cannot resize or maximise it.
  bool fixedSize;
  // Shown with its texts as the program fills them; a box that would block
  // while shown is shown empty.
  bool filled = true;
};

const QList<Window>& All();

// Shows each page of the window in turn, the way a user reaches it (a
// settings pane through the pane switch, every tab of a tab panel), and
// calls look with the page's name once it shows.
void ForEachPage(WindowTQR* window, const std::function<void(const QString& page)>& look);

// The class names (as C++ spells them) of every window or pane class in the
// sources that no other such class derives from.
QSet<QString> ClassesInSources();
// The class names of the window and of every widget inside it.
QSet<QString> ClassesShownBy(const QWidget* window);

// Whether the control shows when its window shows: the pages of a page
// panel count as shown.
bool ShownWithItsWindow(const QWidget* control);
// Closes every shown window and lets the closed ones go.
void CloseAll();

}  // namespace ProgramWindows
