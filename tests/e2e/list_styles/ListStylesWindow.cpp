// A window of the program's list in each of its styles, side by side, for the
// end-to-end script that takes its picture. "--dark" shows it with a dark
// palette.

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/colors/SystemColors.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"

namespace {

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x2D));
  p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
  p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
  p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
  p.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
  p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
  p.setColor(QPalette::Midlight, QColor(0x1A, 0x1A, 0x1A));
  p.setColor(QPalette::Mid, QColor(0x10, 0x10, 0x10));
  p.setColor(QPalette::Highlight, QColor(0x00, 0x58, 0xD0));
  // Comes after the plain Highlight, which sets the active, inactive and disabled groups alike and
  // would overwrite this grey.
  p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x46, 0x46, 0x46));
  return p;
}

// The lists get the same rows, so the pictures differ by style and by the grid lines, which odd
// styles have and even ones lack.
void Fill(SidebarListbox& list, int style) {
  list.SetColumnCount(3);
  list.SetColumnWidths("110,60,*");
  list.SetBackgroundStyle(style);
  list.SetShowGridLines(style % 2 == 1);
  list.AddRowSmartTQR("Displays", true, {}, nullptr, 0);
  const char* names[] = {"Built-in", "HDMI-1", "DP-2", "eDP-1", "VGA-1", "DP-3", "DVI-1"};
  for (int i = 0; i < 7; ++i) {
    // The rates run from 60 to 60 + 6 * 15 = 150, so the column holds two and three digits and its
    // right alignment shows.
    list.AddRowWithColumnsTQR({names[i], QString::number(60 + i * 15), "1920 x 1080"});
  }
  list.SetColumnAlignment(1, ListBoxModel::AlignRight);
  list.SetCellHasCheckBoxTQR(2, 0, true);
  list.SetCellCheckboxValueAt(2, 0, true);
  list.SetSelectedRowIndex(4);
  // Opening gives every row a new record; the badge goes on after it.
  list.Events.Opening = [&list] {
    list.SetRowShowCount(3, true);
    // One badge value is a number and the other a text, so both forms are drawn.
    list.SetRowCountBoxValue(3, 12);
    list.SetRowShowCount(5, true);
    list.SetRowCountBoxValue(5, "7");
  };
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool dark = app.arguments().contains(QStringLiteral("--dark"));
  // Naming the style keeps the picture from depending on the desktop's own.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (dark) QApplication::setPalette(DarkPalette());
  Platform::SetSystemColors(std::make_unique<PaletteSystemColors>());

  // The lists outlive the window whose views show them.
  std::vector<std::unique_ptr<SidebarListbox>> lists;
  QWidget window;
  window.setWindowTitle(dark ? QStringLiteral("List styles dark")
                             : QStringLiteral("List styles light"));
  auto* grid = new QGridLayout(&window);
  for (int style = 0; style <= 9; ++style) {
    // Held by pointer, so growth of the vector moves only the pointers. The view and the Opening
    // handler refer to the list itself, which stays where it is.
    lists.push_back(std::make_unique<SidebarListbox>());
    auto* view = new SidebarListboxView(*lists.back(), &window);
    Fill(*lists.back(), style);
    view->setMinimumSize(240, 190);
    auto* label = new QLabel(QStringLiteral("Style %1").arg(style), &window);
    // Two bands of five styles, each with a label row above a view row: style 7 has its label in
    // row 2 and its view in row 3, both in column 2.
    grid->addWidget(label, (style / 5) * 2, style % 5);
    grid->addWidget(view, (style / 5) * 2 + 1, style % 5);
    // Only one widget in a window can have the focus, so style 1 shows a focused list and the rest
    // unfocused ones.
    if (style == 1) view->setFocus();
  }
  window.resize(1260, 460);
  window.show();
  return app.exec();
}
