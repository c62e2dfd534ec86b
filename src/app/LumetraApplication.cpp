#include "app/LumetraApplication.h"

#include <QPalette>

#include "BuildInfo.h"
#include "app/App.h"
#include "foundation/GlobalMethods.h"

LumetraApplication::LumetraApplication(int& argc, char** argv)
    : QApplication(argc, argv), mDark(EventGuard::IsDark(palette())) {
  // Message boxes and windows without a title of their own show this, not
  // the executable's name.
  setApplicationDisplayName(GlobalMethods::GetBundleName());
  // The class of every window's WM_CLASS, which the launcher entry's
  // StartupWMClass names so docks group the windows under it; set here so it
  // does not depend on the name the executable was started by.
  setApplicationName(QString::fromUtf8(BuildInfo::kProductName));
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
