#include "app/App.h"

#include <QCoreApplication>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "foundation/GlobalMethods.h"
#include "foundation/RuntimeException.h"

namespace {
App* gCurrent = nullptr;
}

App::App() {
  if (!gCurrent) gCurrent = this;
}

App::~App() {
  if (gCurrent == this) gCurrent = nullptr;
}

App& App::Current() {
  if (gCurrent) return *gCurrent;
  static App fallback;
  return fallback;
}

QString App::BundleIdentifier() const { return QString::fromLatin1(BuildInfo::kBundleIdentifier); }

void App::Terminate() {
  if (mTerminating) return;
  mTerminating = true;
  if (CancelClosing()) {
    mTerminating = false;
    return;
  }
  Closing();
  LeaveEventLoop();
}

bool App::CancelClosing() {
  if (!QuitWithoutSaving) GlobalMethods::quitHooks().savePreferences();
  return false;
}

void App::Closing() {
  PerformAlmostQuit();
  GlobalMethods::PerformAlmostQuit();
}

bool App::UnhandledException(const std::exception_ptr& error) {
  // Until crash capture takes these over, the failure is at least logged.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const RuntimeException& e) {
    CoreBasicUI::DebugLogTQR(e.ClassName() + QStringLiteral(": ") + e.Message());
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QString::fromUtf8(e.what()));
  } catch (...) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Unknown failure"));
  }
  return true;
}

void App::LeaveEventLoop() {
  // Queued, so that a request made before the loop runs still ends it.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
