#pragma once
// The Qt application of the program: no failure may cross an event boundary,
// so anything a handler leaves uncaught goes to the application object's
// UnhandledException; and a change between light and dark reaches the
// application object's AppearanceChanged.

#include <QApplication>
#include <functional>

class LumetraApplication : public QApplication {
  Q_OBJECT

 public:
  LumetraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  bool event(QEvent* event) override;

 private:
  bool mDark = false;
};

namespace EventGuard {
// Runs one delivery of an event; a failure that escapes it goes to the
// running application object's UnhandledException, and the event counts as
// not handled.
bool Deliver(const std::function<bool()>& delivery);
// Whether a palette reads as dark: Qt 6.4 has no colour-scheme query.
bool IsDark(const QPalette& palette);
}  // namespace EventGuard
