// Lumetra: a tray utility for display modes.
#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  return 0;
}
