// The baseline of the end-to-end timings: a minimal Qt tray program whose
// icon pops up a menu of the same top-level rows as the status menu (one
// row per display with an empty submenu, then the global rows).
// Usage: lumetra_minimal_tray <displays>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const int displays = argc > 1 ? std::max(0, atoi(argv[1])) : 6;
  QPixmap picture(22, 22);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.drawRect(3, 4, 16, 11);
  painter.end();
  QSystemTrayIcon icon{QIcon(picture)};
  QObject::connect(&icon, &QSystemTrayIcon::activated, [&](QSystemTrayIcon::ActivationReason) {
    QMenu menu;
    for (int d = 1; d <= displays; ++d)
      menu.addMenu(QStringLiteral("Monitor %1 · 1024 × 697").arg(d))
          ->addAction(QStringLiteral("Apply"));
    menu.addSeparator();
    menu.addMenu(QStringLiteral("Display Tools"))->addAction(QStringLiteral("Rescan Displays"));
    menu.addAction(QStringLiteral("Settings…"));
    menu.addSeparator();
    menu.addMenu(QStringLiteral("Help and Support"))->addAction(QStringLiteral("Debug Log…"));
    menu.addAction(QStringLiteral("About Lumetra…"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit Lumetra"));
    const QRect at = icon.geometry();
    menu.exec(at.isValid() ? at.bottomLeft() : QCursor::pos());
  });
  icon.show();
  return app.exec();
}
