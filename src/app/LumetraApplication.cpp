#include "app/LumetraApplication.h"

#include <QPalette>

#include "app/App.h"
#include "foundation/GlobalMethods.h"

LumetraApplication::LumetraApplication(int& argc, char** argv)
    : QApplication(argc, argv), mDark(EventGuard::IsDark(palette())) {
  // Message boxes and windows without a title of their own show this, not
  // the executable's name.
  setApplicationDisplayName(GlobalMethods::GetBundleName());
}

bool LumetraApplication::notify(QObject* receiver, QEvent* event) {
  return EventGuard::Deliver([&] { return QApplication::notify(receiver, event); });
}

bool LumetraApplication::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) {
    const bool dark = EventGuard::IsDark(palette());
    if (dark != mDark) {
      mDark = dark;
      if (App* app = App::Running()) app->AppearanceChanged();
    }
  }
  return QApplication::event(event);
}

namespace EventGuard {
bool Deliver(const std::function<bool()>& delivery) {
  try {
    return delivery();
  } catch (...) {
    App::Current().UnhandledException(std::current_exception());
    return false;
  }
}

bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }
}  // namespace EventGuard
